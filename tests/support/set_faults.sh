# The faults put into a copy of data/ that make the frames go wrong, one a name,
# shared by zuna-check's rows and zuna-live's: PutFault NAME DIR. Sourced.
PutFault()
{
    local dir="$2"
    case "$1" in
    geometry-never-emits)
        sed -i 's/EmitVertex();//' "$dir/rendergs.fx"
        ;;
    nan-carried)
        # Each orbit's radius NaN: a star keeps it until it is born again
        sed -i 's|^    nextstate = vec4(age, life, brightness, clock);|&\n    nextacc.y = sqrt(-1.0 - brightness);|' \
            "$dir/tfvs.fx"
        ;;
    nan-between-reads)
        # From frame 13 on, a NaN in nextpos.x of one particle in 97 more each frame:
        # made between the read-backs of frames 10 and 20, in 10,811 particles at frame 13
        sed -i 's|^    nextstate = vec4(age, life, brightness, clock);|&\n    if (gl_VertexID % 97 < int(round((clock - 2.0) * PERIOD / DT)) - 12) nextpos.x = sqrt(-1.0 - brightness);|' \
            "$dir/tfvs.fx"
        ;;
    nan-from-frame-5)
        # Every particle's nextpos NaN from frame 5 on: a black frame after it
        sed -i 's|^    nextstate = vec4(age, life, brightness, clock);|&\n    if (int(round((clock - 2.0) * PERIOD / DT)) >= 5) nextpos = vec4(sqrt(-1.0 - brightness));|' \
            "$dir/tfvs.fx"
        ;;
    infinity)
        sed -i 's|^    nextstate = vec4(age, life, brightness, clock);|    nextstate = vec4(age, life, exp(100.0 + brightness * 100.0), clock);|' "$dir/tfvs.fx"
        ;;
    nothing-moves)
        # The update writes back what it read, and the draw shows every particle as seeded
        sed -i 's|^    nextstate = vec4(age, life, brightness, clock);|    nextpos = pos; nextacc = acc; nextstate = state;|' \
            "$dir/tfvs.fx"
        sed -i 's|^    v_visible = (started .*|    v_visible = 1.0;|' "$dir/rendervs.fx"
        ;;
    clipped-by-z)
        # z = 2w: every point lies beyond the far plane
        sed -i 's/q.y \* ZOOM + LIFT \* depth, 0.0, depth);/q.y * ZOOM + LIFT * depth, 2.0 * depth, depth);/' "$dir/rendervs.fx"
        ;;
    clipped-by-w)
        sed -i 's/q.y \* ZOOM + LIFT \* depth, 0.0, depth);/q.y * ZOOM + LIFT * depth, 0.0, 0.0);/' "$dir/rendervs.fx"
        ;;
    off-screen)
        # Every point moved right by nearly the screen's width once it is judged visible: a few stay on it
        sed -i 's|^    v_visible = (started .*|&\n    gl_Position.x += 1.95 * depth;|' "$dir/rendervs.fx"
        ;;
    discard-everywhere)
        sed -i 's/^    frag_colour = vec4(g_colour, 1.0);/    discard;\n&/' "$dir/renderfs.fx"
        ;;
    black-colour)
        sed -i 's/vec4(g_colour, 1.0)/vec4(g_colour * 0.0, 1.0)/' "$dir/renderfs.fx"
        ;;
    collapsed-to-a-point)
        sed -i 's|^    nextpos = vec4(p, born ? 0.0 : length(p - before) / DT);|    nextpos = vec4(0.0, 0.0, 0.0, 1.0);|' "$dir/tfvs.fx"
        ;;
    convergence)
        # Each position half the last
        sed -i 's|^    nextpos = vec4(p, born ? 0.0 : length(p - before) / DT);|    nextpos = vec4(pos.xyz * 0.5, 0.0);|' "$dir/tfvs.fx"
        ;;
    growth)
        # Each position 1.41 times the last, and more
        sed -i 's|^    nextpos = vec4(p, born ? 0.0 : length(p - before) / DT);|    nextpos = vec4(p + pos.xyz * 1.41, 0.0);|' "$dir/tfvs.fx"
        ;;
    dear-update)
        # A loop of a thousand passes for every particle: many times a minimal update
        sed -i 's/^    nextstate = vec4(age, life, brightness, clock);/    float k = brightness;\n    for (int i = 0; i < 1000; i++) k = fract(k * 1.7 + 0.3);\n    nextstate = vec4(age, life, brightness + k * 1e-3, clock);/' \
            "$dir/tfvs.fx"
        ;;
    black-bands)
        # Integer division: of six bands across the screen, the first five multiply the colour by 0
        sed -i 's|vec4(g_colour, 1.0)|vec4(g_colour * float(int(gl_FragCoord.x) * 6 / 1280 / 5), 1.0)|' "$dir/renderfs.fx"
        ;;
    half-behind)
        # w below 0 for every other point: behind the camera, though the vertex stage judges it visible
        sed -i 's/q.y \* ZOOM + LIFT \* depth, 0.0, depth);/q.y * ZOOM + LIFT * depth, 0.0, gl_VertexID % 2 == 0 ? depth : -depth);/' "$dir/rendervs.fx"
        ;;
    on-a-line)
        # A swizzle: y from the position's x, so every point lands on one line
        sed -i 's/q.y \* ZOOM + LIFT \* depth, 0.0, depth);/q.x * ZOOM + LIFT * depth, 0.0, depth);/' "$dir/rendervs.fx"
        ;;
    geometry-drops-half)
        sed -i 's/if (v_visible\[0\] > 0.5)/if (v_visible[0] > 0.5 \&\& gl_PrimitiveIDIn % 2 == 0)/' "$dir/rendergs.fx"
        ;;
    geometry-clips)
        # The geometry stage's own w: 0 beside x, y and z that are not, so the clipper takes every point
        sed -i 's|^        gl_Position = gl_in\[0\].gl_Position;|&\n        gl_Position.w = 0.0;|' "$dir/rendergs.fx"
        ;;
    geometry-w-zero)
        # Every component 0: the points pass the clipper and cover no pixel
        sed -i 's|^        gl_Position = gl_in\[0\].gl_Position;|        gl_Position = gl_in[0].gl_Position * 0.0;|' "$dir/rendergs.fx"
        ;;
    one-white-pixel)
        # One point of all, white, in the middle of the screen
        sed -i -e 's/if (v_visible\[0\] > 0.5) {/if (gl_PrimitiveIDIn == 0) {/' \
            -e 's|^        gl_Position = gl_in\[0\].gl_Position;|        gl_Position = vec4(0.0, 0.0, 0.0, 1.0);|' \
            -e 's|^        g_colour = v_colour\[0\];|        g_colour = vec3(1.0);|' "$dir/rendergs.fx"
        ;;
    *)
        echo "FAIL: no fault $1"
        return 1
        ;;
    esac
}
