# nextacc captured as a vec3: it builds clean, and the checker stops before any frame
STATUS=1
Prepare()
{
    sed -i -e 's/^out vec4 nextacc;/out vec3 nextacc;/' \
        -e 's/nextacc = vec4(angle, r, z_phase, z_amp);/nextacc = vec3(angle, r, z_phase);/' tfvs.fx
}
