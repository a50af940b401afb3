#version 330
// The inspect's test set is drawn where its positions are, lit by its sum.
layout(location = 0) in vec4 pos;
out vec3 v_colour;

void main()
{
    gl_Position = vec4(pos.xy * 1.6 - 0.5, 0.0, 1.0);
    v_colour = vec3(0.4, 0.7, 1.0) * (0.5 + 0.05 * pos.w);
}
