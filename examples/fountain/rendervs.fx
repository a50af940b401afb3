#version 330
// Draw pass, vertex stage: a camera that circles the fountain once a minute, and
// each drop's colour. Every jet is lit from below by a coloured lamp whose hue
// turns with the clock (the middle one stays white); drops shine brightest as
// they leave the nozzle, and dim to the lamp's deep shade once they lie in the basin.
// Change freely: camera, lamps, fades. v_visible = 0 lets the geometry stage drop
// the drop (not started, behind the camera, off screen or faded out).
layout(location = 0) in vec4 pos;
layout(location = 1) in vec4 acc;
layout(location = 2) in vec4 state;
out vec3 v_colour;
out float v_visible;

const float TAU = 6.28318531;
const float SCREEN_RATIO = 720.0 / 1280.0;
const float ZOOM = 3.0;
const float DISTANCE = 3.6;
const float TARGET_Y = 0.6;        // the height the camera looks at
const float PITCH = 0.45;          // radians looking down
const float TOP_SPEED = 3.0;       // about the fastest launch, as in the update pass
const vec3 MIDDLE = vec3(0.85, 0.93, 1.0);

void main()
{
    float phase = state.w - 2.0;
    float yaw = TAU * phase;
    vec3 p = pos.xyz - vec3(0.0, TARGET_Y, 0.0);
    vec3 q = vec3(cos(yaw) * p.x - sin(yaw) * p.z, p.y, sin(yaw) * p.x + cos(yaw) * p.z);
    q = vec3(q.x, cos(PITCH) * q.y - sin(PITCH) * q.z, sin(PITCH) * q.y + cos(PITCH) * q.z);
    float depth = DISTANCE + q.z;
    gl_Position = vec4(q.x * ZOOM * SCREEN_RATIO, q.y * ZOOM, 0.0, depth);

    float jet = acc.w;
    float hue = jet / 8.0 + 2.0 * phase;
    vec3 lamp = 0.5 + 0.5 * cos(TAU * (hue + vec3(0.0, 0.33, 0.67)));
    lamp = jet > 7.5 ? MIDDLE : mix(lamp, vec3(1.0), 0.15);
    float speed = clamp(pos.w / TOP_SPEED, 0.0, 1.0);
    // In the basin the light is the lamp's, darker and bluer
    float wet = smoothstep(0.08, 0.0, pos.y) * (1.0 - speed);
    vec3 c = mix(lamp, lamp * vec3(0.35, 0.5, 0.8), wet);
    c = mix(c, vec3(1.0), 0.35 * speed * speed);
    float fade = smoothstep(0.0, 0.15, state.x) * smoothstep(state.y, state.y - 0.8, state.x);
    float bright = (0.45 + 0.55 * state.z) * (0.4 + 0.9 * speed) * (1.25 - 0.12 * depth);
    v_colour = c * bright * fade;

    bool started = state.w >= 2.0 && state.w < 3.0;
    bool on_screen = depth > 0.1 && abs(gl_Position.x) <= depth && abs(gl_Position.y) <= depth;
    v_visible = (started && on_screen && fade > 0.02) ? 1.0 : 0.0;
}
