# A typo saved and mended, then pause, a step, a picture and Esc, as the guide's
# session shows them
Session()
{
    WaitLine 300 '^build 1: ok: ' || return
    sed -i '73s/    if (clock/    iff (clock/' galaxy/tfvs.fx
    WaitLine 300 '^build 2: ' || return
    sed -i '73s/    iff (clock/    if (clock/' galaxy/tfvs.fx
    WaitLine 300 '^build 3: ok: ' || return
    Focus || return
    xdotool key space
    WaitLine 60 '^Space: paused' || return
    xdotool key period
    WaitLine 60 '^step: ' || return
    xdotool key s
    WaitLine 60 '^S: ' || return
}
