/*
 * Runs single particles again through instrumented copies of a build's programs, to print or
 * record what each statement did. For the frame shown, the history supplies the build that made it
 * and puts the state before it back, and the particle's words from before and after go to the copy
 * of the update, then the words after to that of the draw. For non-finite values already found,
 * the words come with each MadeFrame and the result becomes a finding instead of printed lines.
 * Both paths share the update's copy kept in the build, made at its first use. The rest checks the
 * command line and reads frame and particle numbers back out of a finding's text.
 */
#include "app/live/live_inspect.h"

#include <stdio.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "app/frame_watchdog.h"
#include "app/live/live_history.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "particles/particle_states.h"
#include "sets/particle_inspect.h"
#include "sets/set_reading.h"

// The step the watchdog names while the copy runs
static const char INSPECT_STEP[] = "the inspect of a particle's update";
static const char DRAW_STEP[] = "the inspect of a particle's draw";

std::string LiveInspectArguments(int particle, int at)
{
    // Tested first, so --at without --inspect passes whatever its value.
    if (particle == NO_PARTICLE)
        return "";
    if (particle >= PARTICLE_COUNT)
        return "--inspect I is past the last particle, " + std::to_string(PARTICLE_COUNT - 1) + ": " +
               std::to_string(particle);
    // The seed is no update's: the frame inspected is one an update made
    if (at <= 0)
        return "--inspect I needs --at K, the frame whose update it steps into (1 or more)";
    return "";
}

// The number after the first `word` in text, as we print it (no digit groups); -1 when none
static int NumberAfter(const std::string& text, const std::string& word)
{
    // In "made at frame 26" the word "frame " is found at 8, so the digits start at 14 and give
    // 26. A match with no digit behind it does not end the search; the next one is tried.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        size_t digits = at + word.size();
        // The word must open the text or follow a space, so "keyframe 7" does not count as "frame
        // 7".
        if (at > 0 && text[at - 1] != ' ')
            continue;
        int number = 0;
        size_t end = digits;
        // The bound is tested before each digit is added, so number ends at 999999999 at most and
        // cannot overflow an int; digits past that are dropped.
        while (end < text.size() && text[end] >= '0' && text[end] <= '9' && number < 100000000)
            number = number * 10 + (text[end++] - '0');
        if (end > digits)
            return number;
    }
    return -1;
}

bool FrameNamed(const Finding& finding, int* frame, int* particle)
{
    *frame = NumberAfter(finding.text, "frame ");
    *particle = NO_PARTICLE;
    if (*frame < 0)
        return false;
    // The go-there's particle, or the one an inspect names its value for
    int met = NumberAfter(finding.text, "first met at particle ");
    if (met < 0)
        met = NumberAfter(finding.text, "for particle ");
    // A particle number out of range is dropped, but the frame still counts.
    if (met >= 0 && met < PARTICLE_COUNT)
        *particle = met;
    return true;
}

// The lines zuna-check prints for an inspect, `key` heading them
static void PrintInspect(const InspectCopy& copy, const ParticleInspect& inspect, const char* key)
{
    std::string head = std::string(key) + ": particle " + std::to_string(inspect.particle) +
                       " in the update that makes frame " + std::to_string(inspect.frame);
    if (!inspect.why_not.empty()) {
        printf("%s: not run: %s\n", head.c_str(), ShownOnTerminal(inspect.why_not).c_str());
        return;
    }
    printf("%s, as the driver ran the instrumented copy: %s\n", head.c_str(),
           CountOf(inspect.records_made, "record", "records").c_str());
    for (const std::string& line : inspect.lines)
        printf("%s\n", ShownOnTerminal(line).c_str());
    std::string error = InspectErrorLine(copy.file, inspect);
    if (!error.empty())
        printf("%s\n", ShownOnTerminal(error).c_str());
    printf("%s: %s\n", key, inspect.outputs_equal ? "its outputs are the real run's, bit for bit"
                                                 : "its outputs are not the real run's: see the lines above");
}

void InspectFrameShown(LiveSession* session, int particle, const char* key)
{
    int frame = session->frames_run;
    if (frame == 0) {
        printf("%s: frame 0 is the seed, which no update made; step or go on to inspect an update\n", key);
        return;
    }
    int maker = HistoryMakerOf(session->history, frame);
    // Looked up by number, since the good build may have replaced the one that made this frame.
    // Done before the history is asked for the frame before, so a build no longer kept costs no
    // updates.
    LiveBuild* build = FindBuild(&session->builds, maker);
    if (build == nullptr) {
        printf("%s: frame %d cannot be inspected: build %d's programs, which made it, are no longer kept\n", key,
               frame, maker);
        return;
    }
    // What the update read, the frame before, and what it wrote, the frame shown
    if (!HistoryHoldFrameBefore(session, key))
        return;
    // The sets may be read only now: after a jump that ran no update, the source set need not hold
    // the frame before. Success above leaves frames_run as it was, so frame still names the frame
    // shown.
    FrameSets sets = SetsOfFrame(frame);
    uint32_t before[STREAM_COUNT][PARTICLE_WORDS], after[STREAM_COUNT][PARTICLE_WORDS];
    ReadParticle(sets.source, particle, before);
    ReadParticle(sets.destination, particle, after);
    // Instrumented once a build, when first inspected
    if (build->inspect.file.empty())
        InstrumentCopy(&build->inspect, PathInSet(session->shown_dir, FILE_UPDATE_VERTEX),
                       build->texts.Text(FILE_UPDATE_VERTEX));
    WatchdogDoing(INSPECT_STEP);
    ParticleInspect inspect = InspectParticle(&build->inspect, build->programs.update, before, after, particle, frame);
    WatchdogDoing(nullptr);
    PrintInspect(build->inspect, inspect, key);
    // The draw of the frame shown, which read what the update wrote
    if (!build->draw_inspect.instrumented)
        InstrumentDraw(&build->draw_inspect, PathInSet(session->shown_dir, FILE_RENDER_VERTEX),
                       build->texts.Text(FILE_RENDER_VERTEX), PathInSet(session->shown_dir, FILE_RENDER_GEOMETRY),
                       build->texts.Text(FILE_RENDER_GEOMETRY));
    WatchdogDoing(DRAW_STEP);
    // The draw programs are those of the build that made the frame, which after a rebuild need not
    // be the one drawing it now.
    std::vector<DrawStageInspect> stages =
        InspectDraw(&build->draw_inspect, build->programs.draw, after, particle, frame);
    WatchdogDoing(nullptr);
    for (const DrawStageInspect& stage : stages)
        for (const std::string& line : DrawStageLines(stage, key))
            printf("%s\n", ShownOnTerminal(line).c_str());
}

void InspectWhereMade(LiveSession* session, const MadeFrame made[STREAM_COUNT], const bool wanted[STREAM_COUNT])
{
    LiveBuild* build = &session->builds.good;
    std::vector<std::pair<int, int>> done;
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        const MadeFrame& found = made[stream];
        // Frame 0 is the seed, which no update made, and without the particle's words read there
        // is nothing to give the copy.
        if (!wanted[stream] || found.frame == 0 || !found.particle_read)
            continue;
        std::pair<int, int> at(found.frame, found.first_particle);
        if (std::find(done.begin(), done.end(), at) != done.end())
            continue;
        // Noted before the run, so two streams that both name frame 26 and particle 512 cost one
        // inspect, even when it finds nothing.
        done.push_back(at);
        if (build->inspect.file.empty())
            InstrumentCopy(&build->inspect, PathInSet(session->shown_dir, FILE_UPDATE_VERTEX),
                           build->texts.Text(FILE_UPDATE_VERTEX));
        WatchdogDoing(INSPECT_STEP);
        ParticleInspect inspect = InspectParticle(&build->inspect, build->programs.update, found.particle_before,
                                                  found.particle_after, found.first_particle, found.frame);
        WatchdogDoing(nullptr);
        if (!inspect.non_finite)
            continue;
        std::string text = inspect.error;
        // The copy ran, but not as the real update did: what it names may not be what happened
        if (!inspect.outputs_equal)
            text += " (in the instrumented copy's run, whose outputs differ from the real run's)";
        AddFinding(&session->diagnoses.inspected, build->inspect.file, inspect.line, inspect.column, "error", text);
    }
}
