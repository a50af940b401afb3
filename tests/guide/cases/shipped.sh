# The shipped set as it is: a clean build, and the galaxy turns.
Run()
{
    Screen colour sparse moving
}
