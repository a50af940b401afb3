#include "app/live/live_keys.h"

#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "sets/utf8_path.h"

// lParam bit 30: the key was already down, so this is the keyboard's repeat
static const LPARAM KEY_WAS_DOWN = (LPARAM)1 << 30;

static const char* KeyName(WPARAM key)
{
    switch (key) {
    case VK_F5:
        return "F5";
    case VK_SPACE:
        return "Space";
    case VK_OEM_PERIOD:
        return ".";
    case VK_RIGHT:
        return "Right";
    case 'R':
        return "R";
    case 'S':
        return "S";
    case 'T':
        return "T";
    case 'I':
        return "I";
    case 'F':
        return "F";
    case VK_ESCAPE:
        return "Esc";
    case VK_LEFT:
        return "Left";
    case VK_OEM_COMMA:
        return ",";
    case VK_PRIOR:
        return "Page Up";
    case VK_NEXT:
        return "Page Down";
    case VK_HOME:
        return "Home";
    }
    return NULL;
}

std::string TakePicturePath(LiveSession* session, int frame)
{
    // Joined as text, so the folder keeps its narrow form
    const char separator = (char)std::filesystem::path::preferred_separator;
    for (;;) {
        int taken = ++session->pictures_of_frame[frame];
        // "-2" for the second picture of a frame; GCC 12 warns falsely on "-" + std::string
        char copy[16] = "";
        if (taken > 1)
            snprintf(copy, sizeof(copy), "-%d", taken);
        std::string path = session->picture_dir + separator + "zuna-live-frame-" + std::to_string(frame) + copy + ".png";
        // A name an earlier session (or anything else) holds is passed over, a link too
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(Utf8Path(path), error)))
            return path;
    }
}

// False for a key of ours that came without the focus: it is not passed on either
static bool OnKey(HWND hwnd, WPARAM key, bool repeated, LiveSession* session, KeyRequests* requests)
{
    const char* name = KeyName(key);
    if (name == NULL)
        return true;
    // NOTE: a key sent to the window while another has the focus (as a second
    // program or a test can) would also reach it; with saving as the trigger,
    // F5 here must never answer an editor's own F5
    if (GetFocus() != hwnd) {
        printf("%s: ignored, the window does not have the keyboard focus\n", name);
        return false;
    }
    // Held down, only the step and the rebuild repeat
    bool repeats = key == VK_F5 || key == VK_OEM_PERIOD || key == VK_RIGHT || key == VK_LEFT || key == VK_OEM_COMMA ||
                   key == VK_PRIOR || key == VK_NEXT;
    if (repeated && !repeats)
        return true;
    if (key == VK_F5) {
        // Its line comes with the build it makes
        requests->rebuild = true;
    } else if (key == VK_SPACE) {
        session->paused = !session->paused;
        session->steps_owed = 0;
        if (session->paused)
            printf("Space: paused at frame %d; the draw goes on, . or Right steps\n", session->frames_run);
        else
            printf("Space: running on from frame %d\n", session->frames_run);
    } else if (key == VK_OEM_PERIOD || key == VK_RIGHT) {
        if (session->paused)
            session->steps_owed++;
        else
            printf("%s: steps only while paused (Space pauses)\n", name);
    } else if (key == 'R') {
        requests->restart = true;
    } else if (key == 'S') {
        requests->save_picture = true;
    } else if (key == 'T') {
        if (session->trace.particle == NO_PARTICLE) {
            printf("T: no particle is traced (--trace I traces one)\n");
        } else {
            printf("T: particle %d no longer traced\n", session->trace.particle);
            session->trace.particle = NO_PARTICLE;
        }
    } else if (key == 'I') {
        if (session->trace.particle == NO_PARTICLE)
            printf("I: no particle is traced (--trace I or a click traces one)\n");
        else if (!session->paused)
            printf("I: inspects only while paused (Space pauses)\n");
        else
            requests->inspect = true;
    } else if (key == 'F') {
        const LiveDiagnoses& diagnoses = session->diagnoses;
        if (diagnoses.named_frame < 0) {
            printf("F: no finding of the build drawn names a frame yet\n");
        } else {
            std::string traced;
            if (diagnoses.named_particle != NO_PARTICLE) {
                session->trace.particle = diagnoses.named_particle;
                traced = "; particle " + std::to_string(diagnoses.named_particle) + " traced";
            }
            printf("F: frame %d, the first a finding named (%s)%s\n", diagnoses.named_frame,
                   diagnoses.named_place.c_str(), traced.c_str());
            requests->go_to = diagnoses.named_frame;
            requests->go_key = name;
            requests->run_on = 0;
            requests->time_key = name;
        }
    } else if (key == VK_ESCAPE) {
        requests->escape = true;
    } else if (key == VK_LEFT || key == VK_OEM_COMMA || key == VK_PRIOR || key == VK_HOME) {
        // Several presses between two frames add up, from the frame the first left
        int from = requests->go_to != NO_JUMP ? requests->go_to : session->frames_run;
        int to = key == VK_HOME ? 0 : std::max(0, from - (key == VK_PRIOR ? PAGE_FRAMES : 1));
        // Held where it stops (the seed), a repeat changes nothing, so says nothing
        if (repeated && requests->go_to == NO_JUMP && session->paused && to == session->frames_run)
            return true;
        requests->go_to = to;
        requests->go_key = name;
        requests->time_key = name;
    } else if (key == VK_NEXT) {
        requests->run_on += PAGE_FRAMES;
        requests->time_key = name;
    }
    return true;
}

// A key that goes back, after a Page Down in the same drain, would undo it unseen
static bool GoesBackAfterRunOn(const MSG& msg, HWND hwnd, const KeyRequests& requests)
{
    return msg.message == WM_KEYDOWN && msg.hwnd == hwnd && requests.run_on > 0 &&
           (msg.wParam == VK_LEFT || msg.wParam == VK_OEM_COMMA || msg.wParam == VK_PRIOR || msg.wParam == VK_HOME);
}

// One message of the queue's; true when it was a press of ours (a key or a click)
static bool TakeMessage(HWND hwnd, const MSG& msg, LiveSession* session, KeyRequests* requests)
{
    bool ours = false;
    if (msg.message == WM_LBUTTONDOWN && msg.hwnd == hwnd) {
        requests->pick = true;
        requests->pick_x = (int)(short)(msg.lParam & 0xFFFF);
        requests->pick_y = (int)(short)((msg.lParam >> 16) & 0xFFFF);
        ours = true;
    }
    if (msg.message == WM_KEYDOWN && msg.hwnd == hwnd) {
        ours = KeyName(msg.wParam) != NULL;
        if (!OnKey(hwnd, msg.wParam, (msg.lParam & KEY_WAS_DOWN) != 0, session, requests))
            return ours;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return ours;
}

bool DrainLiveMessages(HWND hwnd, LiveSession* session, KeyRequests* requests)
{
    std::vector<MSG>* later = &session->run.later;
    while (!later->empty()) {
        MSG kept = later->front();
        later->erase(later->begin());
        // Esc goes on to the quit it posts
        if (TakeMessage(hwnd, kept, session, requests) && !requests->escape)
            return true;
    }
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        // Whatever waits behind the quit message stays in the queue
        if (msg.message == WM_QUIT)
            return false;
        if (GoesBackAfterRunOn(msg, hwnd, *requests)) {
            later->push_back(msg);
            return true;
        }
        TakeMessage(hwnd, msg, session, requests);
    }
    return true;
}
