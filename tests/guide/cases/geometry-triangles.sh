# rendergs.fx takes triangles while the draw sends points: the build is clean,
# every draw fails, nothing is drawn, and the next build's capture line shows
# the error those draws left.
Prepare()
{
    sed -i 's/^layout(points) in;$/layout(triangles) in;/' rendergs.fx
}

Run()
{
    Rebuild
    Screen black
}
