#version 330
// Draw pass, vertex stage: a camera that sways round the attractor once a minute,
// rising and sinking a little, and each particle's colour: the left wing cool, the
// right one warm, both paling to white where the particles race (the outer loops
// and the crossing between the wings). Newcomers fade in as they are drawn in.
// Change freely: camera, palette, fades. v_visible = 0 lets the geometry stage
// drop the particle (not started, behind the camera, off screen or faded out).
layout(location = 0) in vec4 pos;
layout(location = 1) in vec4 acc;
layout(location = 2) in vec4 state;
out vec3 v_colour;
out float v_visible;

const float TAU = 6.28318531;
const float SCREEN_RATIO = 720.0 / 1280.0;
const float ZOOM = 2.6;
const float DISTANCE = 4.0;
const float TOP_SPEED = 6.0;       // about the fastest, in units per second
const float BANDS = 3.0;
const vec3 LEFT = vec3(0.2, 0.55, 1.0);
const vec3 RIGHT = vec3(1.0, 0.45, 0.2);
const vec3 RACE = vec3(1.0, 0.95, 0.85);

void main()
{
    float phase = state.w - 2.0;
    float yaw = -0.5 + 0.45 * sin(TAU * phase);
    float pitch = 0.15 + 0.15 * sin(2.0 * TAU * phase);
    vec3 p = pos.xyz;
    // Round the axis, then tip it towards the camera; screen up is the attractor's z
    vec2 xy = vec2(cos(yaw) * p.x - sin(yaw) * p.y, sin(yaw) * p.x + cos(yaw) * p.y);
    vec3 q = vec3(xy.x, cos(pitch) * p.z - sin(pitch) * xy.y, sin(pitch) * p.z + cos(pitch) * xy.y);
    float depth = DISTANCE + q.z;
    gl_Position = vec4(q.x * ZOOM * SCREEN_RATIO, q.y * ZOOM, 0.0, depth);

    float s = clamp(pos.w / TOP_SPEED, 0.0, 1.0);
    // Speed grows with every loop out from a wing's eye: bands of it show the loops
    vec3 c = mix(LEFT, RIGHT, smoothstep(-0.4, 0.4, pos.x));
    c = mix(c, RACE, s * s) * (0.6 + 0.4 * cos(TAU * BANDS * s));
    float fade = smoothstep(0.0, 0.5, state.x) * smoothstep(state.y, state.y - 1.0, state.x);
    float bright = (0.6 + 0.4 * state.z) * (0.7 + 0.6 * s) * (1.5 - 0.125 * depth);
    v_colour = c * bright * fade;

    bool started = state.w >= 2.0 && state.w < 3.0;
    bool on_screen = depth > 0.1 && abs(gl_Position.x) <= depth && abs(gl_Position.y) <= depth;
    v_visible = (started && on_screen && fade > 0.02) ? 1.0 : 0.0;
}
