# The geometry stage's every component 0: the points pass the clipper and cover no pixel
STATUS=1
Prepare()
{
    sed -i 's|^        gl_Position = gl_in\[0\].gl_Position;|        gl_Position = gl_in[0].gl_Position * 0.0;|' rendergs.fx
}
