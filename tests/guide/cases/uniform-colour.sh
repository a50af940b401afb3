# renderfs.fx multiplies by a uniform: nothing ever sets one, so it reads zero
# and every point is black.
Prepare()
{
    sed -i -e 's/^in vec3 g_colour;$/in vec3 g_colour;\nuniform vec3 tint;/' \
        -e 's/^    frag_colour = vec4(g_colour, 1.0);$/    frag_colour = vec4(g_colour * tint, 1.0);/' renderfs.fx
}

Run()
{
    Rebuild
    Screen black
}
