# rendergs.fx writes gl_PointSize: the program never enables program point
# size, so points stay one pixel wide.
Prepare()
{
    sed -i 's/^        gl_Position = gl_in\[0\].gl_Position;$/&\n        gl_PointSize = 4.0;/' rendergs.fx
}

Run()
{
    Screen colour sparse
}
