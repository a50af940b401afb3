# A tint as a uniform, which zuna never sets
Prepare()
{
    sed -i -e 's/^in vec3 g_colour;/&\nuniform vec3 g_tint;/' -e 's/vec4(g_colour, 1.0)/vec4(g_colour + g_tint, 1.0)/' renderfs.fx
}
