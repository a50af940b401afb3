#version 330
// Draw pass, fragment stage: the colour as it is; with blending off, the
// last star drawn on a pixel wins. Change freely (e.g. a tone curve).
in vec3 g_colour;
layout(location = 0) out vec4 frag_colour;

void main()
{
    frag_colour = vec4(g_colour, 1.0);
}
