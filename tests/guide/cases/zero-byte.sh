# A zero byte before main() in tfvs.fx: the text ends there.
Prepare()
{
    { sed '/^void main()$/,$d' tfvs.fx; printf '\0'; sed -n '/^void main()$/,$p' tfvs.fx; } > tfvs.fx.new
    mv tfvs.fx.new tfvs.fx
}

Run()
{
    Rebuild
    Screen black
}
