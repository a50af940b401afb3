// The keys zuna-live answers while its window has the keyboard focus: F5
// rebuilds; Space pauses and resumes the update; . or Right steps one frame
// while paused; R restarts from the seed; S writes the picture as a PNG; Esc
// quits. Each key and what it did is printed as it happens.
#pragma once

#include <string>

#include "platform/os.h"

// What the keys since the last drain asked for
struct KeyRequests {
    bool rebuild = false;
    bool restart = false;
    bool save_picture = false;
    bool escape = false;
};

// Where S writes its pictures: the folder zuna-live was started in
extern std::string picture_dir;
extern bool paused;
// Steps asked for while paused and not yet run
extern int steps_owed;

// Drains the queue as zuna's DrainMessageQueue does, acting on the keys pressed
// in hwnd while it has the focus (pause and step at once, the rest into
// *requests). False once the quit message has come.
bool DrainLiveMessages(HWND hwnd, KeyRequests* requests);

// The PNG path for the picture of a frame
std::string PicturePath(int frame);
