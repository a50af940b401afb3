// Going back in time: past states of the particles kept on the GPU within a
// budget, and any frame since the seed made again exactly from the nearest one
// before it, each frame with the update of the build that made it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "gl/gl_entry_points.h"
#include "shaders/program_builder.h"

struct LiveSession;

const int HISTORY_DEFAULT_MIB = 1024;
// Past builds whose programs are kept for the frames they made: a session of
// hundreds of saves keeps only the last few; frames of older ones are not made again
const int KEPT_BUILDS = 8;
// The three streams of one set: what a frame's state is
const GLsizeiptr STATE_BYTES = (GLsizeiptr)3 * 0x100000 * 16;
const int STATE_MIB = (int)(STATE_BYTES >> 20);
// States always left to the frames a jump makes again, beside the slots the
// spacing has not filled: a step back then mostly copies
const int MADE_AGAIN_SLOTS = 3;

struct KeptState {
    int frame;
    GLuint buffer;
};

struct LiveHistory {
    int budget_mib = HISTORY_DEFAULT_MIB;
    // States the budget holds; 0 when going back is off, with the reason in off_reason
    int slots = 0;
    std::string off_reason;
    // A state is kept every `interval` frames; doubled, and every other one let
    // go, when those kept at spacing are full, so they reach back to the seed
    int interval = 1;
    // By frame, the seed's first; at most SpacedLimit(slots)
    std::vector<KeptState> kept;
    // In the slots the spacing leaves free: frames the last jump made again on its
    // way, the nearest before it, so that going on back is a copy rather than the
    // updates again
    std::vector<KeptState> made_again;
    // Buffers of states let go, used again
    std::vector<GLuint> spare;
    // The build that made each frame since the seed; [0] is the seed
    std::vector<int> frame_builds;
    // The programs of builds replaced since, while frames of theirs are held
    std::map<int, SetPrograms> past_programs;
    // After a jump, the build whose draw shows the frame reached (0: the session's)
    int shown_build = 0;
};

// Of `slots` states, those kept at spacing: all but MADE_AGAIN_SLOTS (half of a
// small budget), which stay for the frames a jump makes on its way
int SpacedLimit(int slots);
// The state kept nearest at or before frame `target`, at spacing or made again
KeptState NearestKept(const LiveHistory& history, int target);
// The budget taken: states it holds, or why going back is off
void HistoryOpen(LiveHistory* history, int budget_mib);
// The seed is frame 0 again (at start and after R): all else is forgotten
void HistoryFromSeed(LiveSession* session);
// After each update the session ran: its frame is recorded, and kept when due;
// frames after it that a jump had left are forgotten
void HistoryFrameMade(LiveSession* session);
// A build's programs replaced by a new good build: kept while frames of theirs
// are held and it is one of the last KEPT_BUILDS, else deleted
void HistoryProgramsReplaced(LiveSession* session, int build, const SetPrograms& programs);
// Frame `target` (0 the seed) reached, paused, from the nearest state kept at or
// before it, with a line naming `key`, the frame and the build that made it.
// False, with a line, when going back is off or the frame is past the newest.
bool HistoryGoTo(LiveSession* session, int target, const char* key);
// `count` updates of the session's build without drawing (Page Down, --at), each recorded
void HistoryRunOn(LiveSession* session, int count);
// The draw that shows the session's frame now
GLuint HistoryDrawProgram(const LiveSession& session);
// The newest frame held
int HistoryNewest(const LiveHistory& history);
// Everything it holds deleted
void HistoryClose(LiveHistory* history);
