#version 330
// Draw pass, vertex stage: a camera that sways a little over the show, and each
// particle's colour. Stars flash white as they burst, glow in their shell's hue,
// then cool towards ember red and go out; willows burn gold and glitter; rising
// trails are pale gold.
// Change freely: camera, palette, fades. v_visible = 0 lets the geometry stage drop
// the particle (hidden, not started, behind the camera, off screen or burnt out).
layout(location = 0) in vec4 pos;
layout(location = 1) in vec4 acc;
layout(location = 2) in vec4 state;
out vec3 v_colour;
out float v_visible;

const float TAU = 6.28318531;
const float SCREEN_RATIO = 720.0 / 1280.0;
const float ZOOM = 3.0;
const float DISTANCE = 3.0;
const vec3 TRAIL = vec3(1.0, 0.8, 0.5);
const vec3 GOLD = vec3(1.0, 0.7, 0.25);
const vec3 EMBER = vec3(0.8, 0.2, 0.05);

void main()
{
    float phase = state.w - 2.0;
    float yaw = 0.25 * sin(TAU * phase);
    vec3 p = pos.xyz;
    vec3 q = vec3(cos(yaw) * p.x + sin(yaw) * p.z, p.y, -sin(yaw) * p.x + cos(yaw) * p.z);
    float depth = DISTANCE + q.z;
    gl_Position = vec4(q.x * ZOOM * SCREEN_RATIO, q.y * ZOOM, 0.0, depth);

    float hue = acc.x;
    bool willow = acc.y > 1.5;
    float heat = acc.z;
    vec3 c = 0.55 + 0.45 * cos(TAU * (hue + vec3(0.0, 0.33, 0.67)));
    c = willow ? GOLD : c;
    c = mix(EMBER, c, smoothstep(0.0, 0.35, heat));
    c = mix(c, vec3(1.0), smoothstep(0.93, 1.0, heat));
    // Glitter: a willow star's brightness jumps from frame to frame
    float glitter = willow ? fract(sin(dot(p, vec3(91.7, 57.3, 33.1)) + state.w * 4801.0) * 43758.5) : 1.0;
    float bright = state.z * (0.4 + 0.7 * heat) * (0.5 + 0.5 * glitter);
    v_colour = acc.w > 1.5 ? c * bright : TRAIL * state.z;

    bool started = state.w >= 2.0 && state.w < 3.0;
    bool on_screen = depth > 0.1 && abs(gl_Position.x) <= depth && abs(gl_Position.y) <= depth;
    v_visible = (started && on_screen && acc.w > 0.5 && state.x < state.y) ? 1.0 : 0.0;
}
