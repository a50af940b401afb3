#version 330
in vec3 g_colour;
out vec4 frag_colour;

void main()
{
    frag_colour = vec4(g_colour, 1.0);
}
