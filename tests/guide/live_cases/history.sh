# Three frames run undrawn with one particle traced, then a step back, the seed,
# the end of the trace and Esc, as the guide's section on going back shows them
Session()
{
    WaitLine 300 '^build 1: ok: ' || return
    Focus || return
    xdotool key Left
    WaitLine 120 '^Left: ' || return
    WaitLine 60 '^trace: frame 2, .*again' || return
    xdotool key Home
    WaitLine 120 '^Home: ' || return
    WaitLine 60 '^trace: frame 0, .*again' || return
    xdotool key t
    WaitLine 60 '^T: ' || return
}
