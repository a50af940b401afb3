# A NaN saved into tfvs.fx, then mended while the particles still carry it, then
# R, as the guide's block on the frames' findings shows them
Session()
{
    WaitLine 300 '^build 1: ok: ' || return
    sed -i 's|^    nextstate = vec4(age, life, brightness, clock);|&\n    nextacc.y = sqrt(-1.0 - brightness);|' galaxy/tfvs.fx
    WaitLine 300 '^build 2: drawn with ' || return
    sed -i '/^    nextacc.y = sqrt(-1.0 - brightness);$/d' galaxy/tfvs.fx
    WaitLine 300 '^build 3: drawn with ' || return
    Focus || return
    xdotool key r
    WaitLine 120 '^R: ' || return
}
