# tfvs.fx saved as "UTF-8 with BOM": the mark is dropped and the build is clean.
Prepare()
{
    { printf '\xEF\xBB\xBF'; cat "$DATA_DIR/tfvs.fx"; } > tfvs.fx
}

Run()
{
    Screen colour moving
}
