# z = 2w: every point lies beyond the far plane, so the clipper drops them all
STATUS=1
Prepare()
{
    sed -i 's/q.y \* ZOOM + LIFT \* depth, 0.0, depth);/q.y * ZOOM + LIFT * depth, 2.0 * depth, depth);/' rendervs.fx
}
