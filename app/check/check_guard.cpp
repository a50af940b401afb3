#include "app/check/check_guard.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <string>

#include "app/check/check_html.h"
#include "app/check/check_report.h"
#include "app/check/check_run.h"
#include "app/command_line.h"
#include "app/frame_watchdog.h"
#include "app/run_supervision.h"
#include "app/watch_clock.h"
#include "gl/gl_work.h"
#include "platform/os.h"
#include "shaders/shader_set.h"

// A pass past this many seconds is a frame that does not end: no set meant to be
// watched takes that long, even on llvmpipe (the shipped set's frame takes 0.15 s
// there), and a machine loaded six times over its cores made a 3 s frame 14 s
static const double PASS_LIMIT_SECONDS = 30.0;
// The build and the first frame, where a driver builds the programs at their first
// draw: zink under Wine took over 10 s there
static const double FIRST_FRAME_LIMIT_SECONDS = 120.0;
// For tests: a lower limit in seconds, for the first frame too (not the build)
static const char PASS_LIMIT_VARIABLE[] = "ZUNA_CHECK_PASS_LIMIT";
static const double PROGRESS_EVERY_SECONDS = 1.0;
static const double LONG_FRAME_EVERY_SECONDS = 2.0;
// How long a report waits for the run to finish what it is writing
static const std::chrono::seconds WRITING_WAIT(2);
// How long the thread that failed waits for the guard's report, which ends the process
static const std::chrono::seconds HANDED_END_WAIT(120);

// NOTE: the watchdog's handler, the console's and the supervision's take no
// argument of ours, so this one pointer is how they reach the run they guard
static std::atomic<CheckRun*> guarded_run(nullptr);

bool ClaimReport(CheckRun* run)
{
    return !run->guard.report_claimed.test_and_set();
}

// The other report ends the process
[[noreturn]] static void WaitForTheOtherReport()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

// The findings so far and the error, as the run would have printed them; then exit
// 1. The caller has claimed the report.
[[noreturn]] static void ReportClaimedAndExit(CheckRun* run, const std::string& error, const std::string& ended)
{
    CheckGuard* guard = &run->guard;
    // The run holds its lock only while it writes its figures, never over GL work,
    // so a drawing thread stuck in the driver leaves it free. Held until the end:
    // nothing is written while it is read.
    std::unique_lock<std::timed_mutex> lock(run->mutex, std::defer_lock);
    CheckSummary summary;
    Findings findings;
    const ShaderSetTexts* set = nullptr;
    std::string unread;
    if (lock.try_lock_for(WRITING_WAIT)) {
        summary = run->summary;
        findings = run->findings;
        set = run->set_read ? &run->set : nullptr;
    } else {
        // Held by a run that failed while writing: nothing of it is read
        summary.dir = guard->dir;
        summary.frames_asked = guard->frames_asked;
        summary.frames_skipped = "the run ended while writing its findings";
        unread = "; the findings so far could not be read";
    }
    AddFinding(&findings, summary.dir, NO_LINE, NO_LINE, "error", error + unread);
    summary.ended_early = ended;
    fflush(stderr);
    if (guard->json)
        PrintJson(summary, findings);
    else
        PrintText(summary, findings);
    fflush(stdout);
    std::string why = guard->report_path.empty() ? "" : WriteHtmlReport(guard->report_path, summary, findings, set);
    if (!why.empty())
        fprintf(stderr, "zuna-check: the report was not written: %s\n", why.c_str());
    // The drawing thread may be inside the driver: end here, without unwinding it
    _Exit(FAILURE_STATUS);
}

[[noreturn]] static void ReportAndExit(CheckRun* run, const std::string& error, const std::string& ended)
{
    if (!ClaimReport(run))
        WaitForTheOtherReport();
    ReportClaimedAndExit(run, error, ended);
}

// "frame 1 of 3, the update pass (data/tfvs.fx)", or the step as it was said
static std::string StepName(const CheckGuard& guard, const GlWork& work, const char* step)
{
    bool update = work.kind == GL_WORK_UPDATE_PASS;
    if ((!update && work.kind != GL_WORK_DRAW_PASS) || work.frame == GL_WORK_OWN)
        return step;
    return "frame " + std::to_string(work.frame) + " of " + std::to_string(guard.frames_asked) + ", " + step + " (" +
           (update ? guard.update_files : guard.draw_files) + ")";
}

static void OnOverrun(const char* step, double seconds)
{
    CheckRun* run = guarded_run.load();
    const CheckGuard& guard = run->guard;
    std::string doing = StepName(guard, WatchdogReportedWork(), step);
    char figures[128];
    std::string taken = FigureLike(seconds, guard.watchdog_limit);
    std::string limit = LimitFigure(guard.watchdog_limit);
    if (guard.limit_given)
        snprintf(figures, sizeof(figures), "%s s, past the limit of %s s that ZUNA_TIME_LIMIT sets", taken.c_str(),
                 limit.c_str());
    else
        snprintf(figures, sizeof(figures), "%s s, past the checker's limit of %s s a pass%s", taken.c_str(),
                 limit.c_str(), guard.watchdog_limit > guard.pass_limit ? " in the build and the first frame" : "");
    ReportAndExit(run,
                  doing + " has not ended after " + figures +
                      ": a frame that does not end (an endless or very long loop; llvmpipe ends a loop after 65,535 "
                      "passes, so there it is a slow frame)",
                  doing + " did not end");
}

static BOOL WINAPI OnConsoleControl(DWORD ctrl_type)
{
    CheckRun* run = guarded_run.load();
    const char* what =
        ctrl_type == CTRL_C_EVENT ? "Ctrl+C (SIGINT)" : "a request to end (SIGTERM, or the console closed)";
    // A report under way, the run's own or the guard's, is never cut short: its page
    // would be left half written, or a page of no frames put over a whole one
    if (!ClaimReport(run)) {
        run->guard.signal_in_report.store(what);
        WaitForTheOtherReport();
    }
    int done = 0, total = 0;
    {
        std::lock_guard<std::mutex> lock(run->guard.progress.mutex);
        done = run->guard.progress.frames_done;
        total = run->guard.progress.frames_total;
    }
    ReportClaimedAndExit(run,
                         std::string("the check was ended by ") + what + " after " + std::to_string(done) + " of " +
                             std::to_string(total) + " frames: these are the findings so far",
                         std::string("ended by ") + what);
    return TRUE;
}

// On the thread that failed, maybe inside a signal handler on a small stack: the
// guard's own thread reports, and this one waits for the end
static void OnSupervisionEnd(const char* said)
{
    CheckRun* run = guarded_run.load();
    // Without the guard's thread, or on it, the supervision's line is all
    if (run == nullptr || !run->guard.progress_thread.joinable() ||
        run->guard.progress_thread.get_id() == std::this_thread::get_id())
        return;
    CheckGuard* guard = &run->guard;
    snprintf(guard->end_said, sizeof(guard->end_said), "%s", said);
    guard->end_handed.store(true);
    // A report that never ends (its own thread failing too) leaves the supervision to end the process
    std::this_thread::sleep_for(HANDED_END_WAIT);
}

// "about 81 s left", from the last frames' pace: the frames still to run times a
// frame's time; "" before there is one
static std::string TimeLeft(const CheckProgress& progress)
{
    if (progress.frames_done < 1)
        return "";
    int done = progress.frames_done;
    int counted = done < FRAMES_ESTIMATED_FROM ? done : FRAMES_ESTIMATED_FROM;
    double last = progress.frame_ended[done % (FRAMES_ESTIMATED_FROM + 1)];
    double first = progress.frame_ended[(done - counted) % (FRAMES_ESTIMATED_FROM + 1)];
    double a_frame = (last - first) / counted;
    char text[64];
    snprintf(text, sizeof(text), ", about %.0f s left", a_frame * (progress.frames_total - done));
    return text;
}

// The guard's own thread: an end handed over by the supervision, and a frame running long
static void WatchProgress(CheckRun* run)
{
    CheckGuard* guard = &run->guard;
    CheckProgress* progress = &guard->progress;
    const std::chrono::milliseconds LOOK_EVERY(100);
    WatchClock clock;
    std::unique_lock<std::mutex> lock(progress->mutex);
    while (!guard->progress_stop.wait_for(lock, LOOK_EVERY, [guard] { return guard->progress_stopping; })) {
        if (guard->end_handed.load()) {
            lock.unlock();
            ReportAndExit(run, guard->end_said, guard->end_said);
        }
        long long now_ns = GlClockNs();
        // A frame's time running, the time the process was stopped left out
        int done = progress->frames_done;
        double running = WorkSeconds(&clock, (unsigned)done,
                                     (long long)(progress->frame_ended[done % (FRAMES_ESTIMATED_FROM + 1)] * 1e9),
                                     now_ns, std::chrono::duration_cast<std::chrono::nanoseconds>(LOOK_EVERY).count());
        if (progress->frames_total == 0 || done >= progress->frames_total ||
            now_ns / 1e9 - progress->last_line < LONG_FRAME_EVERY_SECONDS)
            continue;
        fprintf(stderr, "frame %d of %d, frame %d running for %.0f s%s\n", done, progress->frames_total, done + 1,
                running, TimeLeft(*progress).c_str());
        progress->last_line = now_ns / 1e9;
    }
}

bool TakeCheckLimits(CheckGuard* guard)
{
    double given = 0;
    if (!TakeEnvironmentLimit("zuna-check", PASS_LIMIT_VARIABLE, "seconds", &given))
        return false;
    guard->limit_given = GivenTimeLimit() > 0;
    guard->first_limit = guard->limit_given ? GivenTimeLimit() : FIRST_FRAME_LIMIT_SECONDS;
    guard->pass_limit = guard->limit_given ? GivenTimeLimit() : PASS_LIMIT_SECONDS;
    // The build keeps its own limit, whatever a test asks of the frames
    guard->limit_from_test = given > 0;
    if (guard->limit_from_test) {
        guard->pass_limit = given;
        guard->limit_given = false;
    }
    return true;
}

static std::string ProgramFiles(const std::string& dir, int program)
{
    const SetProgram& files = SET_PROGRAMS[program];
    std::string listed;
    for (int file : {files.vertex, files.geometry, files.fragment})
        if (file != NO_FILE)
            listed += (listed.empty() ? "" : ", ") + PathInSet(dir, file);
    return listed;
}

void StartCheckGuard(CheckRun* run, bool json, const std::string& report_path)
{
    CheckGuard* guard = &run->guard;
    guard->json = json;
    guard->report_path = report_path;
    guard->dir = run->summary.dir;
    guard->frames_asked = run->summary.frames_asked;
    guard->update_files = ProgramFiles(guard->dir, PROGRAM_UPDATE);
    guard->draw_files = ProgramFiles(guard->dir, PROGRAM_RENDER);
    guarded_run.store(run);
    StartWatchdog(guard->first_limit, OnOverrun);
    guard->watchdog_limit = guard->first_limit;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    std::lock_guard<std::mutex> lock(guard->progress.mutex);
    // No line until the frames start
    guard->progress.frames_total = 0;
    guard->progress.last_line = GlClockSeconds();
    guard->progress_stopping = false;
    guard->progress_thread = std::thread(WatchProgress, run);
}

SupervisionEnd CheckGuardEnd()
{
    return OnSupervisionEnd;
}

void StopCheckGuard(CheckRun* run)
{
    CheckGuard* guard = &run->guard;
    // The console's handler stays to the end: a signal during the report waits for it
    StopWatchdog();
    {
        std::lock_guard<std::mutex> lock(guard->progress.mutex);
        guard->progress_stopping = true;
    }
    guard->progress_stop.notify_one();
    if (guard->progress_thread.joinable())
        guard->progress_thread.join();
}

void CheckGuardBuildDone(CheckRun* run)
{
    if (run->guard.limit_from_test)
        CheckGuardFirstFrameDone(run);
}

void CheckGuardFirstFrameDone(CheckRun* run)
{
    CheckGuard* guard = &run->guard;
    if (guard->watchdog_limit == guard->pass_limit)
        return;
    StopWatchdog();
    guard->watchdog_limit = guard->pass_limit;
    StartWatchdog(guard->pass_limit, OnOverrun);
}

std::string CheckProgressLine(CheckProgress* progress, int frame, int frames, double now_seconds)
{
    std::lock_guard<std::mutex> lock(progress->mutex);
    progress->frames_done = frame;
    progress->frames_total = frames;
    progress->frame_ended[frame % (FRAMES_ESTIMATED_FROM + 1)] = now_seconds;
    if (frame == 0)
        return "";
    if (frame < frames && now_seconds - progress->last_line < PROGRESS_EVERY_SECONDS)
        return "";
    progress->last_line = now_seconds;
    return "frame " + std::to_string(frame) + " of " + std::to_string(frames) + TimeLeft(*progress) + "\n";
}

void PrintCheckProgress(CheckRun* run, int frame, int frames)
{
    std::string line = CheckProgressLine(&run->guard.progress, frame, frames, GlClockSeconds());
    fputs(line.c_str(), stderr);
}

std::string SignalDuringReport(CheckRun* run)
{
    const char* what = run->guard.signal_in_report.load();
    return what == nullptr ? "" : what;
}
