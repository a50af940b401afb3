// The keys zuna-live answers while its window has the keyboard focus: F5
// rebuilds; Space pauses and resumes the update; . or Right steps one frame
// while paused; R restarts from the seed; S writes the picture as a PNG; Esc
// quits; Left or , goes one frame back, Page Up and Page Down 60 frames back
// and on, Home to the seed, each pausing; F goes to the first frame a finding of
// the build drawn names, tracing the particle it names. Each key and what it did
// is printed as it happens. A click picks the particle drawn nearest it, T ends
// its trace, I (paused) steps into its update of the frame shown.
#pragma once

#include <string>

#include "app/live/live_session.h"
#include "platform/os.h"

const int NO_JUMP = -1;
// Frames Page Up and Page Down move
const int PAGE_FRAMES = 60;
// The one key that runs on
inline constexpr char RUN_ON_KEY[] = "Page Down";

// What the keys since the last drain asked for
struct KeyRequests {
    bool rebuild = false;
    bool restart = false;
    bool save_picture = false;
    bool escape = false;
    // I: the traced particle's update of the frame shown inspected
    bool inspect = false;
    // A jump in time: the frame asked for (NO_JUMP: none) and its key, then frames
    // to run on from there; time_key is the last time key
    int go_to = NO_JUMP;
    const char* go_key = NULL;
    int run_on = 0;
    const char* time_key = NULL;
    // A click: the particle drawn nearest the point is picked
    bool pick = false;
    int pick_x = 0;
    int pick_y = 0;
};

// Drains the queue as zuna's DrainMessageQueue does, acting on the keys pressed
// in hwnd while it has the focus (pause and step at once, into the session; the
// rest into *requests). The keys and clicks a run kept come first, one a drain,
// so that each is acted on in its order. A key that goes back after a Page Down
// waits for the next drain. False once the quit message has come.
bool DrainLiveMessages(HWND hwnd, LiveSession* session, KeyRequests* requests);

// The PNG path for the next picture of a frame, in the session's picture folder:
// zuna-live-frame-K.png, then zuna-live-frame-K-2.png, ... past every name a file
// holds already, so that no picture (this session's or an earlier's) is written
// over; the name is taken
std::string TakePicturePath(LiveSession* session, int frame);
