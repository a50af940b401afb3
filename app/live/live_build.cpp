#include "app/live/live_build.h"

#include <stdio.h>

#include "sets/set_build.h"

// A good build's summary waits this many frames, so that its times are its own:
// Mesa compiles the programs at their first draw
static const int SUMMARY_AFTER_FRAMES = 4;

static std::string Counted(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

void PrintFinding(const Finding& finding)
{
    printf("%s\n", ShownFindingLine(finding).c_str());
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

// A good build replaced before its figures came still gets its line
static void PrintOwedSummary(LiveSession* session)
{
    if (session->summary_frames < 0)
        return;
    session->summary_frames = -1;
    printf("%s: %s\n", session->summary_head.c_str(), DrawnText(session->good_set_build, 0, false).c_str());
}

void BuildKeepingLastGood(LiveSession* session)
{
    PrintOwedSummary(session);
    int build_number = ++session->build_number;

    ShaderSetTexts set;
    set.dir = session->shown_dir;
    SetPrograms programs;
    SetBuild build;
    Findings findings;
    std::string cannot_run = BuildShaderSet(session->absolute_dir, &set, &programs, &build, &findings);
    for (const Finding& finding : findings)
        PrintFinding(finding);

    if (!cannot_run.empty()) {
        DeleteSetPrograms(programs);
        std::string drawn = session->good_build != 0
                                ? "last good build " + std::to_string(session->good_build) + " still drawn"
                                : "nothing drawn until a build is good";
        printf("build %d: %s, %s\n", build_number, FindingCounts(findings).c_str(), drawn.c_str());
        return;
    }

    DeleteSetPrograms(session->programs);
    session->programs = programs;
    session->good_build = build_number;
    session->good_set_build = build;
    std::string head = "build " + std::to_string(build_number) + ": ";
    head += ErrorCount(findings) == 0 ? "ok" : "drawn with " + Counted(ErrorCount(findings), "error", "errors");
    if (WarningCount(findings) > 0)
        head += ", " + Counted(WarningCount(findings), "warning", "warnings");
    session->summary_head = head;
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
    if (counted)
        text +=
            ", " + Grouped(primitives) + (good_set_build.has_geometry ? " primitives" : " points") + " drawn a frame";
    return text;
}

void SummaryFrameDone(LiveSession* session, unsigned primitives_drawn, bool primitives_counted,
                      const std::string& pass_times)
{
    if (session->summary_frames < 0 || ++session->summary_frames < SUMMARY_AFTER_FRAMES)
        return;
    session->summary_frames = -1;
    printf("%s: %s; %s\n", session->summary_head.c_str(),
           DrawnText(session->good_set_build, primitives_drawn, primitives_counted).c_str(), pass_times.c_str());
}
