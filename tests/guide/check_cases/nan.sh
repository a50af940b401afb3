# A square root of a negative number once every clock has passed 2 + 25.5 steps,
# in frame 26: the read-back of frame 30 meets the NaN, the frames since 20 made
# again find frame 26, and the geometry stage then drops every particle
STATUS=1
Prepare()
{
    sed -i 's|^    nextstate = vec4(age, life, brightness, clock);|&\n    if (clock > 2.0 + 25.5 * DT / PERIOD) nextpos.x = sqrt(-1.0 - brightness);|' \
        tfvs.fx
}
