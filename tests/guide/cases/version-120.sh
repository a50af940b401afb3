# tfvs.fx asks for GLSL 1.20, which knows no layout qualifiers.
Prepare()
{
    sed -i 's/^#version 330$/#version 120/' tfvs.fx
}

Run()
{
    Rebuild
    Screen black
}
