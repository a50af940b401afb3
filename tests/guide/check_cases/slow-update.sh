# A loop of a thousand passes for every particle in the update
Prepare()
{
    sed -i 's/^    nextstate = vec4(age, life, brightness, clock);/    float k = brightness;\n    for (int i = 0; i < 1000; i++) k = fract(k * 1.7 + 0.3);\n    nextstate = vec4(age, life, brightness + k * 1e-3, clock);/' tfvs.fx
}
