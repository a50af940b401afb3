# A misspelt output in renderfs.fx: the draw program fails, GL draws the
# particles fixed-function, white, straight from attribute 0, and the next
# build's capture line shows the error those draws left.
Prepare()
{
    sed -i 's/^    frag_colour = vec4(g_colour, 1.0);$/    frag_color = vec4(g_colour, 1.0);/' renderfs.fx
}

Run()
{
    Screen white moving
    Rebuild
}
