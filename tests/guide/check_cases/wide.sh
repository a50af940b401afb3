# Each point a square 8 pixels wide, two triangles from the geometry stage
Prepare()
{
    sed -i -e 's/layout(points, max_vertices = 1) out;/layout(triangle_strip, max_vertices = 4) out;/' \
        -e 's/EmitVertex();/EmitVertex(); gl_Position.x += 0.0125 * gl_Position.w; EmitVertex(); gl_Position.y += 0.022 * gl_Position.w; EmitVertex(); gl_Position.x -= 0.0125 * gl_Position.w; EmitVertex();/' \
        rendergs.fx
}
