# Each position 1.41 times the last, and more: the read-backs of frames 10 to 40 see it grow
Prepare()
{
    sed -i 's|^    nextpos = vec4(p, born ? 0.0 : length(p - before) / DT);|    nextpos = vec4(p + pos.xyz * 1.41, 0.0);|' tfvs.fx
}
