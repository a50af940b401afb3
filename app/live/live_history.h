// Going back in time: past states of the particles kept on the GPU within a
// budget, and any frame since the seed made again exactly from the nearest one
// before it, each frame with the update of the build that made it.
#pragma once

#include "app/live/live_builds.h"
#include "app/live/live_session.h"

// Of `slots` states, those kept at spacing: all but MADE_AGAIN_SLOTS (half of a
// small budget), which stay for the frames a jump makes on its way
int SpacedLimit(int slots);
// The state kept nearest at or before frame `target`, at spacing or made again
KeptState NearestKept(const LiveHistory& history, int target);
// The budget taken: states it holds, or why going back is off (memory_reason, when
// given, for a budget made 0 to fit memory)
void HistoryOpen(LiveHistory* history, int budget_mib, const std::string& memory_reason = "");
// The seed is frame 0 again (at start and after R): all else is forgotten
void HistoryFromSeed(LiveSession* session);
// After each update the session ran: its frame is recorded, and kept when due;
// frames after it that a jump had left are forgotten
void HistoryFrameMade(LiveSession* session);
// A build given way by the session's two: kept while frames of theirs are held
// and it is one of the last KEPT_BUILDS, else deleted
void HistoryBuildReplaced(LiveSession* session, LiveBuild build);
// Frame `target` (0 the seed) reached, paused, from the nearest state kept at or
// before it, with a line naming `key`, the frame and the build that made it.
// False, with a line, when going back is off or the frame is past the newest.
// A run: Esc or the window's close ends it at the frame it reached.
bool HistoryGoTo(LiveSession* session, int target, const char* key);
// Memory short, the process near its limit: the history gives way, with a line,
// its budget made smaller and states let go, so that the set's work goes on
void HistoryWithinMemory(LiveSession* session);
// What a run does with each update it made, given the set the update wrote
typedef void (*UpdateLook)(LiveSession* session, int written_set);
// `count` updates of the session's build without drawing (Page Down, --at), each
// recorded and given to `look` when given, a run named `name`; the updates run,
// fewer when Esc or the window's close ended the run
int HistoryRunOn(LiveSession* session, int count, const char* name = "Page Down", UpdateLook look = NULL);
// The build whose draw shows the session's frame now: the good one, or after a
// jump the one that made the frame reached; its place program puts the cross and the pick
LiveBuild* HistoryShownBuild(LiveSession* session);
// The newest frame held
int HistoryNewest(const LiveHistory& history);
// The build whose update made frame `frame` (1 or more)
int HistoryMakerOf(const LiveHistory& history, int frame);
// The frame shown's update about to be run again: the frame before it made again
// into the set that update read, and the frame shown after it, unless that set
// holds it still. False, with a line naming `key`, when it cannot be made.
bool HistoryHoldFrameBefore(LiveSession* session, const char* key);
// The states it holds deleted (the builds are the session's)
void HistoryClose(LiveHistory* history);
