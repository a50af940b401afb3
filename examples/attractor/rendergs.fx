#version 330
// Draw pass, geometry stage: one point per visible particle, nothing for the rest,
// since every emitted point costs the most on a software rasterizer.
// Change freely, but emit as little as the look needs (max_vertices bounds it).
layout(points) in;
layout(points, max_vertices = 1) out;
in vec3 v_colour[];
in float v_visible[];
out vec3 g_colour;

void main()
{
    if (v_visible[0] > 0.5) {
        gl_Position = gl_in[0].gl_Position;
        g_colour = v_colour[0];
        EmitVertex();
        EndPrimitive();
    }
}
