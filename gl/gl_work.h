// What the GL is asked to do now, said by the code that asks it: the builder
// names the stage it compiles and the program it links, the passes their pass,
// the frame loop its frame and the build whose programs run it, a program the
// step it watches as one. Each saying replaces the whole of it at once, and any
// thread reads it whole, as a watchdog does while the drawing thread is stuck in
// the driver. Its clock is the one the watchers time by.
#pragma once

// GL_WORK_FIRST_RUN: a program run once before its first frame, where the driver
// finishes compiling it. GL_WORK_BUILD: a build's own work between its compiles
// and links.
enum GlWorkKind {
    GL_WORK_NONE,
    GL_WORK_COMPILE,
    GL_WORK_LINK,
    GL_WORK_UPDATE_PASS,
    GL_WORK_DRAW_PASS,
    GL_WORK_FIRST_RUN,
    GL_WORK_BUILD
};

// The item of work that is a companion's own, not the set's: its own programs,
// or a frame of them
const int GL_WORK_OWN = -1;
// Work of no numbered build (zuna's, zuna-check's one build)
const int GL_WORK_NO_BUILD = 0;
// A frame made on from the one before it, not again from a state kept further back
const int GL_WORK_MADE_ON = -1;

struct GlWork {
    GlWorkKind kind = GL_WORK_NONE;
    // The file compiled or the program linked (by the shader set's numbering), or GL_WORK_OWN
    int item = 0;
    // The frame the passes belong to, GL_WORK_OWN for a companion's own frame
    int frame = 0;
    // The build whose programs the work is, GL_WORK_NO_BUILD where the program numbers none
    int build = GL_WORK_NO_BUILD;
    // The frame whose kept state the passes start from, or GL_WORK_MADE_ON
    int made_from = GL_WORK_MADE_ON;
    // Bumped at each piece of work, so a watcher tells one piece from the next
    unsigned number = 0;
    // When it started, on GlClockNs
    long long started_ns = 0;
    // The step the program watches as one (its frame, a build, a pass), named by
    // a string that outlives it; null while none runs
    const char* step = nullptr;
    unsigned step_number = 0;
    long long step_started_ns = 0;
};

// A piece of work starts: a compile or link of item, or a pass (item unused), of
// the frame and build said last
void SayGlWork(GlWorkKind kind, int item);
// A frame's work starts with its first pass, said before the pass's own set-up
// (its clear, its queries) so that a crash there is named for that pass
void SayGlFrame(int frame, GlWorkKind first_pass = GL_WORK_UPDATE_PASS, int build = GL_WORK_NO_BUILD,
                int made_from = GL_WORK_MADE_ON);
// A build's work starts, before its first compile
void SayGlBuild(int build);
// The step the program watches starts (null: it ended); the piece running goes on
void SayGlStep(const char* step);
GlWork GlWorkNow();
// The steady clock every watcher and timing in the programs is on
long long GlClockNs();
double GlClockSeconds();
