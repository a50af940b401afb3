/*
 * Replaces the global operator new and delete with a malloc and free pair that counts allocations,
 * failed ones included, but not frees.
 */
#include "tests/support/allocation_count.h"

#include <stdlib.h>

#include <new>

std::atomic<long> allocation_count{0};

void* operator new(size_t size)
{
    allocation_count++;
    void* p = malloc(size == 0 ? 1 : size);
    if (p == NULL)
        throw std::bad_alloc();
    return p;
}

void operator delete(void* p) noexcept
{
    free(p);
}

void operator delete(void* p, size_t) noexcept
{
    free(p);
}
