# The geometry stage reads v_color, and the vertex stage writes v_colour
STATUS=1
Prepare()
{
    sed -i 's/v_colour/v_color/g' rendergs.fx
}
