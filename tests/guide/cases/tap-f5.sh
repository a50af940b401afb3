# The shipped set, and F5 tapped twice: two more builds, one each, and the galaxy
# goes on turning.
Run()
{
    Screen colour
    Tap
    Tap
    Screen moving
}
