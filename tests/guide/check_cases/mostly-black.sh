# Integer division: five of six bands across the screen multiply the colour by 0
Prepare()
{
    sed -i 's|vec4(g_colour, 1.0)|vec4(g_colour * float(int(gl_FragCoord.x) * 6 / 1280 / 5), 1.0)|' renderfs.fx
}
