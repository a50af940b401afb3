# Two byte-order marks at the start of tfvs.fx: only the first is dropped.
Prepare()
{
    { printf '\xEF\xBB\xBF\xEF\xBB\xBF'; cat "$DATA_DIR/tfvs.fx"; } > tfvs.fx
}

Run()
{
    Rebuild
    Screen black
}
