#version 330
// Update pass: one 1/60 s step of a spiral galaxy. Each star runs on an ellipse
// whose tilt turns with its radius; where neighbouring ellipses crowd, two arms
// appear (a density wave), and the arm pattern itself turns slowly.
// Streams: pos = (x, y, z, speed); acc = orbit (angle, radius, vertical phase,
// vertical amplitude); state = (age, lifetime, brightness, clock).
// state.w is the shared clock, 2 + phase, phase in [0, 1): any other value (the
// seed's, a NaN) means "not started": the star is born, the first time from a
// hash of its seeded values, so every run starts from the same galaxy.
// Change freely: the constants, Place() for the shape, the birth block in main().
// Keep every output finite and |pos.xyz| within sqrt(R_MAX^2 + (Z_DISC + Z_BULGE)^2).
layout(location = 0) in vec4 pos;
layout(location = 1) in vec4 acc;
layout(location = 2) in vec4 state;
out vec4 nextpos;
out vec4 nextacc;
out vec4 nextstate;

const float DT = 1.0 / 60.0;
const float PERIOD = 120.0;        // seconds until the whole scene repeats
const float TAU = 6.28318531;
const float ORBIT_SPEED = 1.3;     // flat part of the rotation curve
const float CORE = 0.25;           // radius where the rotation curve bends
const float R_MAX = 1.5;           // disc edge
const float R_SCALE = 0.6;         // exponential disc scale length
const float ECC = 0.68;            // minor / major axis of each orbit
const float Z_DISC = 0.04;         // thickness of the thin disc
const float Z_BULGE = 0.22;        // extra height at the centre
const float Z_RATE = 2.0;          // vertical bobbing, radians per second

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

// The ellipse of radius r tilts with r: that tilt gradient is what draws the arms.
vec3 Place(float angle, float r, float z_phase, float z_amp, float phase)
{
    float twist = 4.5 + sin(TAU * phase);
    float tilt = r * twist + 2.0 * TAU * phase;
    vec2 e = vec2(r * cos(angle), ECC * r * sin(angle));
    float c = cos(tilt);
    float s = sin(tilt);
    return vec3(c * e.x - s * e.y, s * e.x + c * e.y, z_amp * sin(z_phase));
}

void main()
{
    float angle = acc.x;
    float r = acc.y;
    float z_phase = acc.z;
    float z_amp = acc.w;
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

    age += DT;
    bool born = fresh || age > life;
    if (born) {
        // The first generation grows from the particle's seeded values, later ones from its index and the clock.
        uint seed = Hash(uint(gl_VertexID) * 0x9e3779b9u ^ floatBitsToUint(clock));
        if (fresh)
            seed = Hash(floatBitsToUint(pos.x) ^ Hash(floatBitsToUint(pos.y) ^ Hash(floatBitsToUint(acc.z) ^
                   Hash(floatBitsToUint(state.w) ^ seed))));
        // Truncated exponential: r in [0, R_MAX) without a pile-up at the edge.
        r = -R_SCALE * log(1.0 - Rand(seed) * (1.0 - exp(-R_MAX / R_SCALE)));
        angle = TAU * Rand(seed);
        z_phase = TAU * Rand(seed);
        z_amp = Z_DISC * (0.4 + 0.6 * Rand(seed)) + Z_BULGE * exp(-16.0 * r * r) * Rand(seed);
        life = 3.0 + 12.0 * Rand(seed);
        // The first stars get random ages so that deaths never come in waves.
        age = fresh ? life * Rand(seed) : 0.0;
        brightness = Rand(seed);
    }

    vec3 before = Place(angle, r, z_phase, z_amp, phase);
    angle += ORBIT_SPEED / (r + CORE) * DT;
    if (angle >= TAU) angle -= TAU;
    z_phase += Z_RATE * DT;
    if (z_phase >= TAU) z_phase -= TAU;
    vec3 p = Place(angle, r, z_phase, z_amp, phase);

    nextpos = vec4(p, born ? 0.0 : length(p - before) / DT);
    nextacc = vec4(angle, r, z_phase, z_amp);
    nextstate = vec4(age, life, brightness, clock);
}
