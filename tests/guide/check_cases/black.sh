# The colour multiplied by zero: every fragment is written, black
STATUS=1
Prepare()
{
    sed -i 's/vec4(g_colour, 1.0)/vec4(g_colour * 0.0, 1.0)/' renderfs.fx
}
