# A NaN saved into tfvs.fx while paused at frame 12, two steps, then F back to the
# frame the first finding names and I there, as the guide's section on stepping into
# a frame shows them
Session()
{
    WaitLine 300 '^build 1: ok: ' || return
    sed -i 's|^    nextstate = vec4(age, life, brightness, clock);|&\n    nextacc.y = sqrt(-1.0 - brightness);|' galaxy/tfvs.fx
    WaitLine 300 '^build 2: ' || return
    Focus || return
    xdotool key period
    WaitLine 120 '^step: frame 13$' || return
    xdotool key period
    WaitLine 120 '^step: frame 14$' || return
    xdotool key f
    WaitLine 120 '^F: frame [0-9]+ made by ' || return
    xdotool key i
    WaitLine 120 '^I: its outputs ' || return
}
