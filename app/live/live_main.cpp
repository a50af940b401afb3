// zuna-live: zuna's window, particles and frames over the shader set in DIR,
// rebuilt whenever its files are saved, the last good programs kept through a
// bad build, findings in the compilers' form, pause, step, restart, pictures
// and the passes' times in the title.
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/frame_watchdog.h"
#include "app/live/live_build.h"
#include "app/live/live_files.h"
#include "app/live/live_frame.h"
#include "app/live/live_keys.h"
#include "app/live/live_session.h"
#include "app/png_file.h"
#include "app/run_supervision.h"
#include "app/start_up.h"
#include "gl/companion_gl.h"
#include "gl/gl_window.h"
#include "particles/particle_passes.h"

static const char USAGE[] = "usage: zuna-live [DIR]";
// A frame past this is reported: longer than the first frame of a build takes on
// a busy machine under Wine, where Mesa compiles the programs at their first draw
static const double WATCHDOG_SECONDS = 10.0;
// The tests set a shorter limit, so a slow frame need not last long to be seen
static const char WATCHDOG_VARIABLE[] = "ZUNA_LIVE_WATCHDOG_SECONDS";
static const double TITLE_EVERY_SECONDS = 0.5;

static double watchdog_seconds = WATCHDOG_SECONDS;
// What the watchdog reports, written by the drawing thread
static std::atomic<int> watched_frame(0);
static std::atomic<int> watched_build(0);
// Whether the work watched is a build, which has no frame
static std::atomic<bool> watched_is_build(false);

// NOTE: the working directory as the C library gives it, in the same narrow form
// as the arguments and the names fopen takes; on Windows std::filesystem's
// narrow strings come out as UTF-8 instead, and a folder named outside ASCII
// would then not be found again
static std::string WorkingDirectory()
{
    DWORD size = GetCurrentDirectoryA(0, NULL);
    std::string path(size, 0);
    DWORD length = size != 0 ? GetCurrentDirectoryA(size, path.data()) : 0;
    if (length == 0 || length >= size)
        return ".";
    path.resize(length);
    return path;
}

// DIR (the working directory when none is given) made the working directory; else why not
static std::string TakeArguments(int argc, char** argv, LiveSession* session)
{
    if (argc > 2)
        return "one DIR only, and '" + std::string(argv[2]) + "' is a second";
    std::string dir = argc == 2 ? argv[1] : ".";
    if (dir.size() > 1 && dir[0] == '-')
        return "unknown option " + dir;
    std::error_code error;
    session->picture_dir = WorkingDirectory();
    std::filesystem::file_status status = std::filesystem::status(dir, error);
    if (!std::filesystem::exists(status))
        return "DIR does not exist: " + dir;
    if (!std::filesystem::is_directory(status))
        return "DIR is not a directory: " + dir;
    std::filesystem::current_path(dir, error);
    if (error)
        return "DIR cannot be made the working directory: " + dir + " (" + error.message() + ")";
    session->shown_dir = dir;
    session->absolute_dir = WorkingDirectory();
    const std::string& absolute_dir = session->absolute_dir;
    size_t last_separator = absolute_dir.find_last_of("/\\");
    session->folder_name =
        last_separator == std::string::npos ? absolute_dir : absolute_dir.substr(last_separator + 1);
    return "";
}

static void OnOverrun(const char* doing, double seconds)
{
    if (watched_is_build.load()) {
        char compiling[256];
        DescribeGlWorkNow(compiling, sizeof(compiling));
        fprintf(stderr,
                "zuna-live: build %d has been in %s for %.1f s, %s, past the limit of %.1f s: the driver cannot build "
                "the set in that time (a very long chain of statements, or a macro that grows without end)\n",
                watched_build.load(), doing, seconds, compiling, watchdog_seconds);
        fprintf(stderr, "zuna-live: a build that does not end cannot be taken back from the driver, so zuna-live "
                        "ends with status 1; fix the set and start it again\n");
        _Exit(FAILURE_STATUS);
    }
    fprintf(stderr,
            "zuna-live: frame %d of build %d has been in %s for %.1f s, past the limit of %.1f s: look for a loop "
            "that never ends or runs too long there\n",
            watched_frame.load(), watched_build.load(), doing, seconds, watchdog_seconds);
    fprintf(stderr, "zuna-live: a frame that does not end cannot be taken back from the driver, so zuna-live ends "
                    "with status 1; fix the set and start it again\n");
    // The drawing thread is still inside the driver: end without waiting for it
    _Exit(FAILURE_STATUS);
}

static void ShowTitle(HWND hwnd, LiveSession* session, double now)
{
    FrameFigures figures = TakeFrameFigures(&session->timing, now);
    std::string state = session->paused ? " - paused" : "";
    if (session->good_build == 0)
        state += " - no good build yet";
    else if (session->good_build != session->build_number)
        state += " - build " + std::to_string(session->build_number) + " failed, build " +
                 std::to_string(session->good_build) + " drawn";
    char title[512];
    snprintf(title, sizeof(title), "zuna-live: %s - frame %d - %.1f fps - %s%s", session->folder_name.c_str(),
             session->frames_run, figures.frames_a_second, figures.pass_times.c_str(), state.c_str());
    SetWindowTextA(hwnd, title);
}

static void SavePicture(LiveSession* session, const std::vector<unsigned char>& picture)
{
    std::string path = TakePicturePath(session, session->frames_run);
    if (WriteRgbPng(path.c_str(), window_width, window_height, picture.data()))
        printf("S: frame %d written to %s\n", session->frames_run, ShownOnTerminal(path).c_str());
    else
        printf("S: frame %d could not be written to %s\n", session->frames_run, ShownOnTerminal(path).c_str());
}

// New files built once they stand still; F5 builds at once
static void BuildWhenAsked(LiveSession* session, SetWatch* watch, bool rebuild)
{
    SetLook look = LookAtSet();
    std::string names;
    WatchEvent event = WatchPoll(watch, look, NowSeconds(), &names);
    if (event == WATCH_CHANGED)
        printf("saved: %s\n", names.c_str());
    else if (event == WATCH_BUSY)
        printf("%s keeps changing: the build waits until the files stand still for %.1f s\n", names.c_str(),
               SETTLE_SECONDS);
    if (event != WATCH_SETTLED && !rebuild)
        return;
    // The build running, not the one drawn
    watched_build = session->build_number + 1;
    watched_is_build = true;
    WatchdogDoing("a build (the compile and link of the four files)");
    BuildKeepingLastGood(session);
    WatchdogDoing(NULL);
    watched_is_build = false;
    WatchFrom(watch, look);
}

int main(int argc, char** argv)
{
    // Nothing waits in a buffer: each line is an editor's or a script's to read now
    setvbuf(stdout, NULL, _IONBF, 0);
    LiveSession session;
    std::string problem = TakeArguments(argc, argv, &session);
    if (!problem.empty()) {
        fprintf(stderr, "zuna-live: %s; %s\n", problem.c_str(), USAGE);
        return BAD_ARGUMENTS_STATUS;
    }
    if (!TakeEnvironmentLimit("zuna-live", WATCHDOG_VARIABLE, "seconds", &watchdog_seconds) ||
        !TakeSupervisionLimits("zuna-live"))
        return BAD_ARGUMENTS_STATUS;

    // zuna's start-up, with its lines on a failure
    GlWindow gl_window = {};
    int status = StartUp(&gl_window);
    if (status != 0)
        return status;
    const char* missing = LoadCompanionGlEntryPoints();
    if (missing != NULL) {
        fprintf(stderr, "zuna-live: the GL offers no %s\n", missing);
        ShutDown(&gl_window);
        return FAILURE_STATUS;
    }
    // A crash, or a build past the memory limit, is reported; a frame's time is the watchdog's
    SuperviseRun("zuna-live", false);
    SetBuild gl_build;
    Findings gl_findings;
    CheckGlRequirement(session.shown_dir, &gl_build, &gl_findings);
    for (const Finding& finding : gl_findings)
        PrintFinding(finding);
    printf("zuna-live: watching %s; F5 rebuilds, Space pauses, . or Right steps, R restarts, S saves the picture, "
           "Esc quits\n",
           ShownOnTerminal(session.absolute_dir).c_str());
    StartFrameTiming(&session.timing);
    StartWatchdog(watchdog_seconds, OnOverrun);

    SetWatch watch;
    WatchFrom(&watch, LookAtSet());
    BuildKeepingLastGood(&session);
    KeyRequests requests;
    bool running = DrainLiveMessages(gl_window.hwnd, &session, &requests);
    double next_title = 0;
    while (running) {
        BuildWhenAsked(&session, &watch, requests.rebuild);
        if (requests.restart) {
            if (!RestartFromSeed(&session)) {
                fprintf(stderr, "zuna-live: R: the particles could not be seeded again, so zuna-live ends\n");
                status = FAILURE_STATUS;
                break;
            }
            printf("R: restarted from the seed; frame 1 is %s\n", session.paused ? "the next step" : "next");
        }

        // Nothing to draw until a build is good: the window stays black and the state as seeded
        bool drawable = session.good_build != 0;
        bool step = session.paused && session.steps_owed > 0;
        bool update = drawable && (!session.paused || step);
        bool count_primitives = drawable && SummaryWanted(session);
        bool save = requests.save_picture && drawable;
        std::vector<unsigned char> picture;
        unsigned primitives = 0;
        watched_frame = update ? session.frames_run + 1 : session.frames_run;
        watched_build = session.good_build;
        if (drawable) {
            Finding non_finite;
            if (RunLiveFrame(&gl_window, &session, update, save ? &picture : NULL, count_primitives, &primitives,
                             &non_finite))
                PrintFinding(non_finite);
            SummaryFrameDone(&session, primitives, count_primitives, PassTimesText(session.timing));
        } else {
            ClearFrame();
            gl_window.Present();
        }
        if (step && update) {
            session.steps_owed--;
            printf("step: frame %d\n", session.frames_run);
        }
        if (save)
            SavePicture(&session, picture);
        else if (requests.save_picture)
            printf("S: nothing is drawn yet, so no picture is written\n");

        double now = NowSeconds();
        if (now >= next_title) {
            ShowTitle(gl_window.hwnd, &session, now);
            next_title = now + TITLE_EVERY_SECONDS;
        }
        requests = KeyRequests();
        running = DrainLiveMessages(gl_window.hwnd, &session, &requests);
    }
    if (status == 0)
        printf(requests.escape ? "Esc: quit\n" : "the window was closed: quit\n");

    StopWatchdog();
    EndFrameTiming(&session.timing);
    DeleteSetPrograms(session.programs);
    ShutDown(&gl_window);
    return status;
}
