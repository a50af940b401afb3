#!/bin/bash
# zuna-check's cost rule on a machine made busy on purpose: two busy processes a
# core for the whole run, ended with it; the gallery (data/ and examples/*) checked
# CHECKS times in turn, where no cost warning may come, then sets made dearer on
# purpose, each of which must be warned on the file of its cause. It prints each
# check's figures, the counts, and exits 1 if a count is not what it must be.
#   cost_bench.sh ZUNA_CHECK [CHECKS]
# CHECKS is 20 unless given; COST_BENCH_FRAMES (30) the frames of each gallery check,
# COST_BENCH_KEEP a folder to keep each check's JSON in, COST_BENCH_FIXTURE a file
# each check's timings and counts are added to (tests/sets/cost_timings.txt's form), COST_BENCH_LOAD (2) the busy
# processes a core, COST_BENCH_BESIDE (0) checks of data/ run over and over beside,
# as the suite's rows run beside each other. Runs on DISPLAY, or on a virtual X
# server of its own without one.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$ROOT/tools/lib.sh"
CHECKER="$(realpath "$1")"
CHECKS="${2:-20}"
FRAMES="${COST_BENCH_FRAMES:-30}"
LOAD="${COST_BENCH_LOAD:-2}"
BESIDE="${COST_BENCH_BESIDE:-0}"
KEEP="${COST_BENCH_KEEP:-}"
[ -n "${COST_BENCH_FIXTURE:-}" ] && export COST_BENCH_FIXTURE="$(realpath "$COST_BENCH_FIXTURE")"
[ -n "${DISPLAY:-}" ] || StartXvfb 1280x720x24
# Every build compiled afresh, as the suite's checks run
export MESA_SHADER_CACHE_DISABLE=true

WORK="$(mktemp -d)"
StartedPath "$WORK"
[ -n "$KEEP" ] && mkdir -p "$KEEP"

# The sets made dearer, each a copy of data/ with one change, and the file its
# warning must be on
Dear()
{
    local name="$1" file="$2" edit="$3"
    mkdir -p "$WORK/$name"
    cp "$ROOT/data"/*.fx "$WORK/$name/"
    sed -i "$edit" "$WORK/$name/$file"
}
# About ten times the minimal update: a loop of 500 passes for every particle
Dear slow-update tfvs.fx 's/^    nextstate = vec4(age, life, brightness, clock);/    float k = brightness;\n    for (int i = 0; i < 500; i++) k = fract(k * 1.7 + 0.3);\n    nextstate = vec4(age, life, brightness + k * 1e-3, clock);/'
# Each point a square 8 pixels wide: two triangles a point, ten times the fragments
Dear wide-points rendergs.fx 's/layout(points, max_vertices = 1) out;/layout(triangle_strip, max_vertices = 4) out;/; s/EmitVertex();/EmitVertex(); gl_Position.x += 0.0125 * gl_Position.w; EmitVertex(); gl_Position.y += 0.022 * gl_Position.w; EmitVertex(); gl_Position.x -= 0.0125 * gl_Position.w; EmitVertex();/'
# A loop of 200 passes for every fragment
Dear fragment-loop renderfs.fx 's/^    frag_colour = vec4(g_colour, 1.0);/    vec3 c = g_colour;\n    for (int i = 0; i < 200; i++) c = fract(c * 1.7 + 0.3);\n    frag_colour = vec4(mix(g_colour, c, 0.001), 1.0);/'

# One check's figures in a line, from its JSON: NAME EXPECT (clean, or the file its
# warning must be on) JSON; the verdict, ok or WRONG, last
Judged()
{
    python3 - "$@" << 'EOF'
import json, os, sys
name, expect, path = sys.argv[1:4]
try:
    check = json.load(open(path))
except ValueError:
    print("%-16s no JSON: WRONG" % name)
    sys.exit()
dynamics = check["dynamics"]
costs = dynamics.get("costs")
if costs is None:
    print("%-16s frames did not run: %s: WRONG" % (name, json.dumps(dynamics)[:200]))
    sys.exit()
warned = [f for f in check["findings"] if "least frame takes" in f["text"]]
files = sorted(set(f["file"].rsplit("/", 1)[-1] for f in warned))

def Pass(label, cost):
    over = cost["over_minimal"]
    return "%s %s (%.1f to %.1f) over %s (%.1f to %.1f)" % (
        label, "%.2f" % over if over is not None else "-", cost["least_ms"] or -1, cost["most_ms"] or -1,
        costs["clock"], cost["minimal_least_ms"] or -1, cost["minimal_most_ms"] or -1)

def Wall(pass_name):
    ms, minimal = dynamics["ms"][pass_name], dynamics["minimal_set_ms"][pass_name]
    return ms / minimal if ms and minimal else -1

right = files == [] if expect == "clean" else files == [expect]

# The timings and counts as the rule's test reads them: every frame's, "-" where not measured
fixture = os.environ.get("COST_BENCH_FIXTURE")
if fixture:
    series = check["series"]
    def Values(values):
        return " ".join("-" if value is None else "%.3f" % value for value in values)
    with open(fixture, "a") as out:
        out.write("check %s %s %s\n" % (name, expect, check["gl"]["renderer"]))
        for pass_name in ("update", "draw"):
            for side, prefix in (("set", ""), ("minimal", "minimal_")):
                out.write("%s %s wall %s\n" % (pass_name, side, Values(series[prefix + pass_name + "_ms"])))
                out.write("%s %s cpu %s\n" % (pass_name, side, Values(series[prefix + pass_name + "_cpu_ms"])))
        draw, minimal, geometry = dynamics["draw"], dynamics["minimal_set_draw"], check["geometry"]
        out.write("counts %d %s %d %s %s\n" % (draw["primitives"], draw["fragments"] if draw["fragments"] is not None else "-",
                  minimal["primitives"], minimal["fragments"] if minimal["fragments"] is not None else "-",
                  geometry["max_vertices"] if geometry else 0))
print("%-16s %s; %s; wall medians %.2f, %.2f; warned: %s: %s" % (
    name, Pass("update", costs["update"]), Pass("draw", costs["draw"]), Wall("update"), Wall("draw"),
    ", ".join(files) or "none", "ok" if right else "WRONG"))
for finding in warned:
    print("    " + finding["file"] + ": " + finding["text"])
EOF
}

# The checker on DIR (frames) as NAME, its verdict counted against EXPECT
clean_checks=0 clean_warned=0 dear_checks=0 dear_right=0
Check()
{
    local name="$1" dir="$2" frames="$3" expect="$4" json="$WORK/check.json"
    "$CHECKER" "$dir" --frames "$frames" --json > "$json" 2> /dev/null
    local line
    line="$(Judged "$name" "$expect" "$json")"
    echo "$line"
    [ -n "$KEEP" ] && cp "$json" "$KEEP/$(printf '%02d' $((clean_checks + dear_checks)))-$name.json"
    if [ "$expect" = clean ]; then
        clean_checks=$((clean_checks + 1))
        grep -q ': ok$' <<< "$(head -n 1 <<< "$line")" || clean_warned=$((clean_warned + 1))
    else
        dear_checks=$((dear_checks + 1))
        grep -q ': ok$' <<< "$(head -n 1 <<< "$line")" && dear_right=$((dear_right + 1))
    fi
}

Load()
{
    cut -d ' ' -f 1-3 /proc/loadavg
}

# The load: busy processes, each ended by its id as the script ends
cores="$(nproc)"
for ((i = 0; i < LOAD * cores; i++)); do
    sh -c 'while :; do :; done' &
    Started $!
done
# Checks beside, each loop ending its running check as it is ended
for ((i = 0; i < BESIDE; i++)); do
    (
        child=""
        trap '[ -n "$child" ] && kill "$child" 2> /dev/null; exit 0' TERM
        while :; do
            "$CHECKER" "$ROOT/data" --frames 60 > /dev/null 2>&1 &
            child=$!
            wait "$child"
        done
    ) &
    Started $!
done
echo "$((LOAD * cores)) busy processes on $cores cores, $BESIDE checks beside; load average $(Load)"

gallery=("$ROOT/data" "$ROOT"/examples/*)
for ((i = 0; i < CHECKS; i++)); do
    dir="${gallery[i % ${#gallery[@]}]}"
    Check "$(basename "$dir")" "$dir" "$FRAMES" clean
done
echo "load average $(Load)"
for name in slow-update wide-points fragment-loop; do
    case "$name" in
    slow-update) expect=tfvs.fx ;;
    wide-points) expect=rendergs.fx ;;
    fragment-loop) expect=- ;;
    esac
    # The loop in the fragment stage adds no count, so its warning is on the folder
    [ "$expect" = - ] && expect="$name"
    Check "$name" "$WORK/$name" 10 "$expect"
done
echo "load average $(Load)"
echo "clean checks with a cost warning: $clean_warned of $clean_checks"
echo "dear sets warned on the file of their cause: $dear_right of $dear_checks"
[ "$clean_warned" = 0 ] && [ "$dear_right" = "$dear_checks" ]
