# tfvs.fx is not there: the update program has no stage, so no step is ever
# taken, and the shipped draw stages hide every seeded particle.
Prepare()
{
    rm tfvs.fx
}

Run()
{
    Rebuild
    Screen black
}
