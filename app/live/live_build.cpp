#include "app/live/live_build.h"

#include <stdio.h>

#include "app/findings.h"
#include "app/live/live_frame.h"
#include "app/set_build.h"
#include "shaders/program_builder.h"

std::string shown_dir;
std::string absolute_dir;
int build_number = 0;
int good_build = 0;
SetBuild good_set_build;

// A good build's summary waits this many frames, so that its times are its own:
// Mesa compiles the programs at their first draw
static const int SUMMARY_AFTER_FRAMES = 4;
static int summary_frames = -1;
static std::string summary_head;

static std::string Counted(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

void PrintFinding(const Finding& finding)
{
    printf("%s\n", FindingLine(finding).c_str());
}

// "1 error, 2 warnings", the warnings only when there are some
static std::string FindingCounts(const Findings& findings)
{
    std::string counts = Counted(ErrorCount(findings), "error", "errors");
    if (WarningCount(findings) > 0)
        counts += ", " + Counted(WarningCount(findings), "warning", "warnings");
    return counts;
}

static std::string DrawnText(unsigned primitives, bool counted);

// A good build replaced before its figures came still gets its line
static void PrintOwedSummary()
{
    if (summary_frames < 0)
        return;
    summary_frames = -1;
    printf("%s: %s\n", summary_head.c_str(), DrawnText(0, false).c_str());
}

void BuildKeepingLastGood()
{
    PrintOwedSummary();
    build_number++;
    GLuint kept_ctrl = ctrl_prog;
    GLuint kept_render = render_prog;

    ShaderSetTexts set;
    set.dir = shown_dir;
    SetBuild build;
    Findings findings;
    std::string cannot_run = BuildShaderSet(absolute_dir, &set, &build, &findings);
    for (const Finding& finding : findings)
        PrintFinding(finding);

    if (!cannot_run.empty()) {
        // Name 0 is no program, and deleting it is no error
        glDeleteProgram(ctrl_prog);
        glDeleteProgram(render_prog);
        ctrl_prog = kept_ctrl;
        render_prog = kept_render;
        std::string drawn = good_build != 0 ? "last good build " + std::to_string(good_build) + " still drawn"
                                            : "nothing drawn until a build is good";
        printf("build %d: %s, %s\n", build_number, FindingCounts(findings).c_str(), drawn.c_str());
        return;
    }

    glDeleteProgram(kept_ctrl);
    glDeleteProgram(kept_render);
    good_build = build_number;
    good_set_build = build;
    summary_head = "build " + std::to_string(build_number) + ": ";
    summary_head += ErrorCount(findings) == 0 ? "ok" : "drawn with " + Counted(ErrorCount(findings), "error", "errors");
    if (WarningCount(findings) > 0)
        summary_head += ", " + Counted(WarningCount(findings), "warning", "warnings");
    summary_frames = 0;
    ResetFrameFigures();
}

bool SummaryWanted()
{
    return summary_frames >= 0;
}

// "points in, triangle_strip out (max_vertices 4), 2,097,152 primitives drawn"
static std::string DrawnText(unsigned primitives, bool counted)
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

void SummaryFrameDone(unsigned primitives_drawn, bool primitives_counted)
{
    if (summary_frames < 0 || ++summary_frames < SUMMARY_AFTER_FRAMES)
        return;
    summary_frames = -1;
    printf("%s: %s; %s\n", summary_head.c_str(), DrawnText(primitives_drawn, primitives_counted).c_str(),
           PassTimesText().c_str());
}
