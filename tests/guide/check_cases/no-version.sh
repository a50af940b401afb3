# renderfs.fx without its first line, #version 330
STATUS=1
Prepare()
{
    sed -i '1d' renderfs.fx
}
