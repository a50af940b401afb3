# rendervs.fx asks for a GLSL version this Mesa does not have.
Prepare()
{
    sed -i 's/^#version 330$/#version 460/' rendervs.fx
}

Run()
{
    Screen white moving
}
