// The main thread's stack, as big as the Windows build reserves. Linux grows the
// main stack on demand up to RLIMIT_STACK as it stands at each fault, so raising
// the soft limit before main is enough; threads keep the size glibc chose at exec.
// Linked into every program rather than the layer's library, so nothing calls it.
#include <sys/resource.h>

// NOTE: the kernel keeps at least 128 MiB below the main stack free of mappings
// whatever the limit was at exec, so 64 MiB of growth finds room.
__attribute__((constructor)) static void RaiseMainStackLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0)
        return;
    rlim_t wanted = (rlim_t)ZUNA_STACK_BYTES;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
        wanted = limit.rlim_max;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        setrlimit(RLIMIT_STACK, &limit);
    }
}
