# The closing brace of tfvs.fx left out: the file ends in two lines of four blanks
STATUS=1
Prepare()
{
    sed -i '105s/^}$/    /' tfvs.fx
    printf '    \n' >> tfvs.fx
}
