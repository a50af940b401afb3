# The picture moved 1.8 screen widths right, after the stage's own culling
Prepare()
{
    sed -i 's/^    v_visible = (started .*/&\n    gl_Position.x += 1.8 * depth;/' rendervs.fx
}
