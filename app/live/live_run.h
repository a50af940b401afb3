// A run of many updates with nothing drawn between them (--at K, a jump, Page
// Down): its progress in the title and, past a second, on a line; the window's
// messages read after each update, so that Esc or closing the window ends it
// within an update's time; and the keys and clicks that come meanwhile kept for
// after it, in order.
#pragma once

#include "app/live/live_session.h"

// A run past this many seconds says how far it is on a line, then again every RUN_LINE_EVERY_SECONDS
const double RUN_LINE_AFTER_SECONDS = 1.0;
const double RUN_LINE_EVERY_SECONDS = 10.0;

// A run of `total` updates starts at `now` (GlClockSeconds), named as its lines
// name it ("Page Down", "--at 5000")
void BeginRun(LiveSession* session, const char* name, int total, double now);
// After each of the run's updates, `done` of its total, at frame `frame`, at `now`: the
// title and the line when due, and the messages come since. False once Esc (with
// the window's focus) or the window's close has ended the run, with a line
// saying so; the quit is left for the frame loop.
bool RunGoesOn(LiveSession* session, int done, int frame, double now);
// The run's title is shown: the frame loop's own is owed at once
bool TakeRunTitled(LiveSession* session);
