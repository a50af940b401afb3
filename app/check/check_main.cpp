// zuna-check: builds a shader set in DIR as zuna does, checks the programs
// against what zuna needs, runs zuna's first N frames watching the particles and
// the picture, and prints what is wrong as FILE:LINE:COL: SEVERITY: text.
#include <stdio.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "app/check/check_frames.h"
#include "app/check/check_guard.h"
#include "app/check/check_html.h"
#include "app/check/check_inspect.h"
#include "app/check/check_report.h"
#include "app/check/check_run.h"
#include "app/command_line.h"
#include "app/frame_watchdog.h"
#include "app/run_supervision.h"
#include "app/start_up.h"
#include "gl/companion_gl.h"
#include "gl/gl_window.h"
#include "sets/set_build.h"
#include "sets/utf8_path.h"

// Ten seconds of zuna's frames at 60 a second; on llvmpipe they took 190 s on a busy
// machine of 15 cores
static const int DEFAULT_FRAMES = 600;
static const char USAGE[] =
    "usage: zuna-check DIR [--frames N] [--json] [--report FILE.html] [--trace I[,J...] --csv FILE] "
    "[--inspect I --frame K] (N is 600 unless given, K with --inspect: zuna's first ten seconds on a GPU, about 3 "
    "minutes on llvmpipe; --trace writes every frame's three streams of particles I, J, ... to FILE, and plots them in "
    "the report; --inspect shows each statement of tfvs.fx that particle I ran in the update that makes frame K, with "
    "its value)";
static const char BUILDING[] = "the build of the set's two programs";

struct CheckRequest {
    std::string dir;
    int frames = DEFAULT_FRAMES;
    bool json = false;
    // Absolute, as DIR becomes the working directory; empty without --report
    std::string report;
    CheckTrace trace;
    CheckInspect inspect;
};

// "0" or a whole number below PARTICLE_COUNT
static std::string ParseParticle(const char* option, const char* text, int* particle)
{
    *particle = 0;
    if (std::string(text) != "0") {
        std::string problem = ParseWholeNumber("I", text, particle);
        if (!problem.empty())
            return std::string(option) + ": " + problem;
    }
    if (*particle >= PARTICLE_COUNT)
        return std::string(option) + ": I is past the last particle, " + std::to_string(PARTICLE_COUNT - 1) + ": " +
               text;
    return "";
}

static std::string TakeArguments(int argc, char** argv, CheckRequest* request)
{
    bool have_dir = false;
    bool frames_given = false;
    for (int i = 1; i < argc; i++) {
        std::string argument = argv[i];
        if (argument == "--json") {
            request->json = true;
        } else if (argument == "--frames") {
            if (i + 1 >= argc)
                return "--frames needs N";
            std::string problem = ParseWholeNumber("N", argv[++i], &request->frames);
            if (!problem.empty())
                return problem;
            frames_given = true;
        } else if (argument == "--inspect" || argument == "--frame") {
            if (i + 1 >= argc)
                return argument + (argument == "--inspect" ? " needs I" : " needs K");
            std::string problem = argument == "--inspect"
                                      ? ParseParticle("--inspect", argv[++i], &request->inspect.particle)
                                      : ParseWholeNumber("K", argv[++i], &request->inspect.frame);
            if (!problem.empty())
                return argument == "--frame" ? "--frame: " + problem : problem;
        } else if (argument == "--report") {
            if (i + 1 >= argc)
                return "--report needs FILE";
            request->report = argv[++i];
        } else if (argument == "--trace" || argument == "--csv") {
            if (i + 1 >= argc)
                return argument + (argument == "--trace" ? " needs I[,J...]" : " needs FILE");
            if (argument == "--csv")
                request->trace.csv_path = argv[++i];
            else if (std::string problem = ParseParticleList(argv[++i], &request->trace.particles); !problem.empty())
                return problem;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return "unknown option " + argument;
        } else if (have_dir) {
            return "one DIR only, and '" + argument + "' is a second";
        } else {
            request->dir = argument;
            have_dir = true;
        }
    }
    if (!have_dir)
        return "DIR is needed";
    if (std::string problem = CheckInspectArguments(request->inspect, request->frames, frames_given); !problem.empty())
        return problem;
    // The frames up to the one inspected, unless more are asked for
    if (request->inspect.particle >= 0 && !frames_given)
        request->frames = request->inspect.frame;
    // The report plots the particles traced, so --trace needs one or the other
    if (!request->trace.csv_path.empty() && request->trace.particles.empty())
        return "--csv needs --trace I[,J...]";
    if (!request->trace.particles.empty() && request->trace.csv_path.empty() && request->report.empty())
        return "--trace needs --csv FILE or --report FILE.html";
    std::error_code error;
    if (!std::filesystem::is_directory(Utf8Path(request->dir), error))
        return "DIR is not a directory: " + request->dir;
    if (!request->report.empty()) {
        request->report = Utf8String(std::filesystem::absolute(Utf8Path(request->report), error));
        std::string why = WhyReportCannotBeWritten(request->report);
        if (!why.empty())
            return "FILE cannot be written: " + request->report + ": " + why;
    }
    return "";
}

// The run's own report, unless the guard's is under way
static int Finish(const CheckRequest& request, CheckRun* run)
{
    StopCheckGuard(run);
    // A report from the guard's thread is under way, and ends the process
    if (!ClaimReport(run))
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    const ShaderSetTexts* set = run->set_read ? &run->set : nullptr;
    if (request.json)
        PrintJson(run->summary, run->findings);
    else
        PrintText(run->summary, run->findings);
    if (!request.report.empty()) {
        fflush(stdout);
        std::string why = WriteHtmlReport(request.report, run->summary, run->findings, set);
        if (!why.empty()) {
            fprintf(stderr, "zuna-check: the report was not written: %s\n", why.c_str());
            return FAILURE_STATUS;
        }
    }
    return ErrorCount(run->findings) == 0 ? 0 : FAILURE_STATUS;
}

int main(int argc, char** argv)
{
    // NOTE: the Windows build's standard error, piped, came a few kilobytes at a
    // time under Wine, and the progress lines with it; each is a script's to read now
    setvbuf(stderr, NULL, _IONBF, 0);
    // Check the arguments before any window or GL work
    CheckRequest request;
    std::string problem = TakeArguments(argc, argv, &request);
    if (!problem.empty())
        return RefuseArguments("zuna-check", problem, USAGE);
    CheckRun run;
    if (!TakeSupervisionLimits("zuna-check") || !TakeCheckLimits(&run.guard))
        return BAD_ARGUMENTS_STATUS;
    CheckSummary& summary = run.summary;
    Findings& findings = run.findings;
    summary.dir = request.dir;
    summary.frames_asked = request.frames;
    summary.series.wanted = request.json || !request.report.empty();
    std::error_code error;
    // Opened before the working directory moves, so a relative FILE is where it was asked for
    run.trace = request.trace;
    run.inspect.particle = request.inspect.particle;
    run.inspect.frame = request.inspect.frame;
    // Asked for from the start, so that a run that never reaches it says so
    summary.inspected.asked = request.inspect.particle >= 0;
    summary.inspected.inspect.particle = request.inspect.particle;
    summary.inspected.inspect.frame = request.inspect.frame;
    if (!run.trace.csv_path.empty()) {
        problem = OpenTraceCsv(&run.trace);
        if (!problem.empty())
            return RefuseArguments("zuna-check", problem, USAGE);
    }
    run.absolute_dir = Utf8String(std::filesystem::absolute(Utf8Path(request.dir), error));
    std::filesystem::current_path(Utf8Path(request.dir), error);
    if (error)
        return RefuseArguments("zuna-check", "DIR cannot be made the working directory: " + request.dir, USAGE);

    StartCheckGuard(&run, request.json, request.report);

    // zuna's start-up; its one line on a failure becomes the finding
    GlWindow gl_window = {};
    std::string start_failure;
    int start_status = StartUp(&gl_window, &start_failure);
    if (start_status != 0) {
        {
            std::lock_guard<std::timed_mutex> lock(run.mutex);
            AddFinding(&findings, request.dir, NO_LINE, NO_LINE, "error", "zuna cannot start here: " + start_failure);
            summary.frames_skipped = "zuna did not start";
        }
        return Finish(request, &run);
    }
    const char* missing = LoadCompanionGlEntryPoints();
    if (missing != NULL) {
        {
            std::lock_guard<std::timed_mutex> lock(run.mutex);
            AddFinding(&findings, request.dir, NO_LINE, NO_LINE, "error", std::string("the GL offers no ") + missing);
            summary.frames_skipped = "the checker's GL functions are missing";
        }
        ShutDown(&gl_window);
        return Finish(request, &run);
    }
    // Crashes and memory watched, and reported by the guard with the findings so
    // far; time by the checker's own guard
    SuperviseRun("zuna-check", false, CheckGuardEnd());

    // The two programs built as zuna builds them on its first frame, then its
    // frames; built beside the run's figures, so that no GL work holds their lock
    ShaderSetTexts set;
    set.dir = request.dir;
    SetBuild build = summary.build;
    Findings found = findings;
    CheckGlRequirement(request.dir, &build, &found);
    {
        std::lock_guard<std::timed_mutex> lock(run.mutex);
        summary.build = build;
        findings = found;
    }
    WatchdogDoing(BUILDING);
    std::string skipped = BuildShaderSet(run.absolute_dir, &set, &run.programs, &build, &found);
    WatchdogDoing(nullptr);
    {
        std::lock_guard<std::timed_mutex> lock(run.mutex);
        run.set = std::move(set);
        run.set_read = true;
        summary.build = build;
        findings = std::move(found);
        summary.frames_skipped = skipped;
    }
    CheckGuardBuildDone(&run);
    if (summary.frames_skipped.empty()) {
        InstrumentUpdate(&run);
        RunCheckedFrames(&gl_window, &run);
        ReportInspectedNonFinite(&run);
    }
    EndInspects(&run);
    DeleteSetPrograms(run.programs);
    CloseTraceCsv(&run.trace);

    ShutDown(&gl_window);
    return Finish(request, &run);
}
