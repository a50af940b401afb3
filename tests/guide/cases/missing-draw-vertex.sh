# rendervs.fx is not there: the draw program does not link, and GL draws the
# particles fixed-function, white, straight from attribute 0.
Prepare()
{
    rm rendervs.fx
}

Run()
{
    Screen white moving
}
