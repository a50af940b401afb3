#include "app/live/live_run.h"

#include <stdio.h>

#include "sets/findings.h"

// How often the title follows a run
static const double TITLE_EVERY_SECONDS = 0.5;
// lParam bit 30: the key was already down, so this is the keyboard's repeat
static const LPARAM KEY_WAS_DOWN = (LPARAM)1 << 30;

void BeginRun(LiveSession* session, const char* name, int total, double now)
{
    LiveRun* run = &session->run;
    run->name = name;
    run->total = total;
    run->started = now;
    run->next_title = run->started + TITLE_EVERY_SECONDS;
    run->next_line = run->started + RUN_LINE_AFTER_SECONDS;
    run->ended = false;
}

// The input the frame loop acts on; the system keys (Alt+F4) go on at once
static bool IsInput(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR || message == WM_LBUTTONDOWN;
}

// "1,234 of 5,940 updates, at frame 2,468"
static std::string Progress(const LiveRun& run, int done, int frame)
{
    return Grouped(done) + " of " + CountOf(run.total, "update", "updates") + ", at frame " + Grouped(frame);
}

// The messages come since the last update: false once the run is to end
static bool ReadMessages(LiveRun* run)
{
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Left for the frame loop, which ends on it
            PostQuitMessage((int)msg.wParam);
            return false;
        }
        if (msg.hwnd == run->hwnd && IsInput(msg.message)) {
            bool escape = msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE && GetFocus() == run->hwnd;
            // A held key's repeats during a run are no presses; each press is kept
            bool repeat = msg.message == WM_KEYDOWN && (msg.lParam & KEY_WAS_DOWN) != 0;
            if (!repeat || escape)
                run->later.push_back(msg);
            if (escape)
                return false;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

bool RunGoesOn(LiveSession* session, int done, int frame, double now)
{
    LiveRun* run = &session->run;
    // No window yet, no one to follow the run
    if (run->hwnd == NULL)
        return true;
    if (!ReadMessages(run)) {
        run->ended = true;
        bool escape = !run->later.empty() && run->later.back().message == WM_KEYDOWN &&
                      run->later.back().wParam == VK_ESCAPE;
        // The session ends: of the keys kept, only the Esc that quits is left
        if (escape)
            run->later.erase(run->later.begin(), run->later.end() - 1);
        else
            run->later.clear();
        printf("%s: ended by %s after %s\n", run->name.c_str(), escape ? "Esc" : "the window's close",
               Progress(*run, done, frame).c_str());
        return false;
    }
    if (now >= run->next_title) {
        std::string title = "zuna-live: " + session->folder_name + " - " + run->name + ": " +
                            Progress(*run, done, frame) + " - Esc quits";
        SetWindowTextA(run->hwnd, title.c_str());
        run->titled = true;
        run->next_title = now + TITLE_EVERY_SECONDS;
    }
    if (now >= run->next_line && done < run->total) {
        printf("%s: %s; Esc quits\n", run->name.c_str(), Progress(*run, done, frame).c_str());
        run->next_line = now + RUN_LINE_EVERY_SECONDS;
    }
    return true;
}

bool TakeRunTitled(LiveSession* session)
{
    bool titled = session->run.titled;
    session->run.titled = false;
    return titled;
}
