# w below 0 for every other point: behind the camera, though the vertex stage judges it visible
Prepare()
{
    sed -i 's/q.y \* ZOOM + LIFT \* depth, 0.0, depth);/q.y * ZOOM + LIFT * depth, 0.0, gl_VertexID % 2 == 0 ? depth : -depth);/' rendervs.fx
}
