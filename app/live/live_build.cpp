#include "app/live/live_build.h"

#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/live/live_diagnoses.h"
#include "app/live/live_finding_line.h"
#include "app/live/live_history.h"
#include "app/live/live_passes.h"
#include "app/live/live_warm_up.h"
#include "particles/particle_buffers.h"
#include "sets/set_build.h"

// A good build's summary waits this many frames, so that its times are its own
// (the timer queries come in a frame or two late) and the frames' findings are in:
// every particle read once, and a picture
static const int SUMMARY_AFTER_FRAMES = READ_BACK_EVERY;
// The watchers look every 100 ms
static const std::chrono::milliseconds STOP_SEEN_WITHIN(300);

static std::string Counted(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "1 error, 2 warnings", the warnings only when there are some
static std::string FindingCounts(const Findings& findings)
{
    std::string counts = Counted(ErrorCount(findings), "error", "errors");
    if (WarningCount(findings) > 0)
        counts += ", " + Counted(WarningCount(findings), "warning", "warnings");
    return counts;
}

static std::string DrawnText(const SetBuild& good_set_build, unsigned primitives, bool counted);

std::string GoodBuildHead(const LiveSession& session)
{
    const LiveDiagnoses& diagnoses = session.diagnoses;
    std::string head = "build " + std::to_string(session.builds.good.number) + ": ";
    if (diagnoses.errors == 0 && diagnoses.warnings == 0)
        return head + "ok";
    head += "drawn with ";
    if (diagnoses.errors > 0)
        head += Counted(diagnoses.errors, "error", "errors");
    if (diagnoses.errors > 0 && diagnoses.warnings > 0)
        head += ", ";
    if (diagnoses.warnings > 0)
        head += Counted(diagnoses.warnings, "warning", "warnings");
    return head;
}

// A good build replaced before its figures came still gets its line
static void PrintOwedSummary(LiveSession* session)
{
    if (session->summary_frames < 0)
        return;
    session->summary_frames = -1;
    printf("%s: %s\n", GoodBuildHead(*session).c_str(), DrawnText(session->builds.good.set_build, 0, false).c_str());
}

// "renderfs.fx is missing", the files the good build had and this one lacks
static std::string LostStages(const LiveSession& session, const ShaderSetTexts& set)
{
    std::string lost;
    for (int file = 0; file < SET_FILE_COUNT; file++) {
        if (!session.builds.good.had_text[file] || set.files[file].Text() != NULL)
            continue;
        std::error_code error;
        const char* state = set.files[file].problem == nullptr                     ? "empty"
                            : !std::filesystem::exists(SET_FILE_NAMES[file], error) ? "missing"
                                                                                    : "unreadable";
        lost += (lost.empty() ? "" : " and ") + std::string(SET_FILE_NAMES[file]) + " is " + state;
    }
    return lost;
}

void BuildKeepingLastGood(LiveSession* session, bool saved)
{
    PrintOwedSummary(session);
    LiveBuild build;
    build.number = ++session->build_number;
    build.texts.dir = session->shown_dir;
    std::string cannot_run =
        BuildShaderSet(session->absolute_dir, &build.texts, &build.programs, &build.set_build, &build.findings);
    for (const Finding& finding : build.findings)
        PrintFinding(finding);

    LiveBuilds* builds = &session->builds;
    int good_build = builds->good.number;
    std::string lost = saved && good_build != 0 ? LostStages(*session, build.texts) : "";
    if (!cannot_run.empty() || !lost.empty()) {
        std::string drawn = good_build != 0 ? "last good build " + std::to_string(good_build) + " still drawn"
                                            : "nothing drawn until a build is good";
        if (cannot_run.empty())
            drawn += ": " + lost + " (F5 builds the set as it is)";
        printf("build %d: %s, %s\n", build.number, FindingCounts(build.findings).c_str(), drawn.c_str());
        DeleteBuild(&build);
        return;
    }

    // Its programs' first run is the build's time, not its first frame's
    WarmUpPrograms(build.programs, SetsOfFrame(session->frame_index).source);

    for (int file = 0; file < SET_FILE_COUNT; file++)
        build.had_text[file] = build.texts.files[file].Text() != NULL;
    // The good build so far kept behind the new one, in case its frames are too slow;
    // the one behind it goes to the history, which keeps it while frames of its are kept
    HistoryBuildReplaced(session, std::move(builds->previous));
    builds->previous = std::move(builds->good);
    builds->good = std::move(build);
    StartDiagnoses(session, false);
    session->summary_frames = 0;
    session->timing.summary_sums = PassSums();
}

bool SummaryWanted(const LiveSession& session)
{
    return session.summary_frames >= 0;
}

// "points in, triangle_strip out (max_vertices 4), 2,097,152 primitives drawn"
static std::string DrawnText(const SetBuild& good_set_build, unsigned primitives, bool counted)
{
    std::string text;
    if (good_set_build.has_geometry)
        text = "geometry stage " + good_set_build.geometry_in + " in, " + good_set_build.geometry_out +
               " out (max_vertices " + std::to_string(good_set_build.max_vertices) + ")";
    else
        text = "points, no geometry stage";
    if (counted) {
        std::string drawn = good_set_build.has_geometry ? CountOf(primitives, "primitive", "primitives")
                                                        : CountOf(primitives, "point", "points");
        text += ", " + drawn + " drawn a frame";
    }
    return text;
}

void SummaryFrameDone(LiveSession* session, unsigned primitives_drawn, bool primitives_counted,
                      const std::string& pass_times)
{
    if (session->summary_frames < 0 || ++session->summary_frames < SUMMARY_AFTER_FRAMES)
        return;
    session->summary_frames = -1;
    printf("%s: %s; %s\n", GoodBuildHead(*session).c_str(),
           DrawnText(session->builds.good.set_build, primitives_drawn, primitives_counted).c_str(), pass_times.c_str());
}

void JudgeFrameTime(LiveSession* session, double limit_seconds)
{
    FrameTiming& timing = session->timing;
    if (std::max(timing.update_wall_seconds, timing.draw_wall_seconds) > limit_seconds) {
        // A stop (Ctrl+Z) during the frame is seen only once a watcher wakes after it:
        // give them a look's time, then take it out
        std::this_thread::sleep_for(STOP_SEEN_WITHIN);
        if (timing.update_wall_seconds > 0)
            timing.update_wall_seconds = PassWallSeconds(timing.update_span);
        timing.draw_wall_seconds = PassWallSeconds(timing.draw_span);
    }
    bool update_slower = timing.update_wall_seconds >= timing.draw_wall_seconds;
    double seconds = update_slower ? timing.update_wall_seconds : timing.draw_wall_seconds;
    if (seconds <= limit_seconds)
        return;
    const std::string pass = PassName(update_slower);
    LiveBuilds* builds = &session->builds;
    std::string drawn = builds->previous.number != 0
                            ? "last good build " + std::to_string(builds->previous.number) + " drawn again"
                            : "nothing drawn until a build is good";
    printf("build %d: thrown away as too slow: frame %d took %.1f s in %s, past the limit of %.1f s; %s\n",
           builds->good.number, session->frames_run, seconds, pass.c_str(), limit_seconds, drawn.c_str());
    session->summary_frames = -1;
    // The frames it made stay in the history, with its programs while they are kept
    HistoryBuildReplaced(session, std::move(builds->good));
    builds->good = std::move(builds->previous);
    builds->previous = LiveBuild();
    StartDiagnoses(session, false);
}

void DeleteLiveBuilds(LiveSession* session)
{
    DeleteBuilds(&session->builds);
}
