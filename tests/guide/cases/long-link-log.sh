# renderfs.fx reads sixty inputs nothing writes: Mesa's link warnings run past
# 4,095 characters, and the printed log stops there, mid-line.
Prepare()
{
    local i
    {
        echo "#version 330"
        echo "in vec3 g_colour;"
        for i in $(seq -w 1 60); do echo "in float unwritten_$i;"; done
        echo "layout(location = 0) out vec4 frag_colour;"
        echo "void main()"
        echo "{"
        echo "    float sum = 0.0;"
        for i in $(seq -w 1 60); do echo "    sum += unwritten_$i;"; done
        echo "    frag_colour = vec4(g_colour + sum, 1.0);"
        echo "}"
    } > renderfs.fx
}
