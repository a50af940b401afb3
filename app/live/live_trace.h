// One particle followed: each frame it reaches, a line with its three vec4s as
// decimals that read back to the same floats and as their bit patterns.
#pragma once

#include <string>

#include "app/live/live_builds.h"
#include "gl/gl_entry_points.h"
#include "shaders/shader_source.h"

const int NO_PARTICLE = -1;
// A click picks the particle drawn nearest it within this many pixels, else none
const int PICK_WITHIN_PIXELS = 20;

struct LiveTrace {
    int particle = NO_PARTICLE;
    // Where a build's place program captures the particles' clip positions
    GLuint place_buffer = 0;
};

// "trace: frame 12, particle 5: pos 0.25 ... [3e800000 ...], acc ..., state ..."
// for the state in `set`; `again` marks a frame made again by a jump
void PrintTrace(const LiveTrace& trace, int frame, int set, bool again);
// The draw's vertex stage of texts alone, its gl_Position captured, built as
// zuna-live's own program, each step said to gl_work; 0 when it does not build
GLuint BuildPlaceProgram(const SetTexts& texts);
// The place program of `build`, from the texts it was built of, made unless made
// already (or found not to build) and run once on one particle; before a frame or
// a pick, never inside the draw's time. False when it does not build.
bool PreparePlace(LiveTrace* trace, LiveBuild* build);
// The particle `build` draws nearest the window point (x, y from the top left)
// in `set`, among those on screen, traced from now on and its line printed with
// how far it is; a line saying why not when none is on screen within
// PICK_WITHIN_PIXELS or the build's vertex stage does not build alone
void PickParticle(LiveTrace* trace, LiveBuild* build, int x, int y, int frame, int set);
// A cross where `build` draws the traced particle, on the picture to be
// presented, by the place program prepared for it
void MarkParticle(LiveTrace* trace, const LiveBuild& build, int set);
// The capture's buffer deleted; the place programs go with their builds
void EndTrace(LiveTrace* trace);
// "particle 5" for the title, or "" when none is traced
std::string TraceTitle(const LiveTrace& trace);
