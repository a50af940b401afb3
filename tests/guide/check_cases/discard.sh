# A discard left in front of the colour: fragments run, and none is written
STATUS=1
Prepare()
{
    sed -i 's/^    frag_colour = vec4(g_colour, 1.0);/    discard;\n&/' renderfs.fx
}
