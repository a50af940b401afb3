#version 330
// Draw pass, vertex stage: the sheet fills the screen, and each drop shows its
// inkwell's colour. Fresh ink is bright and thins out as it ages; fast threads
// shine a little more than still ones.
// Change freely: the inks, fades. v_visible = 0 lets the geometry stage drop
// the drop (not started or faded out).
layout(location = 0) in vec4 pos;
layout(location = 1) in vec4 acc;
layout(location = 2) in vec4 state;
out vec3 v_colour;
out float v_visible;

const float HALF_WIDTH = 1280.0 / 720.0;  // as in the update pass
const float TOP_SPEED = 0.8;

vec3 Ink(float well)
{
    if (well < 0.5) return vec3(0.95, 0.25, 0.3);
    if (well < 1.5) return vec3(1.0, 0.7, 0.2);
    if (well < 2.5) return vec3(0.15, 0.8, 0.75);
    if (well < 3.5) return vec3(0.3, 0.45, 1.0);
    if (well < 4.5) return vec3(0.75, 0.35, 0.95);
    return vec3(0.9, 0.92, 0.85);
}

void main()
{
    gl_Position = vec4(pos.x / HALF_WIDTH, pos.y, 0.0, 1.0);

    float age = state.x;
    float speed = clamp(pos.w / TOP_SPEED, 0.0, 1.0);
    vec3 c = Ink(acc.z);
    c = mix(c, vec3(1.0), 0.35 * exp(-1.5 * age));
    float fade = smoothstep(0.0, 0.6, age) * smoothstep(state.y, state.y - 2.0, age);
    float bright = (0.6 + 0.4 * state.z) * (0.75 + 0.35 * speed) * (0.45 + 0.55 * exp(-0.12 * age));
    v_colour = c * bright * fade;

    bool started = state.w >= 2.0 && state.w < 3.0;
    v_visible = (started && fade > 0.02) ? 1.0 : 0.0;
}
