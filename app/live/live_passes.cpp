/*
 * Puts together each pass's label once, at start-up, from the program and file tables, and works
 * out a pass's wall time without the stops.
 */
#include "app/live/live_passes.h"

#include "app/watch_clock.h"
#include "shaders/shader_set.h"

// "the draw (rendervs.fx, rendergs.fx, renderfs.fx)"
static std::string PassLabel(const char* pass, int program)
{
    std::string label = std::string(pass) + " (";
    const SetProgram& stages = SET_PROGRAMS[program];
    // Empty until a file is named, so a skipped stage leaves no stray comma.
    const char* separator = "";
    for (int file : {stages.vertex, stages.geometry, stages.fragment}) {
        if (file == NO_FILE)
            continue;
        label += separator + std::string(SET_FILE_NAMES[file]);
        separator = ", ";
    }
    return label + ")";
}

// What the watchdog names while a pass runs
static const std::string DOING_UPDATE = PassLabel("the update", PROGRAM_UPDATE);
static const std::string DOING_DRAW = PassLabel("the draw", PROGRAM_RENDER);

std::string PassName(bool update)
{
    return update ? DOING_UPDATE : DOING_DRAW;
}

const char* UpdateDoing()
{
    return DOING_UPDATE.c_str();
}

const char* DrawDoing()
{
    return DOING_DRAW.c_str();
}

double PassWallSeconds(const double span[2])
{
    // Seconds go in as nanoseconds and come back as seconds: a span of 2.0 to 2.5 with 100,000,000
    // ns stopped gives 0.4.
    double stopped = StoppedWithin((long long)(span[0] * 1e9), (long long)(span[1] * 1e9)) / 1e9;
    return span[1] - span[0] - stopped;
}
