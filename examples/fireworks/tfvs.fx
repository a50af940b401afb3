#version 330
// Update pass: one 1/60 s step of a fireworks show. The particles are split into
// twelve launchers; each fires a shell every CYCLE seconds, a little after the one
// before it, so a new shell goes up every few tenths of a second. A shell rises on a
// trail of sparks, bursts into a peony, a tilted ring or a drooping gold willow of
// STARS stars, and each star flies out against drag, sags under gravity and burns
// out; the particles of a star spread along the last TRAIL seconds of its path.
// Every particle is worked out afresh from the clock and its index (pos and acc are
// not read), so nothing can drift or pile up; each shell's place, shape and colours
// come from a hash of its launcher and its turn: the show repeats every PERIOD s.
// Streams: pos = (x, y, z, speed), y up; acc = (hue, kind 0-2, heat 1 to 0 as a
// star burns, look: 0 hidden, 1 rising trail, 2 star); state = (age, lifetime,
// brightness, clock), age counted from the launch and held at the lifetime once
// the star is out, brightness highest at a star's head.
// state.w is the shared clock, 2 + phase, phase in [0, 1): any other value (the
// seed's, a NaN) means "not started", and the show starts from its beginning.
// Change freely: the constants, MakeShell() for where and what, the star block in
// main() for the burst. Keep every output finite, stars within BURST_SPEED * 1.5 /
// DRAG of their burst plus the sag, lifetimes within CYCLE, and PERIOD a whole
// number of cycles.
layout(location = 0) in vec4 pos;
layout(location = 1) in vec4 acc;
layout(location = 2) in vec4 state;
out vec4 nextpos;
out vec4 nextacc;
out vec4 nextstate;

const float DT = 1.0 / 60.0;
const float PERIOD = 120.0;        // seconds until the whole show repeats
const float CYCLE = 5.0;           // seconds between two shells of one launcher
const uint LAUNCHERS = 12u;
const uint STARS = 300u;
const float TAU = 6.28318531;
const float GROUND = -1.05;
const float RISE_TIME = 0.9;       // plus up to RISE_SPAN
const float RISE_SPAN = 0.4;
const float BURST_SPEED = 0.75;    // plus up to half as much again
const float DRAG = 1.8;            // per second
const float GRAVITY = 0.3;
const float WILLOW_GRAVITY = 0.9;
const float TRAIL = 0.4;           // seconds of trail behind each star
const float SCATTER = 0.01;        // how far the end of a trail strays from the path
const float BURN = 1.6;            // plus up to BURN_SPAN
const float BURN_SPAN = 0.5;      // willows burn half as long again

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

struct Shell {
    vec3 launch;
    vec3 burst;
    float rise;
    float speed;
    float kind;
    float hue;
    float second_hue;
    float tilt;
};

// Where shell `turn` of a launcher goes up and bursts, and what it looks like.
Shell MakeShell(uint launcher, uint turn)
{
    uint seed = Hash(launcher * 0x9e3779b9u ^ Hash(turn + 0x51edu));
    Shell shell;
    shell.burst = vec3(1.3 * (2.0 * Rand(seed) - 1.0), 0.05 + 0.55 * Rand(seed), 0.3 * (2.0 * Rand(seed) - 1.0));
    shell.launch = vec3(0.7 * shell.burst.x + 0.2 * (Rand(seed) - 0.5), GROUND, shell.burst.z);
    shell.rise = RISE_TIME + RISE_SPAN * Rand(seed);
    shell.speed = BURST_SPEED * (1.0 + 0.5 * Rand(seed));
    shell.kind = min(floor(3.0 * Rand(seed)), 2.0);
    shell.hue = Rand(seed);
    shell.second_hue = shell.hue + 0.3 + 0.4 * Rand(seed);
    shell.tilt = 1.2 * (Rand(seed) - 0.5);
    return shell;
}

void main()
{
    float clock = state.w;

    // Written so that a NaN clock also counts as not started.
    bool fresh = !(clock >= 2.0 && clock < 3.0);
    if (fresh) clock = 2.0;
    clock += DT / PERIOD;
    if (clock >= 3.0) clock -= 1.0;
    float now = (clock - 2.0) * PERIOD;

    // Which turn of its launcher the particle is in, and how far into it
    uint id = uint(gl_VertexID);
    uint launcher = id % LAUNCHERS;
    float since = now - CYCLE * float(launcher) / float(LAUNCHERS);
    float turn = floor(since / CYCLE);
    // Rounding must not start a turn before its beginning
    float t = max(since - turn * CYCLE, 0.0);
    const float TURNS = PERIOD / CYCLE;
    turn = turn < 0.0 ? turn + TURNS : turn;
    Shell shell = MakeShell(launcher, uint(turn));

    // A star's direction, speed, burn and colour are shared by all its particles
    uint star_seed = Hash((id / LAUNCHERS) % STARS * 0x27d4eb2du ^ Hash(launcher ^ uint(turn) << 8u));
    uint seed = Hash(id * 0x85ebca6bu ^ Hash(uint(turn) + 0x2c1bu));
    float lag = TRAIL * Rand(seed) * Rand(seed);
    bool willow = shell.kind > 1.5;
    float star_burn = (BURN + BURN_SPAN * Rand(star_seed)) * (willow ? 1.5 : 1.0);
    float burn = star_burn - lag;
    float life = shell.rise + star_burn;
    float brightness = 1.0 - 0.8 * lag / TRAIL;
    float hue = shell.kind < 0.5 && Rand(star_seed) < 0.5 ? shell.second_hue : shell.hue;

    vec3 p;
    vec3 v;
    float heat = 1.0;
    float look;
    float a = t - lag;
    if (a < shell.rise) {
        // Rising, slowing to a stop at the burst: one particle in sixteen shows the trail
        float u = clamp(a / shell.rise, 0.0, 1.0);
        vec3 path = shell.burst - shell.launch;
        p = shell.launch + path * (1.0 - (1.0 - u) * (1.0 - u));
        v = path * (2.0 * (1.0 - u) / shell.rise);
        look = (a > 0.0 && (id / LAUNCHERS) % 16u == 0u) ? 1.0 : 0.0;
    } else {
        // A star: straight out against drag, sagging under gravity, as solved in closed form
        float phi = TAU * Rand(star_seed);
        float z = 2.0 * Rand(star_seed) - 1.0;
        vec3 dir = vec3(sqrt(1.0 - z * z) * vec2(cos(phi), sin(phi)), z);
        float speed = shell.speed * (0.85 + 0.15 * Rand(star_seed));
        if (shell.kind > 0.5 && !willow) {
            dir = vec3(cos(phi), sin(phi) * cos(shell.tilt), sin(phi) * sin(shell.tilt));
            speed = shell.speed * (0.95 + 0.05 * z);
        }
        if (willow) speed *= 0.7;
        vec3 g = vec3(0.0, willow ? -WILLOW_GRAVITY : -GRAVITY, 0.0);
        float tau = min(a - shell.rise, burn);
        float fall = exp(-DRAG * tau);
        vec3 drift = g / DRAG;
        vec3 v0 = speed * dir;
        p = shell.burst + drift * tau + (v0 - drift) * (1.0 - fall) / DRAG;
        // Older sparks of a trail stray a little, like smoke
        p += SCATTER * lag / TRAIL * (vec3(Rand(seed), Rand(seed), Rand(seed)) - 0.5);
        v = drift + (v0 - drift) * fall;
        heat = 1.0 - tau / burn;
        look = t < life ? 2.0 : 0.0;
    }

    nextpos = vec4(p, length(v));
    nextacc = vec4(hue, shell.kind, heat, look);
    nextstate = vec4(min(t, life), life, brightness, clock);
}
