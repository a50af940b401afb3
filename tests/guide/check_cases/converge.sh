# Each position 0.7 times the last: the galaxy shrinks to a point
STATUS=1
Prepare()
{
    sed -i 's|^    nextpos = vec4(p, born ? 0.0 : length(p - before) / DT);|    nextpos = vec4(pos.xyz * 0.7, 0.0);|' tfvs.fx
}
