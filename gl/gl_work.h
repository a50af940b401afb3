// What the GL is asked to do now, said by the code that asks it: the builder
// names the stage it compiles and the program it links, the passes their pass,
// the frame loop its frame. Any thread may read it, as a watchdog does while
// the drawing thread is stuck in the driver.
#pragma once

// GL_WORK_FIRST_RUN: a program run once before its first frame, where the driver
// finishes compiling it
enum GlWorkKind {
    GL_WORK_NONE,
    GL_WORK_COMPILE,
    GL_WORK_LINK,
    GL_WORK_UPDATE_PASS,
    GL_WORK_DRAW_PASS,
    GL_WORK_FIRST_RUN
};

// The item of work that is a companion's own, not the set's: its own programs,
// or a frame of them
const int GL_WORK_OWN = -1;

struct GlWork {
    GlWorkKind kind = GL_WORK_NONE;
    // The file compiled or the program linked (by the shader set's numbering), or GL_WORK_OWN
    int item = 0;
    // The frame the passes belong to, GL_WORK_OWN for a companion's own frame
    int frame = 0;
    // Bumped at each piece of work, so a watcher tells one piece from the next
    unsigned number = 0;
    // When it started, on the steady clock
    long long started_ns = 0;
};

// A piece of work starts: a compile or link of item, or a pass (item unused)
void SayGlWork(GlWorkKind kind, int item);
// The frame the next passes belong to
void SayGlFrame(int frame);
GlWork GlWorkNow();
// The steady clock GlWork::started_ns is on
long long GlWorkClockNs();
