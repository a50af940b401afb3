#include "app/live/live_history.h"

#include <stdio.h>

#include <algorithm>

#include "app/frame_watchdog.h"
#include "app/live/live_memory.h"
#include "app/live/live_passes.h"
#include "app/live/live_run.h"
#include "app/live/live_session.h"
#include "app/live/live_trace.h"
#include "gl/companion_gl.h"
#include "gl/gl_work.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "particles/particle_states.h"

static_assert(STATE_BYTES == SET_STATE_BYTES, "a state is the three streams of one set");
// More error flags than a GL keeps: a loop that drains them ends
static const int MAX_ERROR_FLAGS = 8;

void HistoryOpen(LiveHistory* history, int budget_mib, const std::string& memory_reason)
{
    history->budget_mib = budget_mib;
    history->slots = budget_mib / STATE_MIB;
    if (budget_mib == 0 && !memory_reason.empty())
        history->off_reason = memory_reason;
    else if (budget_mib == 0)
        history->off_reason = "going back is off (--history 0)";
    else if (history->slots == 0)
        history->off_reason = "going back is off: --history " + std::to_string(budget_mib) +
                              " holds less than one state of " + std::to_string(STATE_MIB) + " MiB";
    else if (glCopyBufferSubData == NULL)
        history->off_reason = "going back is off: the GL offers no glCopyBufferSubData";
    if (!history->off_reason.empty())
        history->slots = 0;
}

int SpacedLimit(int slots)
{
    // 21 slots give 18 at spacing, 4 give 2, and 1 gives 1, so the seed has a place even in the
    // smallest budget.
    return slots - std::min(MADE_AGAIN_SLOTS, slots / 2);
}

KeptState NearestKept(const LiveHistory& history, int target)
{
    // Needs kept not to be empty. Its front is the seed, which thinning never drops as 0 is a
    // multiple of any interval, so there is a state for any target from 0 up. With 0, 4, 8 kept
    // and 5, 6 made again, target 7 gives 6.
    KeptState nearest = history.kept.front();
    for (const std::vector<KeptState>* states : {&history.kept, &history.made_again})
        for (const KeptState& state : *states)
            if (state.frame <= target && state.frame > nearest.frame)
                nearest = state;
    return nearest;
}

// Nothing is deleted here: the buffers wait in spare for the next state.
static void LetGo(LiveHistory* history, std::vector<KeptState>* states)
{
    for (const KeptState& state : *states)
        history->spare.push_back(state.buffer);
    states->clear();
}

// A buffer for a state: one let go, or a new one where memory has room for it;
// 0 with the reason in *short_of where it has none or the driver refused it
static GLuint StateBuffer(LiveHistory* history, std::string* short_of)
{
    GLuint buffer = 0;
    if (!history->spare.empty()) {
        buffer = history->spare.back();
        history->spare.pop_back();
        return buffer;
    }
    *short_of = NoRoomForState();
    if (!short_of->empty())
        return 0;
    // The errors left by others are no concern of the history's
    for (int i = 0; i < MAX_ERROR_FLAGS && glGetError() != GL_NO_ERROR; i++) {
    }
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    glBufferData(GL_COPY_WRITE_BUFFER, STATE_BYTES, NULL, GL_STREAM_COPY);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (glGetError() == GL_OUT_OF_MEMORY) {
        glDeleteBuffers(1, &buffer);
        *short_of = "the driver had no memory for another state";
        return 0;
    }
    return buffer;
}

// The spacing doubled, every other state kept at spacing let go; the seed's stays
static void DoubleSpacing(LiveHistory* history)
{
    history->interval *= 2;
    std::vector<KeptState> thinned;
    for (const KeptState& state : history->kept) {
        if (state.frame % history->interval == 0)
            thinned.push_back(state);
        else
            history->spare.push_back(state.buffer);
    }
    history->kept = thinned;
}

// The history gives way to memory, with a line: its budget made `slots` states,
// the frames a jump made let go first, then the spacing doubled until the states
// kept at spacing fit, so that they still reach back to the seed; every buffer
// past them deleted, and going back off at none
static void GiveWay(LiveHistory* history, int slots, const std::string& why)
{
    int before = history->slots;
    slots = std::max(0, std::min(slots, before - 1));
    history->slots = slots;
    while (!history->made_again.empty() && (int)(history->kept.size() + history->made_again.size()) > slots) {
        history->spare.push_back(history->made_again.front().buffer);
        history->made_again.erase(history->made_again.begin());
    }
    while (slots > 0 && (int)history->kept.size() > SpacedLimit(slots))
        DoubleSpacing(history);
    if (slots == 0) {
        LetGo(history, &history->kept);
        LetGo(history, &history->made_again);
        history->off_reason = "going back is off: the history gave way to memory (" + why + ")";
    }
    if (!history->spare.empty())
        glDeleteBuffers((GLsizei)history->spare.size(), history->spare.data());
    history->spare.clear();
    if (slots == 0)
        printf("history: %s, so the history gives way: going back is off from now on\n", why.c_str());
    else
        printf("history: %s, so the history gives way: %s (%d MiB) from now on, not %d; going back still reaches "
               "the seed, from states further apart\n",
               why.c_str(), CountOf(slots, "state", "states").c_str(), slots * STATE_MIB, before);
}

// The state just written, frame `frame`'s, kept
static void KeepState(LiveHistory* history, int frame)
{
    // Thinned before the new state takes a buffer, so no more buffers are made than the budget holds
    while ((int)history->kept.size() + 1 > SpacedLimit(history->slots)) {
        DoubleSpacing(history);
        if (frame % history->interval != 0)
            return;
    }
    // The budget is shared: a frame made again gives way to one kept at spacing
    if ((int)(history->kept.size() + history->made_again.size()) >= history->slots && !history->made_again.empty()) {
        history->spare.push_back(history->made_again.front().buffer);
        history->made_again.erase(history->made_again.begin());
    }
    std::string short_of;
    GLuint buffer = StateBuffer(history, &short_of);
    // No state takes the process past its limit: the budget is what is held
    if (buffer == 0) {
        GiveWay(history, (int)(history->kept.size() + history->made_again.size()), short_of);
        return;
    }
    // A frame's state is in the set it wrote, the seed's in set 0
    CopyStateOut(SetsOfFrame(frame).destination, buffer);
    history->kept.push_back({frame, buffer});
}

// Past builds no frame held needs any more are deleted
static void LetGoOfBuilds(const LiveHistory& history, LiveBuilds* builds)
{
    for (auto it = builds->past.begin(); it != builds->past.end();) {
        if (std::find(history.frame_builds.begin(), history.frame_builds.end(), it->first) ==
            history.frame_builds.end()) {
            DeleteBuild(&it->second);
            it = builds->past.erase(it);
        } else {
            ++it;
        }
    }
}

// Frames after `frame` forgotten, and their states
static void ForgetAfter(LiveHistory* history, LiveBuilds* builds, int frame)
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
    LetGoOfBuilds(*history, builds);
}

void HistoryFromSeed(LiveSession* session)
{
    LiveHistory* history = &session->history;
    history->shown_build = 0;
    history->before_held = false;
    if (history->slots == 0)
        return;
    ForgetAfter(history, &session->builds, 0);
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
    history->before_held = true;
    history->last_made_by = session->builds.good.number;
    if (history->slots == 0)
        return;
    int frame = session->frames_run;
    ForgetAfter(history, &session->builds, frame - 1);
    history->frame_builds.push_back(session->builds.good.number);
    if (frame % history->interval == 0)
        KeepState(history, frame);
}

void HistoryBuildReplaced(LiveSession* session, LiveBuild build)
{
    LiveHistory* history = &session->history;
    LiveBuilds* builds = &session->builds;
    // The new build draws from now on, the frame shown included
    history->shown_build = 0;
    int number = build.number;
    bool needed = number != 0 && std::find(history->frame_builds.begin(), history->frame_builds.end(), number) !=
                                     history->frame_builds.end();
    if (needed)
        builds->past[number] = std::move(build);
    else
        DeleteBuild(&build);
    // Beside the two the session holds, the good build and the one before
    while ((int)builds->past.size() > KEPT_BUILDS - 2) {
        DeleteBuild(&builds->past.begin()->second);
        builds->past.erase(builds->past.begin());
    }
}

// Whether a build is at hand: held, or 0 for the good one
static bool Held(const LiveSession& session, int build)
{
    return build == 0 || FindBuild(session.builds, build) != nullptr;
}

// A frame's build among those held; the good one for 0
static const LiveBuild& BuildOf(const LiveSession& session, int build)
{
    const LiveBuild* held = FindBuild(session.builds, build);
    return held != nullptr ? *held : session.builds.good;
}

// The build that drew a frame: its maker's; the seed is shown by the build that made frame 1
static int BuildShowing(const LiveHistory& history, int frame)
{
    // With no frame made yet there is no such build, and 0 means the session's draw.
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

// Frame `target` reached from the nearest state kept, as HistoryGoTo says, its line
// left out unless `say`
static bool MakeFrame(LiveSession* session, int target, const char* key, bool say)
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
    CopyStateIn(from.buffer, SetsOfFrame(start).destination);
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
    BeginRun(session, key, target - start, GlClockSeconds());
    int reached = start;
    for (int frame = start + 1; frame <= target; frame++, updates++) {
        int build = history->frame_builds[frame];
        RunUpdate(BuildOf(*session, build).programs, build, frame, frame, start);
        reached = frame;
        bool held = false;
        for (const KeptState& state : history->kept)
            held = held || state.frame == frame;
        std::string short_of;
        GLuint buffer = frame >= first_kept && frame < target && !held ? StateBuffer(history, &short_of) : 0;
        // Where memory has no room, the jump keeps no more on its way; the next state kept gives way
        if (buffer != 0) {
            CopyStateOut(SetsOfFrame(frame).destination, buffer);
            made_again.push_back({frame, buffer});
        }
        if (!RunGoesOn(session, updates + 1, frame, GlClockSeconds()))
            break;
    }
    history->made_again = made_again;
    session->frames_run = reached;
    session->frame_index = reached + 1;
    history->shown_build = BuildShowing(*history, reached);
    // A copy alone leaves the set the frame's update read as it was
    history->before_held = updates > 0;
    // Ended by Esc or the close: the frame reached is drawn until the quit, and
    // nothing is done on it as if it were the frame asked for
    if (reached != target)
        return say;
    if (!say)
        return true;
    if (target == 0)
        printf("%s: frame 0, the seed, paused\n", key);
    else
        printf("%s: frame %d made by build %d, paused; %d update%s from the state kept at frame %d\n", key, target,
               history->frame_builds[target], updates, updates == 1 ? "" : "s", start);
    return true;
}

bool HistoryGoTo(LiveSession* session, int target, const char* key)
{
    return MakeFrame(session, target, key, true);
}

int HistoryMakerOf(const LiveHistory& history, int frame)
{
    return frame < (int)history.frame_builds.size() ? history.frame_builds[frame] : history.last_made_by;
}

bool HistoryHoldFrameBefore(LiveSession* session, const char* key)
{
    LiveHistory* history = &session->history;
    int frame = session->frames_run;
    if (history->before_held)
        return true;
    if (history->slots == 0) {
        printf("%s: the state before frame %d is no longer held, and %s\n", key, frame, history->off_reason.c_str());
        return false;
    }
    // The frame before, then the frame shown's own update again, which makes it bit for bit
    int shown_build = history->shown_build;
    if (!MakeFrame(session, frame - 1, key, false))
        return false;
    int build = history->frame_builds[frame];
    RunUpdate(BuildOf(*session, build).programs, build, frame, frame, frame - 1);
    session->frames_run = frame;
    session->frame_index = frame + 1;
    history->shown_build = shown_build;
    history->before_held = true;
    return true;
}

int HistoryRunOn(LiveSession* session, int count, const char* name, UpdateLook look)
{
    BeginRun(session, name, count, GlClockSeconds());
    int done = 0;
    while (done < count) {
        int written_set = SetsOfFrame(session->frame_index).destination;
        RunUpdate(session->builds.good.programs, session->builds.good.number, session->frames_run + 1,
                  session->frame_index, GL_WORK_MADE_ON);
        session->frame_index = NextFrameIndex(session->frame_index);
        session->frames_run++;
        done++;
        HistoryFrameMade(session);
        PrintTrace(session->trace, session->frames_run, SetsOfFrame(session->frames_run).destination, false);
        if (look != NULL)
            look(session, written_set);
        if (!RunGoesOn(session, done, session->frames_run, GlClockSeconds()))
            break;
    }
    session->paused = true;
    session->steps_owed = 0;
    return done;
}

void HistoryWithinMemory(LiveSession* session)
{
    LiveHistory* history = &session->history;
    if (history->slots == 0)
        return;
    int let_go_mib = 0;
    std::string why = MemoryShort(&let_go_mib);
    if (why.empty())
        return;
    int held = (int)(history->kept.size() + history->made_again.size() + history->spare.size());
    GiveWay(history, held - (let_go_mib + STATE_MIB - 1) / STATE_MIB, why);
}

LiveBuild* HistoryShownBuild(LiveSession* session)
{
    LiveBuild* shown = FindBuild(&session->builds, session->history.shown_build);
    return shown != nullptr ? shown : &session->builds.good;
}

void HistoryClose(LiveHistory* history)
{
    LetGo(history, &history->kept);
    LetGo(history, &history->made_again);
    if (!history->spare.empty())
        glDeleteBuffers((GLsizei)history->spare.size(), history->spare.data());
    history->spare.clear();
}
