# tfvs.fx without its #version line: GLSL 1.10, which knows no layout qualifiers.
Prepare()
{
    sed -i '/^#version 330$/d' tfvs.fx
}

Run()
{
    Rebuild
    Screen black
}
