#version 330
// Update pass: one 1/60 s step of a fountain at night. Drops leave nine nozzles, a
// tall jet in the middle and a ring of eight leaning inwards whose heights swell in
// a wave that runs round the ring; they fall under gravity, splash on the basin
// floor, bounce off its rim and settle before they are launched again.
// Streams: pos = (x, y, z, speed), y up, floor at y = 0; acc = (velocity, jet 0-8,
// 8 is the middle one); state = (age, lifetime, brightness, clock).
// state.w is the shared clock, 2 + phase, phase in [0, 1): any other value (the
// seed's, a NaN) means "not started": the drop is launched, the first time from a
// hash of its seeded values and already part way along its arc, so every run starts
// from the same fountain in full flow.
// Change freely: the constants, Launch() for the jets, the floor and rim block.
// Keep every output finite, |x| and |z| within R_RIM, y within [0, the highest arc].
layout(location = 0) in vec4 pos;
layout(location = 1) in vec4 acc;
layout(location = 2) in vec4 state;
out vec4 nextpos;
out vec4 nextacc;
out vec4 nextstate;

const float DT = 1.0 / 60.0;
const float PERIOD = 60.0;         // seconds until the whole scene repeats
const float TAU = 6.28318531;
const float GRAVITY = 2.6;
const float DRAG = 0.15;           // per second
const float NOZZLE_Y = 0.08;
const float RING_RADIUS = 0.55;
const float RING_SPEED = 2.1;
const float RING_LEAN = 0.6;       // radians from upright, towards the middle
const float MIDDLE_SPEED = 2.7;
const float SWELL = 0.12;          // how much the jets' speeds swing with the clock
const float JITTER = 0.07;
const float PLUME = 0.13;          // the middle jet opens into a bell this wide
const float BOUNCE = 0.3;          // share of the speed across the floor a drop keeps
const float FRICTION = 0.35;       // share of the speed along the floor a drop keeps
const float SPLASH = 0.15;         // sideways kick at impact, per unit of falling speed
const float R_RIM = 1.5;
const float LIFE_MIN = 3.0;
const float LIFE_SPAN = 3.0;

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

// Where jet j starts a drop and how fast it throws it at this phase.
void Launch(float jet, float phase, inout uint seed, out vec3 start, out vec3 velocity)
{
    vec3 jitter = JITTER * (vec3(Rand(seed), Rand(seed), Rand(seed)) * 2.0 - 1.0);
    if (jet > 7.5) {
        float a = TAU * Rand(seed);
        float spread = PLUME * sqrt(Rand(seed));
        start = vec3(0.0, NOZZLE_Y, 0.0);
        velocity = vec3(spread * cos(a), MIDDLE_SPEED * (1.0 + SWELL * sin(4.0 * TAU * phase)), spread * sin(a));
    } else {
        float a = TAU * jet / 8.0;
        vec2 out_dir = vec2(cos(a), sin(a));
        start = vec3(RING_RADIUS * out_dir.x, NOZZLE_Y, RING_RADIUS * out_dir.y);
        float speed = RING_SPEED * (1.0 + SWELL * sin(6.0 * TAU * phase - a));
        vec2 inwards = -sin(RING_LEAN) * out_dir;
        velocity = speed * vec3(inwards.x, cos(RING_LEAN), inwards.y);
    }
    velocity += jitter;
}

void main()
{
    vec3 p = pos.xyz;
    vec3 v = acc.xyz;
    float jet = acc.w;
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

    // A drop that somehow left the basin (or holds a NaN) is launched again.
    bool lost = !(dot(v, v) < 100.0 && p.y > -1.0 && p.y < 10.0 && dot(p.xz, p.xz) < 10.0);
    age += DT;
    uint seed = Hash(uint(gl_VertexID) * 0x9e3779b9u ^ floatBitsToUint(clock));
    if (fresh || lost || age > life) {
        if (fresh)
            seed = Hash(floatBitsToUint(pos.x) ^ Hash(floatBitsToUint(pos.y) ^ Hash(floatBitsToUint(acc.z) ^
                   Hash(floatBitsToUint(state.w) ^ seed))));
        // One drop in four from the middle jet, the rest shared by the ring.
        float pick = Rand(seed);
        jet = pick < 0.25 ? 8.0 : floor((pick - 0.25) / 0.75 * 8.0);
        jet = min(jet, 8.0);
        Launch(jet, phase, seed, p, v);
        life = LIFE_MIN + LIFE_SPAN * Rand(seed);
        brightness = Rand(seed);
        age = 0.0;
        if (fresh) {
            // Start part way along the arc, before it reaches the floor.
            float t_floor = (v.y + sqrt(v.y * v.y + 2.0 * GRAVITY * NOZZLE_Y)) / GRAVITY;
            age = t_floor * Rand(seed);
            p += v * age - vec3(0.0, 0.5 * GRAVITY * age * age, 0.0);
            v.y -= GRAVITY * age;
        }
    }

    v.y -= GRAVITY * DT;
    v *= 1.0 - DRAG * DT;
    p += v * DT;
    if (p.y < 0.0) {
        // Splash: across the floor it keeps a little, sideways it scatters.
        vec2 kick = SPLASH * -v.y * (vec2(Rand(seed), Rand(seed)) * 2.0 - 1.0);
        p.y = -p.y * BOUNCE;
        v = vec3(v.x * FRICTION + kick.x, -v.y * BOUNCE, v.z * FRICTION + kick.y);
    }
    float r = length(p.xz);
    if (r > R_RIM) {
        vec2 n = p.xz / r;
        p.xz = n * R_RIM;
        v.xz -= (1.0 + BOUNCE) * max(dot(v.xz, n), 0.0) * n;
    }

    nextpos = vec4(p, length(v));
    nextacc = vec4(v, jet);
    nextstate = vec4(age, life, brightness, clock);
}
