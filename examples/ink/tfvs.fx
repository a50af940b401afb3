#version 330
// Update pass: one 1/60 s step of ink in a swirling pool. Six inkwells wander
// slowly and release drops of their own ink; a divergence-free (curl) flow stretches
// them into threads and folds them into each other, so no ink piles up or thins out.
// The flow is the curl of a stream function made of six waves that fit the screen,
// so it wraps round its edges, and their phases turn with the clock.
// Streams: pos = (x, y, 0, speed) on the screen's 16:9 sheet; acc = (velocity,
// inkwell 0-5, 0); state = (age, lifetime, brightness, clock).
// state.w is the shared clock, 2 + phase, phase in [0, 1): any other value (the
// seed's, a NaN) means "not started": the drop is released, the first time from a
// hash of its seeded values and already drifted off, so every run starts the same.
// Change freely: the constants, the waves in Flow(), Well() for the inkwells.
// Keep every output finite and the sheet within |x| <= HALF_WIDTH, |y| <= 1.
layout(location = 0) in vec4 pos;
layout(location = 1) in vec4 acc;
layout(location = 2) in vec4 state;
out vec4 nextpos;
out vec4 nextacc;
out vec4 nextstate;

const float DT = 1.0 / 60.0;
const float PERIOD = 90.0;         // seconds until the whole scene repeats
const float TAU = 6.28318531;
const float PI = 3.14159265;
const float HALF_WIDTH = 1280.0 / 720.0;
const float WELLS = 6.0;
const float WELL_SIZE = 0.035;
const float LIFE_MIN = 5.0;
const float LIFE_SPAN = 10.0;
const int FIRST_STEPS = 12;

uint Hash(uint x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

float Rand(inout uint s)
{
    s = Hash(s);
    return float(s >> 8) * (1.0 / 16777216.0);
}

// A wave of stream function a sin(k.p + phi) adds a cos(k.p + phi) (k.y, -k.x)
// to the flow; whole wave numbers across the sheet keep it seamless at the edges.
vec2 Wave(vec2 p, vec2 m, float a, float phi)
{
    vec2 k = PI * vec2(m.x / HALF_WIDTH, m.y);
    return a * cos(dot(k, p) + phi) * vec2(k.y, -k.x);
}

vec2 Flow(vec2 p, float phase)
{
    float t = TAU * phase;
    return Wave(p, vec2(1.0, 1.0), 0.09, 1.0 * t) +
           Wave(p, vec2(2.0, -1.0), 0.07, 1.3 - 2.0 * t) +
           Wave(p, vec2(1.0, -2.0), 0.05, 2.1 + 3.0 * t) +
           Wave(p, vec2(3.0, 2.0), 0.03, 4.0 - 1.0 * t) +
           Wave(p, vec2(0.0, 3.0), 0.025, 0.7 + 2.0 * t) +
           Wave(p, vec2(4.0, -3.0), 0.015, 5.1 + 4.0 * t);
}

// Inkwell w drifts on its own slow loop over the sheet.
vec2 Well(float w, float phase)
{
    float a = TAU * (phase + w / WELLS);
    return vec2(0.62 * HALF_WIDTH * sin(a), 0.6 * cos(3.0 * a + w));
}

vec2 Wrap(vec2 p)
{
    vec2 size = vec2(2.0 * HALF_WIDTH, 2.0);
    return p - size * floor((p + 0.5 * size) / size);
}

void main()
{
    vec2 p = pos.xy;
    vec2 v = acc.xy;
    float well = acc.z;
    float age = state.x;
    float life = state.y;
    float brightness = state.z;
    float clock = state.w;

    // Written so that a NaN clock also counts as not started.
    bool fresh = !(clock >= 2.0 && clock < 3.0);
    if (fresh) clock = 2.0;
    clock += DT / PERIOD;
    if (clock >= 3.0) clock -= 1.0;
    float phase = clock - 2.0;

    // A drop that somehow left the sheet (or holds a NaN) is released again.
    bool lost = !(abs(p.x) <= 2.0 * HALF_WIDTH && abs(p.y) <= 2.0 && dot(v, v) < 100.0);
    age += DT;
    if (fresh || lost || age > life) {
        uint seed = Hash(uint(gl_VertexID) * 0x9e3779b9u ^ floatBitsToUint(clock));
        if (fresh)
            seed = Hash(floatBitsToUint(pos.x) ^ Hash(floatBitsToUint(pos.y) ^ Hash(floatBitsToUint(acc.z) ^
                   Hash(floatBitsToUint(state.w) ^ seed))));
        well = min(floor(WELLS * Rand(seed)), WELLS - 1.0);
        life = LIFE_MIN + LIFE_SPAN * Rand(seed);
        brightness = Rand(seed);
        // The first drops start as if released earlier, carried along in coarse steps.
        age = fresh ? life * Rand(seed) : 0.0;
        float start = phase - age / PERIOD;
        p = Well(well, start) + WELL_SIZE * (vec2(Rand(seed), Rand(seed)) * 2.0 - 1.0);
        for (int i = 0; i < FIRST_STEPS && fresh; i++)
            p = Wrap(p + age / float(FIRST_STEPS) * Flow(p, start + (float(i) + 0.5) * age / float(FIRST_STEPS) / PERIOD));
        // No velocity yet: the first step is a plain Euler step
        v = vec2(0.0);
    }

    // Midpoint step, last step's velocity standing in for the first evaluation: the
    // threads keep their shape far better than with Euler, at one evaluation a step.
    vec2 half_way = p + 0.5 * DT * v;
    v = Flow(half_way, phase);
    p = Wrap(p + DT * v);

    nextpos = vec4(p, 0.0, length(v));
    nextacc = vec4(v, well, 0.0);
    nextstate = vec4(age, life, brightness, clock);
}
