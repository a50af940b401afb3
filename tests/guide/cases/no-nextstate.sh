# tfvs.fx declares nextstate but never writes it: the update program does not link.
Prepare()
{
    sed -i '/^    nextstate = /d' tfvs.fx
}

Run()
{
    Rebuild
    Screen black
}
