// The keys zuna-live answers while its window has the keyboard focus: F5
// rebuilds; Space pauses and resumes the update; . or Right steps one frame
// while paused; R restarts from the seed; S writes the picture as a PNG; Esc
// quits. Each key and what it did is printed as it happens.
#pragma once

#include <string>

#include "app/live/live_session.h"
#include "platform/os.h"

// What the keys since the last drain asked for
struct KeyRequests {
    bool rebuild = false;
    bool restart = false;
    bool save_picture = false;
    bool escape = false;
};

// Drains the queue as zuna's DrainMessageQueue does, acting on the keys pressed
// in hwnd while it has the focus (pause and step at once, into the session; the
// rest into *requests). False once the quit message has come.
bool DrainLiveMessages(HWND hwnd, LiveSession* session, KeyRequests* requests);

// The PNG path for the next picture of a frame, in the session's picture folder:
// zuna-live-frame-K.png, then zuna-live-frame-K-2.png, ... so that no picture of
// this session is written over; the name is taken
std::string TakePicturePath(LiveSession* session, int frame);
