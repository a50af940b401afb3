# A loop of 20,000 passes for every particle: past the limit of 10 s a pass
STATUS=1
Prepare()
{
    sed -i 's/^    nextstate = vec4(age, life, brightness, clock);/    float k = brightness;\n    for (int i = 0; i < 20000; i++) k = fract(k * 1.7 + 0.3);\n    nextstate = vec4(age, life, brightness + k * 1e-3, clock);/' tfvs.fx
}
