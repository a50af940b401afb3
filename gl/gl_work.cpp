#include "gl/gl_work.h"

#include <atomic>
#include <chrono>

// Kind, item and number in one word, so a reader never sees one piece's kind with another's item
static std::atomic<unsigned long long> work_word(0);
static std::atomic<int> work_frame(0);
static std::atomic<long long> work_started_ns(0);
static unsigned work_number = 0;

long long GlWorkClockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SayGlWork(GlWorkKind kind, int item)
{
    work_number++;
    // The start time first, so a watcher never pairs new work with an old clock
    work_started_ns.store(GlWorkClockNs());
    unsigned long long word = (unsigned long long)work_number << 32 | (unsigned long long)(unsigned)(item & 0xFFFFFF) << 8 |
                              (unsigned long long)kind;
    work_word.store(word);
}

void SayGlFrame(int frame)
{
    work_frame.store(frame);
}

GlWork GlWorkNow()
{
    unsigned long long word = work_word.load();
    GlWork work;
    work.kind = (GlWorkKind)(word & 0xFF);
    // The item's 24 bits back to a signed number, GL_WORK_OWN included
    int item = (int)((word >> 8) & 0xFFFFFF);
    work.item = item & 0x800000 ? item - 0x1000000 : item;
    work.number = (unsigned)(word >> 32);
    work.frame = work_frame.load();
    work.started_ns = work_started_ns.load();
    return work;
}
