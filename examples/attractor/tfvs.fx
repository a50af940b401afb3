#version 330
// Update pass: one 1/60 s step along the Lorenz strange attractor. Every particle
// follows the same three equations, circling one wing and then the other in an
// order no one can foresee; chaos spreads them over both wings. New particles start
// anywhere in a ball around it and are drawn onto it within a fraction of a second.
// Streams: pos = (x, y, z, speed), the attractor's coordinates over SCALE with z
// shifted by LIFT; acc = (velocity in attractor time and units, 0);
// state = (age, lifetime, brightness, clock).
// state.w is the shared clock, 2 + phase, phase in [0, 1): any other value (the
// seed's, a NaN) means "not started": the particle is born, the first time from a
// hash of its seeded values, so every run starts from the same cloud.
// Change freely: the constants (other SIGMA, RHO, BETA give other shapes, or a
// fixed point: keep it bounded), the birth block in main().
// Keep every output finite and |pos.xyz| within R_LOST.
layout(location = 0) in vec4 pos;
layout(location = 1) in vec4 acc;
layout(location = 2) in vec4 state;
out vec4 nextpos;
out vec4 nextacc;
out vec4 nextstate;

const float DT = 1.0 / 60.0;
const float PERIOD = 60.0;         // seconds until the whole scene repeats
const float TAU = 6.28318531;
const float H = 0.008;             // attractor time per step
const float SIGMA = 10.0;
const float RHO = 28.0;
const float BETA = 8.0 / 3.0;
const float SCALE = 20.0;          // attractor units per stored unit
const float LIFT = 25.0;           // the attractor's middle height, in its units
const float BIRTH_RADIUS = 0.8;
const float R_LOST = 2.0;          // past this a particle counts as thrown out
const float LIFE_MIN = 4.0;
const float LIFE_SPAN = 10.0;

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

vec3 Lorenz(vec3 p)
{
    return vec3(SIGMA * (p.y - p.x), p.x * (RHO - p.z) - p.y, p.x * p.y - BETA * p.z);
}

void main()
{
    vec3 p = pos.xyz;
    float age = state.x;
    float life = state.y;
    float brightness = state.z;
    float clock = state.w;

    // Written so that a NaN clock also counts as not started.
    bool fresh = !(clock >= 2.0 && clock < 3.0);
    if (fresh) clock = 2.0;
    clock += DT / PERIOD;
    if (clock >= 3.0) clock -= 1.0;

    // Written so that a NaN position also counts as lost.
    bool lost = !(dot(p, p) < R_LOST * R_LOST);
    age += DT;
    if (fresh || lost || age > life) {
        uint seed = Hash(uint(gl_VertexID) * 0x9e3779b9u ^ floatBitsToUint(clock));
        if (fresh)
            seed = Hash(floatBitsToUint(pos.x) ^ Hash(floatBitsToUint(pos.y) ^ Hash(floatBitsToUint(acc.z) ^
                   Hash(floatBitsToUint(state.w) ^ seed))));
        // A point in the ball: a direction from three uniforms, and a radius evenly by volume.
        vec3 dir = normalize(vec3(Rand(seed), Rand(seed), Rand(seed)) * 2.0 - 1.0 + 1e-3);
        p = BIRTH_RADIUS * pow(Rand(seed), 1.0 / 3.0) * dir;
        life = LIFE_MIN + LIFE_SPAN * Rand(seed);
        // The first particles get random ages so that deaths never come in waves.
        age = fresh ? life * Rand(seed) : 0.0;
        brightness = Rand(seed);
    }

    // Midpoint step in the attractor's own units: Euler's error would bend the wings.
    vec3 q = p * SCALE + vec3(0.0, 0.0, LIFT);
    vec3 v = Lorenz(q + 0.5 * H * Lorenz(q));
    p = (q + H * v - vec3(0.0, 0.0, LIFT)) / SCALE;

    nextpos = vec4(p, length(v) * H / (DT * SCALE));
    nextacc = vec4(v, 0.0);
    nextstate = vec4(age, life, brightness, clock);
}
