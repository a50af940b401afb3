# The shipped set runs; the same typo goes into tfvs.fx and F5 rebuilds: the
# galaxy freezes. The file is put right and F5 rebuilds again: the capture line
# shows the error the frames with the broken program left, and the galaxy
# carries on from where it stopped.
Run()
{
    Screen colour moving
    sed -i 's/^    float phase = clock - 2.0;$/    float phase = clock - 2.0/' tfvs.fx
    Rebuild
    Screen colour frozen
    cp "$DATA_DIR/tfvs.fx" tfvs.fx
    Rebuild
    Screen colour moving
}
