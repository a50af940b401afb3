#version 330
layout(points) in;
layout(points, max_vertices = 1) out;
in vec3 v_colour[];
out vec3 g_colour;

void main()
{
    gl_Position = gl_in[0].gl_Position;
    g_colour = v_colour[0];
    EmitVertex();
    EndPrimitive();
}
