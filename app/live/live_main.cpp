// zuna-live: zuna's window, particles and frames over the shader set in DIR,
// rebuilt whenever its files are saved, the last good programs kept through a
// bad build, findings in the compilers' form, pause, step, restart, pictures
// and the passes' times in the title.
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/frame_watchdog.h"
#include "app/live/live_build.h"
#include "app/live/live_costs.h"
#include "app/live/live_diagnoses.h"
#include "app/live/live_files.h"
#include "app/live/live_finding_line.h"
#include "app/live/live_frame.h"
#include "app/live/live_history.h"
#include "app/live/live_inspect.h"
#include "app/live/live_keys.h"
#include "app/live/live_memory.h"
#include "app/live/live_passes.h"
#include "app/live/live_run.h"
#include "app/live/live_session.h"
#include "app/live/live_watchdog.h"
#include "app/png_file.h"
#include "app/run_supervision.h"
#include "app/start_up.h"
#include "gl/companion_gl.h"
#include "gl/gl_window.h"
#include "gl/gl_work.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "sets/utf8_path.h"

static const char USAGE[] =
    "usage: zuna-live [DIR] [--at K] [--history MIB] [--trace I] [--inspect I] (--at: start paused at frame K, "
    "reached without drawing the frames before it; --inspect with --at: each statement of tfvs.fx that particle I "
    "ran in the update that made frame K, with its value, and I traced; --history: the past states kept to go back, 1024 MiB unless given, 48 MiB a state, "
    "0 turns going back off; a jump makes again the frames since the state kept before it, at a spacing that doubles "
    "as the frames grow: up to 63 by frame 1,000 with 1024 MiB, 31 with 1728; --trace: a line a frame with particle "
    "I's three streams, T ends it, I steps into its update of the frame shown while paused; F goes to the first frame "
    "a finding names; a frame past 10 s throws its build away as too slow, one past 60 s ends zuna-live; "
    "ZUNA_LIVE_WATCHDOG_SECONDS and ZUNA_LIVE_HANG_SECONDS set the limits; a build past 10 s is said and waited for, "
    "Esc quitting, up to ZUNA_TIME_LIMIT when given)";
// A frame past this that returns is too slow: a build runs its programs once
// before their first frame, so the driver's compile is in no frame; a frame past
// the second is taken for one that never ends
static const double WATCHDOG_SECONDS = 10.0;
static const double HANG_SECONDS = 60.0;
// The tests set shorter limits, so a slow frame need not last long to be seen
static const char WATCHDOG_VARIABLE[] = "ZUNA_LIVE_WATCHDOG_SECONDS";
static const char HANG_VARIABLE[] = "ZUNA_LIVE_HANG_SECONDS";
static const double TITLE_EVERY_SECONDS = 0.5;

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

// DIR (the working directory when none is given) made the working directory, and
// the options taken; else why not
static std::string TakeArguments(int argc, char** argv, LiveSession* session)
{
    std::string dir;
    int history_mib = HISTORY_DEFAULT_MIB;
    std::vector<std::string> options;
    session->history_given = false;
    bool traced = false;
    for (int i = 1; i < argc; i++) {
        std::string argument = argv[i];
        bool option = argument == "--trace" || argument == "--inspect" || argument == "--at" || argument == "--history";
        if (std::string twice = option ? OptionGivenTwice(argument, &options) : ""; !twice.empty())
            return twice;
        if (argument == "--trace") {
            if (i + 1 == argc)
                return "--trace needs I";
            std::string problem =
                ParseWholeNumber("--trace I", argv[++i], 0, PARTICLE_COUNT - 1, &session->trace.particle);
            if (!problem.empty())
                return problem;
            traced = true;
        } else if (argument == "--inspect") {
            if (i + 1 == argc)
                return "--inspect needs I";
            std::string problem =
                ParseWholeNumber("--inspect I", argv[++i], 0, PARTICLE_COUNT - 1, &session->inspect_particle);
            if (!problem.empty())
                return problem;
        } else if (argument == "--at" || argument == "--history") {
            if (i + 1 == argc)
                return argument + (argument == "--at" ? " needs K" : " needs MIB");
            std::string problem =
                ParseWholeNumber((argument + (argument == "--at" ? " K" : " MIB")).c_str(), argv[++i], 0,
                                 MOST_WHOLE_NUMBER, argument == "--at" ? &session->start_frame : &history_mib);
            if (!problem.empty())
                return problem;
            session->history_given = session->history_given || argument == "--history";
        } else if (argument.size() > 1 && argument[0] == '-') {
            return "unknown option " + argument;
        } else if (!dir.empty()) {
            return "one DIR only, and '" + argument + "' is a second";
        } else {
            dir = argument;
        }
    }
    std::string problem = LiveInspectArguments(session->inspect_particle, session->start_frame);
    if (!problem.empty())
        return problem;
    // The particle inspected is followed from there, unless another is
    if (session->inspect_particle != NO_PARTICLE && !traced)
        session->trace.particle = session->inspect_particle;
    if (dir.empty())
        dir = ".";
    session->history.budget_mib = history_mib;
    std::error_code error;
    session->picture_dir = WorkingDirectory();
    // The argument's narrow form is UTF-8, as the other companions take it
    if (std::string device = DeviceNamed(dir); !device.empty())
        return "DIR is the device " + device + ", not a folder: " + dir;
    std::filesystem::file_status status = std::filesystem::status(Utf8Path(dir), error);
    if (!std::filesystem::exists(status))
        return "DIR does not exist: " + dir;
    if (!std::filesystem::is_directory(status))
        return "DIR is not a directory: " + dir;
    std::filesystem::current_path(Utf8Path(dir), error);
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

static void ShowTitle(HWND hwnd, LiveSession* session, double now)
{
    FrameFigures figures = TakeFrameFigures(&session->timing, now);
    std::string state = session->paused ? " - paused" : "";
    if (session->trace.particle != NO_PARTICLE)
        state += " - " + TraceTitle(session->trace);
    int good_build = session->builds.good.number;
    if (good_build == 0)
        state += " - no good build yet";
    else if (good_build != session->build_number)
        state += " - build " + std::to_string(session->build_number) + " failed, build " + std::to_string(good_build) +
                 " drawn";
    // What the drawn build's compile and frames found, once its summary is out or as it comes after
    if (good_build != 0 && (session->diagnoses.errors > 0 || session->diagnoses.warnings > 0))
        state += " - " + GoodBuildHead(*session);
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
static void BuildWhenAsked(HWND hwnd, LiveSession* session, SetWatch* watch, bool rebuild)
{
    if (!FollowFolder(session->absolute_dir, watch)) {
        if (rebuild)
            printf("F5: the folder is gone, so nothing is built\n");
        return;
    }
    SetLook look = LookAtSet();
    std::string names;
    WatchEvent event = WatchPoll(watch, look, GlClockSeconds(), &names);
    if (event == WATCH_CHANGED)
        printf("saved: %s\n", names.c_str());
    else if (event == WATCH_BUSY)
        printf("%s keeps changing: the build waits until the files stand still for %.1f s\n", names.c_str(),
               SETTLE_SECONDS);
    else if (event == WATCH_UNCHANGED && !rebuild)
        printf("unchanged since build %d: nothing to build\n", session->build_number);
    if (event != WATCH_SETTLED && !rebuild)
        return;
    // One line a build, however many times a held F5 repeated meanwhile
    if (rebuild)
        printf("F5: rebuild\n");
    // The build running, not the one drawn
    WatchFocus(GetFocus() == hwnd);
    SayGlBuild(session->build_number + 1);
    WatchdogDoing(DOING_BUILD);
    BuildKeepingLastGood(session, !rebuild);
    WatchdogDoing(NULL);
    WatchFrom(watch, look);
}

// A run's update looked at as a frame played is, so that what it carries is said as it is made
static void DiagnoseRunUpdate(LiveSession* session, int written_set)
{
    if (session->diagnoses.build != session->builds.good.number)
        return;
    FrameFindings found;
    DiagnoseFrame(session, written_set, false, false, &found);
    PrintDiagnoses(session, found);
}

// --at K: K updates with no draw, then paused there
static void StartAt(LiveSession* session)
{
    if (session->builds.good.number == 0) {
        printf("--at %d: no good build, so the particles stay as seeded\n", session->start_frame);
        return;
    }
    // --at 0 is the seed, paused, as the go-there commands of a frame 1 finding print it
    std::string name = "--at " + std::to_string(session->start_frame);
    HistoryRunOn(session, session->start_frame, name.c_str(), DiagnoseRunUpdate);
    if (session->run.ended)
        return;
    if (session->start_frame == 0)
        printf("--at 0: frame 0, the seed, paused\n");
    else
        printf("--at %d: frame %d made by build %d, paused; reached in %s without drawing\n", session->start_frame,
               session->frames_run, session->builds.good.number,
               CountOf(session->start_frame, "update", "updates").c_str());
    if (session->inspect_particle != NO_PARTICLE)
        InspectFrameShown(session, session->inspect_particle, "--inspect");
}

// The time keys' jump: back to a frame held, or on with the build drawn now
static void GoInTime(LiveSession* session, const KeyRequests& requests)
{
    if (session->builds.good.number == 0) {
        printf("%s: nothing is drawn yet\n", requests.time_key);
        return;
    }
    if (requests.go_to != NO_JUMP) {
        if (!HistoryGoTo(session, requests.go_to, requests.go_key))
            return;
        PrintTrace(session->trace, session->frames_run, SetsOfFrame(session->frames_run).destination, true);
    }
    // Home then Page Down: on from the seed
    if (requests.run_on == 0 || session->run.ended)
        return;
    int from = session->frames_run;
    int done = HistoryRunOn(session, requests.run_on, RUN_ON_KEY, DiagnoseRunUpdate);
    if (!session->run.ended)
        printf("%s: frame %d made by build %d, paused; %s on from frame %d\n", RUN_ON_KEY, session->frames_run,
               session->builds.good.number, CountOf(done, "update", "updates").c_str(), from);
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
    double watchdog_seconds = WATCHDOG_SECONDS;
    double hang_seconds = HANG_SECONDS;
    if (!TakeEnvironmentLimit("zuna-live", WATCHDOG_VARIABLE, "seconds", &watchdog_seconds) ||
        !TakeEnvironmentLimit("zuna-live", HANG_VARIABLE, "seconds", &hang_seconds) ||
        !TakeSupervisionLimits("zuna-live"))
        return BAD_ARGUMENTS_STATUS;
    // The history's budget weighed before any window: one given that cannot fit is refused
    BudgetFit fit = FitHistoryBudget(session.history.budget_mib, session.history_given, MemoryLimitMib(),
                                     MachineAvailableMib());
    if (!fit.refused.empty()) {
        fprintf(stderr, "zuna-live: %s\n", fit.refused.c_str());
        return BAD_ARGUMENTS_STATUS;
    }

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
    if (!fit.said.empty())
        printf("%s\n", fit.said.c_str());
    StartFrameTiming(&session.timing);
    StartDrawQueries(&session.diagnoses.queries);
    StartLiveWatchdog(gl_window.hwnd, watchdog_seconds, hang_seconds);
    session.run.hwnd = gl_window.hwnd;

    SetWatch watch;
    WatchFrom(&watch, LookAtSet());
    WatchFocus(GetFocus() == gl_window.hwnd);
    SayGlBuild(1);
    WatchdogDoing(DOING_BUILD);
    BuildKeepingLastGood(&session);
    WatchdogDoing(NULL);
    HistoryOpen(&session.history, fit.budget_mib, fit.off_reason);
    HistoryFromSeed(&session);
    PrintTrace(session.trace, 0, 0, false);
    if (session.start_frame >= 0) {
        StartAt(&session);
        StartDiagnoses(&session, true);
    }
    KeyRequests requests;
    bool running = DrainLiveMessages(gl_window.hwnd, &session, &requests);
    double next_title = 0;
    while (running) {
        // Memory short, the history gives way before the build or the frame asks for more
        HistoryWithinMemory(&session);
        BuildWhenAsked(gl_window.hwnd, &session, &watch, requests.rebuild);
        if (requests.restart) {
            if (!RestartFromSeed(&session)) {
                fprintf(stderr, "zuna-live: R: the particles could not be seeded again, so zuna-live ends\n");
                status = FAILURE_STATUS;
                break;
            }
            HistoryFromSeed(&session);
            printf("R: restarted from the seed; frame 1 is %s\n", session.paused ? "the next step" : "next");
            PrintTrace(session.trace, 0, 0, false);
        }
        if (requests.time_key != NULL) {
            GoInTime(&session, requests);
            // The state is another frame's: its figures start over, the kinds reported kept
            StartDiagnoses(&session, true);
        }
        // A run Esc or the close ended: the quit waits in the queue, no frame first
        if (session.run.ended) {
            session.run.ended = false;
            requests = KeyRequests();
            running = DrainLiveMessages(gl_window.hwnd, &session, &requests);
            continue;
        }
        if (requests.pick && session.builds.good.number != 0)
            PickInFrameShown(&session, requests.pick_x, requests.pick_y);
        if (requests.inspect)
            InspectFrameShown(&session, session.trace.particle, "I");

        // Nothing to draw until a build is good: the window stays black and the state as seeded
        bool drawable = session.builds.good.number != 0;
        bool step = session.paused && session.steps_owed > 0;
        bool update = drawable && (!session.paused || step);
        bool count_primitives = drawable && SummaryWanted(session);
        bool save = requests.save_picture && drawable;
        std::vector<unsigned char> picture;
        unsigned primitives = 0;
        WatchFocus(GetFocus() == gl_window.hwnd);
        if (drawable) {
            FrameFindings found;
            RunLiveFrame(&gl_window, &session, update, save ? &picture : NULL, count_primitives, &primitives, &found);
            PrintDiagnoses(&session, found);
            SummaryFrameDone(&session, primitives, count_primitives, PassTimesText(session.timing));
            JudgeFrameTime(&session, watchdog_seconds);
        } else {
            ClearFrame();
            gl_window.Present();
        }
        if (update)
            PrintTrace(session.trace, session.frames_run, SetsOfFrame(session.frames_run).destination, false);
        if (step && update) {
            session.steps_owed--;
            printf("step: frame %d\n", session.frames_run);
        }
        if (save)
            SavePicture(&session, picture);
        else if (requests.save_picture)
            printf("S: nothing is drawn yet, so no picture is written\n");

        double now = GlClockSeconds();
        // A run's title is replaced at once
        bool run_titled = TakeRunTitled(&session);
        if (now >= next_title || run_titled) {
            ShowTitle(gl_window.hwnd, &session, now);
            next_title = now + TITLE_EVERY_SECONDS;
        }
        requests = KeyRequests();
        running = DrainLiveMessages(gl_window.hwnd, &session, &requests);
    }
    if (status == 0)
        printf(requests.escape ? "Esc: quit\n" : "the window was closed: quit\n");

    StopWatchdog();
    HistoryClose(&session.history);
    EndTrace(&session.trace);
    EndFrameTiming(&session.timing);
    EndDrawQueries(session.diagnoses.queries);
    EndDiagnoses(&session.diagnoses);
    EndLiveCosts(&session.costs);
    DeleteLiveBuilds(&session);
    ShutDown(&gl_window);
    return status;
}
