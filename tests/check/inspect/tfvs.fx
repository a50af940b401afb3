#version 330
// The update the inspect's tests run: every value its statements give is known in
// closed form from the frame, which state.w counts, and the particle's index; the
// positions turn a little each frame about z. The faults go in at "// FAULT".
layout(location = 0) in vec4 pos;
layout(location = 1) in vec4 acc;
layout(location = 2) in vec4 state;
out vec4 nextpos;
out vec4 nextacc;
out vec4 nextstate;

const float TURN_COS = 0.99995;
const float TURN_SIN = 0.0099998;

float Twice(float x)
{
    float y = x * 2.0;
    return y;
}

void main()
{
    float count = state.w >= 1.0 ? state.w + 1.0 : 1.0;
    float id = float(gl_VertexID);
    float half_count = count * 0.5;
    int steps = int(count) % 4;
    float sum = 0.0;
    for (int i = 0; i < steps; i++)
        sum += Twice(float(i));
    if (count > 1000.0)
        sum = -1.0;
    else
        sum += 0.25;
    // FAULT
    vec2 turned = vec2(TURN_COS * pos.x - TURN_SIN * pos.y, TURN_SIN * pos.x + TURN_COS * pos.y);
    nextpos = vec4(turned, pos.z, sum);
    nextacc = vec4(float(steps), half_count, id / 1048576.0, 1.0);
    nextstate = vec4(id / 1048576.0, 0.0, 0.0, count);
}
