# tfvs.fx holds no bytes: its stage is left out without a word.
Prepare()
{
    : > tfvs.fx
}

Run()
{
    Rebuild
    Screen black
}
