# A swizzle: y from the position's x, so every point lands on one line
Prepare()
{
    sed -i 's/q.y \* ZOOM + LIFT \* depth, 0.0, depth);/q.x * ZOOM + LIFT * depth, 0.0, depth);/' rendervs.fx
}
