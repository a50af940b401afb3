// One particle followed: each frame it reaches, a line with its three vec4s as
// decimals that read back to the same floats and as their bit patterns.
#pragma once

#include <string>

#include "gl/gl_entry_points.h"
#include "shaders/shader_source.h"

const int NO_PARTICLE = -1;

struct LiveTrace {
    int particle = NO_PARTICLE;
    // The draw's vertex stage alone, its gl_Position captured: where each particle is drawn
    GLuint place_program = 0;
    GLuint place_buffer = 0;
    // It did not build: the mark is left out until a click or a new build tries again
    bool place_failed = false;
    // The good build it was made for: a new one's vertex stage may place them elsewhere
    int place_build = 0;
};

// "trace: frame 12, particle 5: pos 0.25 ... [3e800000 ...], acc ..., state ..."
// for the state in `set`; `again` marks a frame made again by a jump
void PrintTrace(const LiveTrace& trace, int frame, int set, bool again);
// The draw's vertex stage of texts alone, its gl_Position captured, built as
// zuna-live's own program, each step said to gl_work; 0 when it does not build
GLuint BuildPlaceProgram(const SetTexts& texts);
// The place program of the good build `build`, from the texts it was built of,
// made unless made for it already (or found not to build); before a frame or a
// pick, never inside the draw's time. False when it does not build.
bool PreparePlace(LiveTrace* trace, int build, const SetTexts& texts);
// The particle drawn nearest the window point (x, y from the top left) in `set`
// by the good build `build` (made of texts), among those on screen, traced from
// now on and its line printed; a line saying why not when none is on screen or
// the draw's vertex stage does not build
void PickParticle(LiveTrace* trace, int build, const SetTexts& texts, int x, int y, int frame, int set);
// A cross where the traced particle is drawn, on the picture to be presented, by
// the place program prepared for `build`
void MarkParticle(LiveTrace* trace, int build, int set);
// The capture's program and buffer deleted
void EndTrace(LiveTrace* trace);
// "particle 5" for the title, or "" when none is traced
std::string TraceTitle(const LiveTrace& trace);
