// One session of zuna-live, owned by its main and passed down: the set's folder,
// its builds, the programs drawn, the frame reached and what the keys set.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/live/live_builds.h"
#include "app/live/live_trace.h"
#include "gl/gl_entry_points.h"
#include "platform/os.h"
#include "sets/draw_counts.h"
#include "sets/frame_causes.h"
#include "sets/made_frames.h"
#include "sets/pass_costs.h"
#include "sets/set_contract.h"
#include "sets/set_reading.h"
#include "sets/stream_watch.h"
#include "shaders/program_builder.h"

// Sums of pass times in milliseconds
struct PassSums {
    double update_ms = 0;
    int updates = 0;
    double draw_ms = 0;
    int draws = 0;
    // Wall time, as the drawing thread waited for each pass
    double update_wall_ms = 0;
    int wall_updates = 0;
    double draw_wall_ms = 0;
    int wall_draws = 0;
    int frames = 0;
    double since = 0;
};

// Queries in a ring: a frame's are read while later frames run, never waited for
const int QUERY_RING = 4;
struct FrameTiming {
    // Whether the GL can time on the GPU (else CPU time is shown)
    bool gpu_timing = false;
    GLuint update_queries[QUERY_RING] = {};
    GLuint draw_queries[QUERY_RING] = {};
    bool update_pending[QUERY_RING] = {};
    bool draw_pending[QUERY_RING] = {};
    int ring_slot = 0;
    GLuint primitives_query = 0;
    // The last frame's passes in wall time, less any stop seen, for the slow-frame
    // rule (0: not run), and when each ran, on GlClockSeconds' clock
    double update_wall_seconds = 0;
    double draw_wall_seconds = 0;
    double update_span[2] = {};
    double draw_span[2] = {};
    PassSums title_sums;
    PassSums summary_sums;
};

// What the good build's frames have shown, as zuna-check would find it: the
// state read a slice a frame, every particle once in READ_BACK_EVERY frames;
// a pair of pictures with the draw's counts now and then; what was reported
struct LiveDiagnoses {
    // The build these figures are of, and its updates since it came or since R
    int build = 0;
    int updates = 0;
    // The frame the build's updates started from, and whether that is the seed
    int start_frame = 0;
    bool from_seed = false;
    // Whether an earlier build made any of the frames before start_frame, and all of them
    bool earlier_build = false;
    bool only_earlier_builds = false;
    StreamWatch watch;
    StreamRead reads[STREAM_COUNT];
    // The state at start_frame and at each round's first slice, the two latest: the
    // older was clean in every slice a value gone bad was last read clean in, so the
    // frames since are made again from it to find where the value was made
    StateCopy copies[2];
    // The slice the next update's state is read at, the rounds of slices done,
    // and the frame each slice was last read at
    int slice = 0;
    int rounds = 0;
    int slice_frames[READ_BACK_EVERY] = {};
    std::vector<uint32_t> words;
    // The pictures of two updates running, their frames, and the draw's counts
    // of the later, read when the GL has them
    std::vector<unsigned char> picture;
    std::vector<unsigned char> before;
    int picture_frame = 0;
    int before_frame = 0;
    DrawQueries queries;
    // The pixels the later's draw writes, whatever their colour, and its frame
    std::vector<unsigned char> written_picture;
    PixelSpread written;
    int written_frame = -1;
    // The last primitives a point counted, of which build and at which frame
    double emitted_a_point = -1;
    int emitted_build = 0;
    int emitted_frame = -1;
    bool counts_pending = false;
    int counted_frames = 0;
    bool any_primitive = false;
    FramesSeen seen;
    // The expressions inspects of the frames made again found making a value
    // non-finite, until the next findings take them
    Findings inspected;
    // The first finding of the build that names a frame (-1: none yet), and the
    // particle it names (NO_PARTICLE: none), where F goes
    int named_frame = -1;
    int named_particle = NO_PARTICLE;
    std::string named_place;
    // What was reported, a kind a build; and its errors and warnings with the build's own
    std::set<std::string> reported;
    int errors = 0;
    int warnings = 0;
};

// Going back in time: the past states kept within a budget, and the build of each frame
const int HISTORY_DEFAULT_MIB = 1024;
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
    // After a jump, the build whose draw shows the frame reached (0: the session's)
    int shown_build = 0;
    // Whether the set the frame shown's update read still holds the frame before it:
    // not after a jump that was a copy alone; and the build of the last update run,
    // for a session that keeps no frame's build (going back off)
    bool before_held = false;
    int last_made_by = 0;
};

// A good build's first frames' passes and a minimal set's run beside the last of
// them, weighed once a build as zuna-check weighs them
struct LiveCosts {
    // The build these frames are of, and its updates drawn by its own programs
    int build = 0;
    int updates = 0;
    SetTimings set, minimal;
    // The minimal set's programs (built once, with a geometry stage or without),
    // its queries and its last draw's counts
    SetPrograms programs;
    bool built = false;
    bool with_geometry = false;
    DrawQueries queries;
    DrawCounts minimal_draw;
    bool judged = false;
};

// A run of many updates with nothing drawn (--at, a jump, Page Down)
struct LiveRun {
    // The window whose messages are read between the run's updates
    HWND hwnd = NULL;
    std::string name;
    int total = 0;
    double started = 0;
    double next_title = 0;
    double next_line = 0;
    bool titled = false;
    // Ended by Esc or by the window's close, not by its last update
    bool ended = false;
    // Keys and clicks that came during a run, for the frame loop after it, in order
    std::vector<MSG> later;
};

struct LiveSession {
    // The set's folder as the user named it, for the findings' paths and the title
    std::string shown_dir;
    // The working directory, which is the set's folder, in full, and its last name
    std::string absolute_dir;
    std::string folder_name;
    // Where S writes its pictures: the folder zuna-live was started in
    std::string picture_dir;
    // The pictures S wrote of each frame, so that none is written over
    std::map<int, int> pictures_of_frame;

    // Builds made so far; the good one (its number 0 before the first), the one
    // before it and those whose frames the history holds
    int build_number = 0;
    LiveBuilds builds;
    // A good build's summary line, owed until its frames have run (frames < 0: none owed)
    int summary_frames = -1;

    // The frame the next update makes, counted as zuna counts: 1 from the seed
    int frame_index = 1;
    // Updates since the seed: the frame the picture shows
    int frames_run = 0;
    bool paused = false;
    // Steps asked for while paused and not yet run
    int steps_owed = 0;

    FrameTiming timing;
    LiveDiagnoses diagnoses;
    LiveCosts costs;

    // The past states and the builds that made them; the frame --at starts at (-1: none given)
    LiveHistory history;
    // Whether --history was given: a budget given that cannot fit is refused, the default made to fit
    bool history_given = false;
    int start_frame = -1;
    // The particle followed, a line a frame
    LiveTrace trace;
    // --inspect I: the particle whose update of frame --at K is inspected (NO_PARTICLE: none)
    int inspect_particle = NO_PARTICLE;
    // The run of updates going on, or the last
    LiveRun run;
};
