# tfvs.fx declares its inputs without layout(location = ...) and in another
# order: the build is clean, and the linker's choice of locations decides which
# stream each input reads.
Prepare()
{
    sed -i -e 's/^layout(location = 0) in vec4 pos;$/in vec4 state;/' \
        -e 's/^layout(location = 2) in vec4 state;$/in vec4 pos;/' \
        -e 's/^layout(location = 1) in vec4 acc;$/in vec4 acc;/' tfvs.fx
}

Run()
{
    Screen colour moving
}
