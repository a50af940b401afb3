/*
 * Keeps one GlWork record that the drawing thread replaces and other threads read without a lock.
 * Each Say function edits the writer's copy, last, and hands it to Publish, which stores the
 * fields between two steps of sequence. GlWorkNow copies the fields out and tries again if
 * sequence was odd or moved meanwhile. This relies on a single writer, since nothing guards last
 * or the stepping of sequence against a second one.
 */
#include "gl/gl_work.h"

#include <atomic>
#include <chrono>

// Written by the drawing thread only, read by any: a sequence number, odd while a
// saying is written, around fields each read and written whole
static std::atomic<unsigned> sequence(0);
static std::atomic<int> said_kind(GL_WORK_NONE);
static std::atomic<int> said_item(0);
static std::atomic<int> said_frame(0);
static std::atomic<int> said_build(GL_WORK_NO_BUILD);
static std::atomic<int> said_made_from(GL_WORK_MADE_ON);
static std::atomic<unsigned> said_number(0);
static std::atomic<long long> said_started_ns(0);
static std::atomic<const char*> said_step(nullptr);
static std::atomic<unsigned> said_step_number(0);
static std::atomic<long long> said_step_started_ns(0);
// The writer's own copy of what it said last
static GlWork last;

// A reader that interrupts the writer on its own thread (a crash handler) would
// wait for ever on an odd number: after this many tries it takes what it reads
static const int READ_TRIES = 1000;

long long GlClockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double GlClockSeconds()
{
    return GlClockNs() / 1e9;
}

static void Publish(const GlWork& work)
{
    unsigned at = sequence.load(std::memory_order_relaxed);
    sequence.store(at + 1, std::memory_order_relaxed);
    // Keeps the field stores below from being seen ahead of the odd number, so a reader that
    // picked up a new field also finds sequence changed. From 6, it goes to 7 above and to 8 at
    // the end.
    std::atomic_thread_fence(std::memory_order_release);
    said_kind.store(work.kind, std::memory_order_relaxed);
    said_item.store(work.item, std::memory_order_relaxed);
    said_frame.store(work.frame, std::memory_order_relaxed);
    said_build.store(work.build, std::memory_order_relaxed);
    said_made_from.store(work.made_from, std::memory_order_relaxed);
    said_number.store(work.number, std::memory_order_relaxed);
    said_started_ns.store(work.started_ns, std::memory_order_relaxed);
    said_step.store(work.step, std::memory_order_relaxed);
    said_step_number.store(work.step_number, std::memory_order_relaxed);
    said_step_started_ns.store(work.step_started_ns, std::memory_order_relaxed);
    sequence.store(at + 2, std::memory_order_release);
}

// Changes last without publishing, so a caller can set frame and build too and readers get them in
// one saying. What the caller leaves alone, the step included, carries over.
static void StartPiece(GlWorkKind kind, int item)
{
    last.kind = kind;
    last.item = item;
    last.number++;
    last.started_ns = GlClockNs();
}

void SayGlWork(GlWorkKind kind, int item)
{
    StartPiece(kind, item);
    Publish(last);
}

void SayGlFrame(int frame, GlWorkKind first_pass, int build, int made_from)
{
    StartPiece(first_pass, 0);
    last.frame = frame;
    last.build = build;
    last.made_from = made_from;
    Publish(last);
}

void SayGlBuild(int build)
{
    StartPiece(GL_WORK_BUILD, 0);
    last.build = build;
    last.made_from = GL_WORK_MADE_ON;
    Publish(last);
}

// The piece's number and start stay as they are. A null step bumps step_number as well, so an
// ending counts as a change.
void SayGlStep(const char* step)
{
    last.step = step;
    last.step_number++;
    last.step_started_ns = GlClockNs();
    Publish(last);
}

GlWork GlWorkNow()
{
    GlWork work;
    for (int tries = 0; tries < READ_TRIES; tries++) {
        unsigned before = sequence.load(std::memory_order_acquire);
        work.kind = (GlWorkKind)said_kind.load(std::memory_order_relaxed);
        work.item = said_item.load(std::memory_order_relaxed);
        work.frame = said_frame.load(std::memory_order_relaxed);
        work.build = said_build.load(std::memory_order_relaxed);
        work.made_from = said_made_from.load(std::memory_order_relaxed);
        work.number = said_number.load(std::memory_order_relaxed);
        work.started_ns = said_started_ns.load(std::memory_order_relaxed);
        work.step = said_step.load(std::memory_order_relaxed);
        work.step_number = said_step_number.load(std::memory_order_relaxed);
        work.step_started_ns = said_step_started_ns.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // With 6 before and 7 now, a saying began in between, so the copy may be mixed and is read
        // again. The fence above keeps the field loads from slipping past this second look.
        if (before % 2 == 0 && sequence.load(std::memory_order_relaxed) == before)
            break;
    }
    return work;
}
