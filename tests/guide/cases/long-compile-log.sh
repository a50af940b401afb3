# renderfs.fx uses 150 undeclared names: Mesa's compile log of 150 lines, over
# 6,000 characters, is printed whole.
Prepare()
{
    local i
    {
        echo "#version 330"
        echo "in vec3 g_colour;"
        echo "layout(location = 0) out vec4 frag_colour;"
        echo "void main()"
        echo "{"
        echo "    float sum = 0.0;"
        for i in $(seq -w 1 150); do echo "    sum += undeclared_$i;"; done
        echo "    frag_colour = vec4(g_colour + sum, 1.0);"
        echo "}"
    } > renderfs.fx
}
