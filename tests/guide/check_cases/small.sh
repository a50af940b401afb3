# The picture shrunk to 3 % of the screen: lit, but nearly empty
Prepare()
{
    sed -i 's/^    v_visible = (started .*/&\n    gl_Position.xy *= 0.03;/' rendervs.fx
}
