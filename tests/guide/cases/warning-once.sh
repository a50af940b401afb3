# rendergs.fx is not there: the draw program links with warnings, since nothing
# writes what the fragment stage reads, and every point comes out black. F5 with
# nothing changed: Mesa takes the program from its shader cache and prints no log.
Prepare()
{
    rm rendergs.fx
}

Run()
{
    Rebuild
    Screen black
}
