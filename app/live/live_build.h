// Builds of the set while it runs: each build's findings in the compilers' form
// and its summary line, the programs of the last good build kept when a new one
// cannot run.
#pragma once

#include <string>

#include "app/live/live_session.h"
#include "sets/findings.h"

// Reads the four files once and builds both programs from them as zuna does, its
// lines not printed, then prints the findings. A build whose programs cannot run
// (they do not link, or the update does not capture the three vec4 streams) is
// deleted and the session's programs stay; its summary line is printed at once.
// A good one replaces them, and its summary waits for SummaryFrameDone; but a
// build made on a save (saved) in which a file of the good build is gone or
// empty is kept from replacing it too, since an editor may be half way through.
void BuildKeepingLastGood(LiveSession* session, bool saved = false);

// After each frame: once a good build has run its first frames, its summary
// line with what its frames found, the primitives drawn and the passes' times
void SummaryFrameDone(LiveSession* session, unsigned primitives_drawn, bool primitives_counted,
                      const std::string& pass_times);
// Whether the frame about to run should count the draw's primitives for a summary
bool SummaryWanted(const LiveSession& session);
// "build 3: ok", or "build 3: drawn with 1 error, 2 warnings" where the good
// build's compile or its frames found something
std::string GoodBuildHead(const LiveSession& session);
// After each frame drawn: a frame whose pass ran past limit_seconds throws the
// good build away as too slow, with its time and pass, the build before it drawn
// again. The first frame is judged as any: the build ran the programs once
void JudgeFrameTime(LiveSession* session, double limit_seconds);
// Every build held deleted, those the history kept with them
void DeleteLiveBuilds(LiveSession* session);
