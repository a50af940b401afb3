# The semicolon left out at the end of line 74 of tfvs.fx, as in the guide's
# typo-update: the parser stumbles on line 76, in the file's own column 5
STATUS=1
Prepare()
{
    sed -i '74s/^    float phase = clock - 2.0;$/    float phase = clock - 2.0/' tfvs.fx
}
