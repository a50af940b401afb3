# A quad of four vertices a point, in a strip with room for 1,024
STATUS=1
Prepare()
{
    sed -i -e 's/layout(points, max_vertices = 1) out;/layout(triangle_strip, max_vertices = 1024) out;/' \
        -e 's/EmitVertex();/EmitVertex(); gl_Position.x += 0.004; EmitVertex(); gl_Position.y += 0.004; EmitVertex(); gl_Position.x -= 0.004; EmitVertex();/' \
        rendergs.fx
}
