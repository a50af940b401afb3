# renderfs.fx is not there: the draw program links without it and GL colours
# the points fixed-function: a white galaxy through the shipped camera.
Prepare()
{
    rm renderfs.fx
}

Run()
{
    Screen white moving
}
