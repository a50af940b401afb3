# A directory where tfvs.fx should be: it is no shader file.
Prepare()
{
    rm tfvs.fx
    mkdir tfvs.fx
}

Run()
{
    Rebuild
    Screen black
}
