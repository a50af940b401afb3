#include "app/live/live_history.h"

#include <stdio.h>

#include <algorithm>

#include "app/frame_watchdog.h"
#include "app/live/live_frame.h"
#include "app/live/live_session.h"
#include "gl/companion_gl.h"
#include "gl/gl_work.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"

static const GLsizeiptr STREAM_BYTES = (GLsizeiptr)PARTICLE_COUNT * 16;
static_assert(STATE_BYTES == STREAM_BYTES * STREAM_COUNT, "a state is the three streams of one set");

void HistoryOpen(LiveHistory* history, int budget_mib)
{
    history->budget_mib = budget_mib;
    history->slots = budget_mib / STATE_MIB;
    if (budget_mib == 0)
        history->off_reason = "going back is off (--history 0)";
    else if (history->slots == 0)
        history->off_reason = "going back is off: --history " + std::to_string(budget_mib) +
                              " holds less than one state of " + std::to_string(STATE_MIB) + " MiB";
    else if (glCopyBufferSubData == NULL)
        history->off_reason = "going back is off: the GL offers no glCopyBufferSubData";
    if (!history->off_reason.empty())
        history->slots = 0;
}

// The three streams of one set into a kept state's buffer, or back
static void CopyState(int set, GLuint kept, bool keep)
{
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        GLuint buffer = particle_buffers[set][stream];
        glBindBuffer(GL_COPY_READ_BUFFER, keep ? buffer : kept);
        glBindBuffer(GL_COPY_WRITE_BUFFER, keep ? kept : buffer);
        glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, keep ? 0 : stream * STREAM_BYTES,
                            keep ? stream * STREAM_BYTES : 0, STREAM_BYTES);
    }
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

int SpacedLimit(int slots)
{
    return slots - std::min(MADE_AGAIN_SLOTS, slots / 2);
}

KeptState NearestKept(const LiveHistory& history, int target)
{
    KeptState nearest = history.kept.front();
    for (const std::vector<KeptState>* states : {&history.kept, &history.made_again})
        for (const KeptState& state : *states)
            if (state.frame <= target && state.frame > nearest.frame)
                nearest = state;
    return nearest;
}

// A buffer for a state: one let go, or a new one
static GLuint StateBuffer(LiveHistory* history)
{
    GLuint buffer = 0;
    if (!history->spare.empty()) {
        buffer = history->spare.back();
        history->spare.pop_back();
    } else {
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
        glBufferData(GL_COPY_WRITE_BUFFER, STATE_BYTES, NULL, GL_STREAM_COPY);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
    return buffer;
}

static void LetGo(LiveHistory* history, std::vector<KeptState>* states)
{
    for (const KeptState& state : *states)
        history->spare.push_back(state.buffer);
    states->clear();
}

// The state just written, frame `frame`'s, kept
static void KeepState(LiveHistory* history, int frame)
{
    // Thinned before the new state takes a buffer, so no more buffers are made than the budget holds
    while ((int)history->kept.size() + 1 > SpacedLimit(history->slots)) {
        history->interval *= 2;
        std::vector<KeptState> thinned;
        for (const KeptState& state : history->kept) {
            if (state.frame % history->interval == 0)
                thinned.push_back(state);
            else
                history->spare.push_back(state.buffer);
        }
        history->kept = thinned;
        if (frame % history->interval != 0)
            return;
    }
    // The budget is shared: a frame made again gives way to one kept at spacing
    if ((int)(history->kept.size() + history->made_again.size()) >= history->slots && !history->made_again.empty()) {
        history->spare.push_back(history->made_again.front().buffer);
        history->made_again.erase(history->made_again.begin());
    }
    GLuint buffer = StateBuffer(history);
    // A frame's state is in the set it wrote: frame f's in set f mod 2, the seed's in set 0
    CopyState(frame % 2, buffer, true);
    history->kept.push_back({frame, buffer});
}

// Programs no frame held needs any more are deleted
static void LetGoOfPrograms(LiveHistory* history)
{
    for (auto it = history->past_programs.begin(); it != history->past_programs.end();) {
        if (std::find(history->frame_builds.begin(), history->frame_builds.end(), it->first) ==
            history->frame_builds.end()) {
            DeleteSetPrograms(it->second);
            it = history->past_programs.erase(it);
        } else {
            ++it;
        }
    }
}

// Frames after `frame` forgotten, and their states
static void ForgetAfter(LiveHistory* history, int frame)
{
    if ((int)history->frame_builds.size() <= frame + 1)
        return;
    history->frame_builds.resize(frame + 1);
    while (!history->kept.empty() && history->kept.back().frame > frame) {
        history->spare.push_back(history->kept.back().buffer);
        history->kept.pop_back();
    }
    while (!history->made_again.empty() && history->made_again.back().frame > frame) {
        history->spare.push_back(history->made_again.back().buffer);
        history->made_again.pop_back();
    }
    LetGoOfPrograms(history);
}

void HistoryFromSeed(LiveSession* session)
{
    LiveHistory* history = &session->history;
    history->shown_build = 0;
    if (history->slots == 0)
        return;
    ForgetAfter(history, 0);
    LetGo(history, &history->kept);
    LetGo(history, &history->made_again);
    history->interval = 1;
    history->frame_builds.assign(1, 0);
    KeepState(history, 0);
}

void HistoryFrameMade(LiveSession* session)
{
    LiveHistory* history = &session->history;
    history->shown_build = 0;
    if (history->slots == 0)
        return;
    int frame = session->frames_run;
    ForgetAfter(history, frame - 1);
    history->frame_builds.push_back(session->good_build);
    if (frame % history->interval == 0)
        KeepState(history, frame);
}

void HistoryProgramsReplaced(LiveSession* session, int build, const SetPrograms& programs)
{
    LiveHistory* history = &session->history;
    // The new build draws from now on, the frame shown included
    history->shown_build = 0;
    bool needed = build != 0 && std::find(history->frame_builds.begin(), history->frame_builds.end(), build) !=
                                    history->frame_builds.end();
    if (needed)
        history->past_programs[build] = programs;
    else
        DeleteSetPrograms(programs);
    // Beside the two the session holds, the good build and the one before
    while ((int)history->past_programs.size() > KEPT_BUILDS - 2) {
        DeleteSetPrograms(history->past_programs.begin()->second);
        history->past_programs.erase(history->past_programs.begin());
    }
}

// Whether a build's programs are at hand: the session's, or kept
static bool Held(const LiveSession& session, int build)
{
    return build == 0 || build == session.good_build || build == session.previous_build ||
           session.history.past_programs.count(build) != 0;
}

static const SetPrograms& ProgramsOf(const LiveSession& session, int build)
{
    if (build != 0 && build == session.previous_build && build != session.good_build)
        return session.previous_programs;
    auto past = session.history.past_programs.find(build);
    return past != session.history.past_programs.end() ? past->second : session.programs;
}

// The build that drew a frame: its maker's; the seed is shown by the build that made frame 1
static int BuildShowing(const LiveHistory& history, int frame)
{
    if (frame == 0)
        return history.frame_builds.size() > 1 ? history.frame_builds[1] : 0;
    return history.frame_builds[frame];
}

int HistoryNewest(const LiveHistory& history)
{
    return history.frame_builds.empty() ? 0 : (int)history.frame_builds.size() - 1;
}

// Frame `frame`'s update with nothing drawn, by `build`, made again from the state
// kept at `again_from` or made on (GL_WORK_MADE_ON); `frame_index` gives its sets
static void RunUpdate(const SetPrograms& programs, int build, int frame, int frame_index, int again_from)
{
    SayGlFrame(frame, GL_WORK_UPDATE_PASS, build, again_from);
    WatchdogDoing(UpdateDoing());
    RunSimulationPass(programs.update, SetsOfFrame(frame_index));
    WatchdogDoing(NULL);
}

bool HistoryGoTo(LiveSession* session, int target, const char* key)
{
    LiveHistory* history = &session->history;
    if (history->slots == 0) {
        printf("%s: %s\n", key, history->off_reason.c_str());
        return false;
    }
    target = std::max(0, target);
    if (target > HistoryNewest(*history)) {
        printf("%s: frame %d is past the newest frame made, %d\n", key, target, HistoryNewest(*history));
        return false;
    }
    session->paused = true;
    session->steps_owed = 0;
    KeptState from = NearestKept(*history, target);
    int updates = 0;
    int start = from.frame;
    for (int frame = target; frame >= start; frame--) {
        int build = frame > start || frame == target ? BuildShowing(*history, frame) : 0;
        if (!Held(*session, build)) {
            printf("%s: frame %d cannot be made again: build %d's programs are no longer kept (the last %d builds' "
                   "are)\n",
                   key, target, build, KEPT_BUILDS);
            return false;
        }
    }
    CopyState(start % 2, from.buffer, false);
    // The frames made on the way replace the last jump's: as many as the budget's
    // rest holds, the nearest before the frame reached first
    std::vector<KeptState> made_again;
    for (const KeptState& state : history->made_again)
        if (state.frame < start)
            made_again.push_back(state);
        else
            history->spare.push_back(state.buffer);
    history->made_again.clear();
    int room = history->slots - (int)history->kept.size();
    while ((int)made_again.size() > std::max(0, room - (target - 1 - start))) {
        history->spare.push_back(made_again.front().buffer);
        made_again.erase(made_again.begin());
    }
    int first_kept = std::max(start + 1, target - (room - (int)made_again.size()));
    for (int frame = start + 1; frame <= target; frame++, updates++) {
        int build = history->frame_builds[frame];
        RunUpdate(ProgramsOf(*session, build), build, frame, frame, start);
        bool held = false;
        for (const KeptState& state : history->kept)
            held = held || state.frame == frame;
        if (frame >= first_kept && frame < target && !held) {
            GLuint buffer = StateBuffer(history);
            CopyState(frame % 2, buffer, true);
            made_again.push_back({frame, buffer});
        }
    }
    history->made_again = made_again;
    session->frames_run = target;
    session->frame_index = target + 1;
    history->shown_build = BuildShowing(*history, target);
    if (target == 0)
        printf("%s: frame 0, the seed, paused\n", key);
    else
        printf("%s: frame %d made by build %d, paused; %d update%s from the state kept at frame %d\n", key, target,
               history->frame_builds[target], updates, updates == 1 ? "" : "s", start);
    return true;
}

void HistoryRunOn(LiveSession* session, int count)
{
    for (int i = 0; i < count; i++) {
        RunUpdate(session->programs, session->good_build, session->frames_run + 1, session->frame_index,
                  GL_WORK_MADE_ON);
        session->frame_index = NextFrameIndex(session->frame_index);
        session->frames_run++;
        HistoryFrameMade(session);
        PrintTrace(session->trace, session->frames_run, session->frames_run % 2, false);
    }
    session->paused = true;
    session->steps_owed = 0;
}

GLuint HistoryDrawProgram(const LiveSession& session)
{
    int build = session.history.shown_build;
    return build == 0 ? session.programs.draw : ProgramsOf(session, build).draw;
}

void HistoryClose(LiveHistory* history)
{
    LetGo(history, &history->kept);
    LetGo(history, &history->made_again);
    if (!history->spare.empty())
        glDeleteBuffers((GLsizei)history->spare.size(), history->spare.data());
    history->spare.clear();
    for (auto& past : history->past_programs)
        DeleteSetPrograms(past.second);
    history->past_programs.clear();
}
