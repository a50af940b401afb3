#version 330
// Draw pass, vertex stage: a camera that sways over the galaxy, and each star's
// colour. Hue tells orbital speed relative to a circular orbit: slow stars sit
// in the arms (blue), fast ones between them (rose), the core is gold. Young
// stars are brighter and whiter; births and deaths fade in and out.
// Change freely: camera, palette, fades. v_visible = 0 lets the geometry stage
// drop the star (not started, behind the camera, off screen or faded out).
layout(location = 0) in vec4 pos;
layout(location = 1) in vec4 acc;
layout(location = 2) in vec4 state;
out vec3 v_colour;
out float v_visible;

const float TAU = 6.28318531;
const float SCREEN_RATIO = 720.0 / 1280.0;
const float ZOOM = 5.7;
const float LIFT = 0.08;           // the near rim looms larger: raise the picture
const float DISTANCE = 5.0;
const float ORBIT_SPEED = 1.3;     // as in the update pass
const float CORE = 0.25;
const float ECC = 0.68;
const vec3 ARM = vec3(0.55, 0.75, 1.0);
const vec3 GAP = vec3(0.9, 0.45, 0.55);
const vec3 BULGE = vec3(1.0, 0.8, 0.5);
const vec3 YOUNG = vec3(0.75, 0.9, 1.0);

void main()
{
    float phase = state.w - 2.0;
    float yaw = 0.3 * sin(TAU * phase);
    float pitch = 0.8 + 0.15 * sin(2.0 * TAU * phase);
    vec3 p = pos.xyz;
    vec3 q = vec3(cos(yaw) * p.x + sin(yaw) * p.y, -sin(yaw) * p.x + cos(yaw) * p.y, p.z);
    q = vec3(q.x, cos(pitch) * q.y + sin(pitch) * q.z, -sin(pitch) * q.y + cos(pitch) * q.z);
    float depth = DISTANCE - q.z;
    gl_Position = vec4(q.x * ZOOM * SCREEN_RATIO, q.y * ZOOM + LIFT * depth, 0.0, depth);

    float r = acc.y;
    float circular = ORBIT_SPEED * r / (r + CORE);
    float s = clamp((pos.w / max(circular, 1e-3) - ECC) / (1.0 - ECC), 0.0, 1.0);
    vec3 c = mix(ARM, GAP, s);
    c = mix(BULGE, c, smoothstep(0.1, 0.45, r));
    c = mix(c, YOUNG, 0.6 * exp(-0.8 * state.x));
    float fade = smoothstep(0.0, 0.5, state.x) * smoothstep(state.y, state.y - 1.0, state.x);
    float bright = (0.5 + 0.5 * state.z) * (0.9 + 0.8 * exp(-0.4 * state.x)) * mix(1.0, 0.7, s);
    v_colour = c * bright * fade;

    bool started = state.w >= 2.0 && state.w < 3.0;
    bool on_screen = depth > 0.1 && abs(gl_Position.x) <= depth && abs(gl_Position.y) <= depth;
    v_visible = (started && on_screen && fade > 0.02) ? 1.0 : 0.0;
}
