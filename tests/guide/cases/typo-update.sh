# A semicolon left out in tfvs.fx from the start: Mesa's compile log, the link
# log, and no step is ever taken, so the seeded particles stay hidden.
Prepare()
{
    sed -i 's/^    float phase = clock - 2.0;$/    float phase = clock - 2.0/' tfvs.fx
}

Run()
{
    Rebuild
    Screen black
}
