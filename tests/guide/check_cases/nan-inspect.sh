# The NaN case's particle 0 in the update that makes frame 26, statement by
# statement, the NaN named at the square root that made it
STATUS=1
SET_NAME=nan
Prepare()
{
    sed -i 's|^    nextstate = vec4(age, life, brightness, clock);|&\n    if (clock > 2.0 + 25.5 * DT / PERIOD) nextpos.x = sqrt(-1.0 - brightness);|' \
        tfvs.fx
}
