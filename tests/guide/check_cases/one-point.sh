# Every particle put at the origin: a million fragments in one pixel
STATUS=1
Prepare()
{
    sed -i 's|^    nextpos = vec4(p, born ? 0.0 : length(p - before) / DT);|    nextpos = vec4(0.0, 0.0, 0.0, 1.0);|' tfvs.fx
}
