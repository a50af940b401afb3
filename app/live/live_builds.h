// A build of the set as one value: its number, the texts it was made of, what
// they made and what its compile found, and the GL objects it owns; and the
// table of those zuna-live holds: the good one, the one before it, and those
// replaced since whose frames the history still makes again and draws.
#pragma once

#include <map>

#include "gl/gl_entry_points.h"
#include "sets/findings.h"
#include "sets/particle_inspect.h"
#include "sets/set_contract.h"
#include "sets/set_reading.h"
#include "shaders/program_builder.h"

// Builds whose programs are held for the frames they made, the good one and the
// one before it counted: a session of hundreds of saves keeps only the last few;
// frames of older ones are not made again
const int KEPT_BUILDS = 8;

struct LiveBuild {
    // 0: no build
    int number = 0;
    SetPrograms programs;
    ShaderSetTexts texts;
    SetBuild set_build;
    Findings findings;
    // The files it read text from: one of them gone or empty in a save never replaces it
    bool had_text[SET_FILE_COUNT] = {};
    // Its own rendervs.fx alone, gl_Position captured: where it draws each
    // particle, for the trace's cross and the pick; made when first wanted (0: not yet)
    GLuint place_program = 0;
    // That did not build: the cross is left out until a click tries again
    bool place_failed = false;
    // Its update stage instrumented, when a particle's update is first inspected
    InspectCopy inspect;
    // Its draw's stages instrumented, then too
    DrawCopies draw_inspect;
};

struct LiveBuilds {
    LiveBuild good;
    // The good build before, kept so that a build found too slow can give way to it
    LiveBuild previous;
    // Builds replaced since, by number, while the history holds frames of theirs
    std::map<int, LiveBuild> past;
};

// The build numbered `number` among those held, or null (always for 0)
LiveBuild* FindBuild(LiveBuilds* builds, int number);
const LiveBuild* FindBuild(const LiveBuilds& builds, int number);
// Its programs deleted, its place program with them
void DeleteBuild(LiveBuild* build);
// Every build held deleted
void DeleteBuilds(LiveBuilds* builds);
