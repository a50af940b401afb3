/*
 * Turns a run's summary and findings into lines for a terminal or into one JSON object. PrintText
 * and CheckJson go through the summary in much the same order and share the tests for whether a
 * time was measured and which geometry stage there is, so a missing time reads "not measured" in
 * one and null in the other. Both stop short at the same two points, when the frames were skipped
 * and when they ended early, and leave out the figures that would follow. The JSON is put together
 * by hand from small functions that each return a piece of text, so the commas and braces between
 * the pieces have to be kept in step.
 */
#include "app/check/check_report.h"

#include <math.h>
#include <stdio.h>

#include "particles/particle_buffers.h"

// What the summary can say of the geometry stage
enum GeometryShown { GEOMETRY_NONE, GEOMETRY_UNLINKED, GEOMETRY_LAYOUT };

// Both reports choose their geometry output by this one answer, so they cannot disagree. An empty
// input layout on a build that has a geometry stage is taken to mean that the draw program did not
// link.
static GeometryShown ShownGeometry(const SetBuild& build)
{
    if (!build.has_geometry)
        return GEOMETRY_NONE;
    return build.geometry_in.empty() ? GEOMETRY_UNLINKED : GEOMETRY_LAYOUT;
}

// Starts from the first count, so the list must not be empty; PrintText tests that before calling.
// Counts of 5, 2 and 9 give a least of 2 and a most of 9, and a single count is both.
static void PrimitiveRange(const std::vector<unsigned>& primitives, unsigned* least, unsigned* most)
{
    *least = primitives[0];
    *most = primitives[0];
    for (unsigned count : primitives) {
        *least = count < *least ? count : *least;
        *most = count > *most ? count : *most;
    }
}

static std::string Percent(double share)
{
    char text[32];
    // A share of 0.1234 is multiplied to 12.34 and written as "12.34 %"; the doubled sign in the
    // format prints one.
    snprintf(text, sizeof(text), "%.2f %%", share * 100);
    return text;
}

static std::string Fixed(double value)
{
    return Decimal(value, 2);
}

// A time is measured when it is a time: a pass that returned none leaves it negative or NaN
static bool Measured(double ms)
{
    // Zero counts as measured, so a pass too quick for the clock is still shown as a time.
    return isfinite(ms) && ms >= 0;
}

// The -1 that RunQueriedFrame leaves where there is no timer is printed as "not measured" rather
// than as a negative time.
static std::string Ms(double ms)
{
    return Measured(ms) ? Decimal(ms, 1, " ms") : "not measured";
}

static std::string Ratio(double ratio)
{
    return Decimal(ratio, 1);
}

static double PrimitivesAPoint(const CheckSummary& summary)
{
    // Only the last frame's count is used. The cast makes the division a floating-point one, so
    // half as many primitives as particles gives 0.5 and not 0. With no counts the answer is 0,
    // which also keeps back() off an empty vector.
    return summary.primitives.empty() ? 0 : (double)summary.primitives.back() / PARTICLE_COUNT;
}

// The draw's stages' lines, after the update's
static void AddDrawStageLines(const InspectShown& shown, std::vector<std::string>* lines)
{
    for (const DrawStageInspect& stage : shown.draw_stages)
        for (const std::string& line : DrawStageLines(stage, "inspect"))
            lines->push_back(line);
}

// The inspect's lines, its error and whether its outputs are the real run's last;
// then the draw's stages
static std::vector<std::string> InspectTextLines(const InspectShown& shown)
{
    std::vector<std::string> lines;
    // With no particle asked for there are no lines, and PrintText goes straight on to the
    // findings.
    if (!shown.asked)
        return lines;
    const ParticleInspect& inspect = shown.inspect;
    std::string head = "inspect: particle " + std::to_string(inspect.particle) + " in the update that makes frame " +
                       std::to_string(inspect.frame);
    // Two ways of not running are kept apart. Here the frames ended before the one asked for, so
    // nothing is said of the draw's stages; in the next case the update's copy has its own reason,
    // and the draw's stages are still listed.
    if (!shown.ran) {
        lines.push_back(head + ": not run: the frames did not reach it");
        return lines;
    }
    if (!inspect.why_not.empty()) {
        lines.push_back(head + ": not run: " + inspect.why_not);
        AddDrawStageLines(shown, &lines);
        return lines;
    }
    lines.push_back(head + ", as the driver ran the instrumented copy: " + CountOf(inspect.records_made, "record", "records"));
    for (const std::string& line : inspect.lines)
        lines.push_back(line);
    // An empty line means that there is no error to tell of, so nothing is added for it.
    std::string error = InspectErrorLine(shown.file, inspect);
    if (!error.empty())
        lines.push_back(error);
    // The records come from an instrumented copy and not from the program the frames ran on. This
    // comparison tells the reader whether they also describe what the real run worked out.
    lines.push_back(inspect.outputs_equal ? "inspect: its outputs are the real run's, bit for bit"
                                          : "inspect: its outputs are not the real run's: see the lines above");
    AddDrawStageLines(shown, &lines);
    return lines;
}

// Goes from the inspected particle and the findings to the summary, and returns early where the
// later lines would have no figures behind them. The folder's name and the driver's own strings
// pass through ShownOnTerminal, as they are text from outside the program.
void PrintText(const CheckSummary& summary, const Findings& findings)
{
    // What was asked first: the particle's run, then what the check found
    for (const std::string& line : InspectTextLines(summary.inspected))
        printf("%s\n", ShownOnTerminal(line).c_str());
    // A log's bytes go to the terminal shown, never as they are
    for (const Finding& finding : findings)
        printf("%s\n", ShownFindingLine(finding).c_str());

    printf("zuna-check: %s: %s, %s, %d of %d frames run\n", ShownOnTerminal(summary.dir).c_str(),
           CountOf(ErrorCount(findings), "error", "errors").c_str(),
           CountOf(WarningCount(findings), "warning", "warnings").c_str(), summary.frames_run, summary.frames_asked);
    printf("  GL: %s; %s; GLSL %s\n", ShownOnTerminal(summary.build.renderer).c_str(),
           ShownOnTerminal(summary.build.gl_version).c_str(), ShownOnTerminal(summary.build.glsl_version).c_str());
    printf("  programs: ctrl_prog %s, render_prog %s\n", summary.build.ctrl_linked ? "linked" : "did not link",
           summary.build.render_linked ? "linked" : "did not link");
    std::string captures;
    // The comma goes before each name except the first, which is known by the joined text still
    // being empty: "a" and "b" give "a, b".
    for (const std::string& capture : summary.build.captures)
        captures += (captures.empty() ? "" : ", ") + capture;
    printf("  captures: %s\n", captures.empty() ? "none" : captures.c_str());
    GeometryShown geometry = ShownGeometry(summary.build);
    if (geometry == GEOMETRY_UNLINKED)
        printf("  geometry stage: in a draw program that did not link\n");
    else if (geometry == GEOMETRY_LAYOUT)
        printf("  geometry stage: %s in, %s out, max_vertices %d\n", summary.build.geometry_in.c_str(),
               summary.build.geometry_out.c_str(), summary.build.max_vertices);
    else
        printf("  geometry stage: none\n");
    // Says whether the update stage can be inspected at all, so it is printed even when no
    // particle was asked for. The reason a particular particle was not run is in the lines of
    // InspectTextLines.
    if (!summary.inspected.why_not.empty())
        printf("  inspect: %s cannot be inspected: %s\n", ShownOnTerminal(summary.inspected.file).c_str(),
               ShownOnTerminal(summary.inspected.why_not).c_str());
    // With no frames run there are no shares, counts or times to show, so the reason is the last
    // line.
    if (!summary.frames_skipped.empty()) {
        printf("  frames: not run: %s\n", summary.frames_skipped.c_str());
        return;
    }
    // An early end is told with how far the run came, and the figures below are left out here too.
    if (!summary.ended_early.empty()) {
        printf("  frames: ended after %d of %d: %s\n", summary.frames_run, summary.frames_asked,
               ShownOnTerminal(summary.ended_early).c_str());
        return;
    }
    printf("  particles: %s never moved; the update %s\n", Percent(summary.never_moved_share).c_str(),
           summary.update_changed ? "changes the streams" : "changes nothing");
    // The loop below does nothing for an empty list, so it needs no else: either this one line is
    // printed or one line for each stream.
    if (summary.non_finite.empty())
        printf("  non-finite values: none\n");
    for (const NonFiniteStream& stream : summary.non_finite)
        printf("  non-finite values: %s from frame %d (%s then, %s at the end)\n", stream.stream.c_str(),
               stream.first_frame, CountOf(stream.particles_then, "particle", "particles").c_str(),
               Grouped(stream.particles_at_end).c_str());
    if (!summary.primitives.empty()) {
        unsigned least = 0, most = 0;
        PrimitiveRange(summary.primitives, &least, &most);
        printf("  primitives drawn a frame: %s at frame %d, least %s, most %s\n",
               Grouped(summary.primitives.back()).c_str(), summary.picture_frame, Grouped(least).c_str(),
               Grouped(most).c_str());
    }
    const DrawCounts& counts = summary.last_draw;
    // The clipper's and fragments' counts are shown only where statistics is set. Otherwise the
    // shorter line is printed, so that counts never taken do not appear as zeros.
    if (!summary.primitives.empty()) {
        if (counts.statistics)
            // The clipper's count, which may pass a primitive on in pieces, so may exceed those drawn
            printf("  the draw at frame %d: %s, %s out of the clipper, %s\n", summary.picture_frame,
                   CountOf(counts.primitives, "primitive", "primitives").c_str(), Grouped(counts.clipping_out).c_str(),
                   CountOf(counts.fragments, "fragment", "fragments").c_str());
        else
            printf("  the draw at frame %d: %s\n", summary.picture_frame,
                   CountOf(counts.primitives, "primitive", "primitives").c_str());
        if (summary.build.has_geometry)
            printf("  the geometry stage emits %s primitives a point (max_vertices %d)\n",
                   Fixed(PrimitivesAPoint(summary)).c_str(), summary.build.max_vertices);
    }
    printf("  time a frame (median): update %s, draw %s; a minimal set's beside it: update %s, draw %s\n",
           Ms(summary.times.update_ms).c_str(), Ms(summary.times.draw_ms).c_str(),
           Ms(summary.minimal_times.update_ms).c_str(), Ms(summary.minimal_times.draw_ms).c_str());
    // The figures the costs are weighed on, with their spread; the ratios only where both sets were measured
    const CostVerdict& costs = summary.costs;
    std::string ratios;
    // The ratios are printed as a pair or not at all: 2 for the update and -1 for the draw print
    // neither. When either pass has too few frames to be judged, both are still shown, with a
    // remark that they cannot be relied on for a verdict.
    if (summary.update_over_minimal >= 0 && summary.draw_over_minimal >= 0)
        ratios = " (the set's: update " + Ratio(summary.update_over_minimal) + " times, draw " +
                 Ratio(summary.draw_over_minimal) + " times" +
                 (costs.update.judged && costs.draw.judged ? "" : "; too few frames to judge") + ")";
    printf("  costs weighed on %s, the least frame: update %s, draw %s; the minimal set's: update %s, draw %s%s\n",
           CostClockName(costs.clock), CostFigures(costs.update, false).c_str(),
           CostFigures(costs.draw, false).c_str(), CostFigures(costs.update, true).c_str(),
           CostFigures(costs.draw, true).c_str(), ratios.c_str());
    // One measured pass is enough for this line, and the other then reads "not measured". The
    // branches after it tell apart a GL whose timer queries returned no time from one that has
    // none.
    if (Measured(summary.times.update_gpu_ms) || Measured(summary.times.draw_gpu_ms))
        printf(
            "  GPU time a frame (median, timer queries): update %s, draw %s; the minimal set's: update %s, draw %s\n",
            Ms(summary.times.update_gpu_ms).c_str(), Ms(summary.times.draw_gpu_ms).c_str(),
            Ms(summary.minimal_times.update_gpu_ms).c_str(), Ms(summary.minimal_times.draw_gpu_ms).c_str());
    else if (summary.timer_queries)
        printf("  GPU time a frame: not measured, the timer queries gave no time\n");
    else
        printf("  GPU time a frame: not measured, the GL offers no timer queries\n");
    // A negative changed_share means that there is no comparison with the frame before, so that
    // half of the line is dropped; CheckJson writes null for the same case.
    if (summary.changed_share < 0)
        printf("  picture at frame %d: %s lit\n", summary.picture_frame, Percent(summary.lit_share).c_str());
    else
        printf("  picture at frame %d: %s lit, %s changed since frame %d\n", summary.picture_frame,
               Percent(summary.lit_share).c_str(), Percent(summary.changed_share).c_str(), summary.picture_frame - 1);
}

// The text passes through ValidUtf8 first, because JSON has to be UTF-8. After that only quotes,
// backslashes and control characters below 0x20 need escaping, and the bytes of longer characters
// are copied unchanged.
static std::string JsonString(const std::string& text)
{
    std::string json = "\"";
    // The byte is taken as unsigned because, where char is signed, bytes from 0x80 up would be
    // negative and would fall into the c < 0x20 branch.
    for (unsigned char c : ValidUtf8(text)) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += (char)c;
        } else if (c == '\n') {
            json += "\\n";
        } else if (c == '\t') {
            json += "\\t";
        } else if (c < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            json += escaped;
        } else {
            json += (char)c;
        }
    }
    return json + "\"";
}

// null for what JSON cannot hold
static std::string JsonNumber(double value)
{
    if (!isfinite(value))
        return "null";
    char text[32];
    // Six fixed decimals, so 0.25 is written as 0.250000.
    snprintf(text, sizeof(text), "%.6f", value);
    return text;
}

// A negative time is finite, and JsonNumber alone would write it as a number; testing Measured
// first turns it into null.
static std::string JsonMs(double ms)
{
    return Measured(ms) ? JsonNumber(ms) : std::string("null");
}

static std::string JsonTimes(const PassTimes& times)
{
    return "{\"update\":" + JsonMs(times.update_ms) + ",\"draw\":" + JsonMs(times.draw_ms) + "}";
}

// over_minimal is a ratio and not a time, but it goes through JsonMs because a negative one also
// means that there is none. judged is written beside dearer so that a reader can tell "not dearer"
// from "too few frames to say".
static std::string JsonPassCost(const PassCost& cost)
{
    return "{\"least_ms\":" + JsonMs(cost.least) + ",\"most_ms\":" + JsonMs(cost.most) +
           ",\"frames\":" + std::to_string(cost.frames) + ",\"minimal_least_ms\":" + JsonMs(cost.minimal_least) +
           ",\"minimal_most_ms\":" + JsonMs(cost.minimal_most) +
           ",\"minimal_frames\":" + std::to_string(cost.minimal_frames) +
           ",\"over_minimal\":" + JsonMs(cost.over_minimal) + ",\"judged\":" + (cost.judged ? "true" : "false") +
           ",\"dearer\":" + (cost.dearer ? "true" : "false") + "}";
}

// What the costs were weighed on, each pass's least and most a frame and the verdict
static std::string JsonCosts(const CostVerdict& costs)
{
    // Whatever is neither the processor's clock nor the GPU's is written as "wall", so a clock
    // added to the enum needs its own name here.
    const char* clock = costs.clock == COST_CPU ? "cpu" : costs.clock == COST_GPU ? "gpu" : "wall";
    return std::string("{\"clock\":\"") + clock + "\",\"update\":" + JsonPassCost(costs.update) +
           ",\"draw\":" + JsonPassCost(costs.draw) + "}";
}

static std::string JsonGpuTimes(const PassTimes& times)
{
    return "{\"update\":" + JsonMs(times.update_gpu_ms) + ",\"draw\":" + JsonMs(times.draw_gpu_ms) + "}";
}

// An empty text is how these structures say that there is no reason to give. Writing null for it
// lets a reader of the JSON test one value instead of two.
static std::string JsonOrNull(const std::string& text)
{
    return text.empty() ? std::string("null") : JsonString(text);
}

static std::string JsonLines(const std::vector<std::string>& lines)
{
    std::string json = "[";
    for (size_t i = 0; i < lines.size(); i++) {
        if (i > 0)
            json += ",";
        json += JsonString(lines[i]);
    }
    return json + "]";
}

// Each of the draw's stages, when run: its file, its lines (no heading) and what a geometry stage emitted
static std::string DrawStagesJson(const std::vector<DrawStageInspect>& stages)
{
    // The result is put directly behind members already written, which is why it begins with a
    // comma. Without stages it is empty, so the draw_stages member is absent and not an empty
    // array.
    if (stages.empty())
        return "";
    std::string json = ",\"draw_stages\":[";
    for (size_t i = 0; i < stages.size(); i++) {
        const DrawStageInspect& stage = stages[i];
        const ParticleInspect& inspect = stage.inspect;
        // Two kinds are told apart: a geometry shader, and everything else, which is written as
        // "vertex".
        bool geometry = stage.kind == GL_GEOMETRY_SHADER;
        // The emitted count is a number only for a geometry stage that ran. A vertex stage or one
        // with a why_not gets null, because 0 would say that it ran and emitted nothing.
        json += std::string(i > 0 ? "," : "") + "{\"file\":" + JsonString(stage.file) + ",\"stage\":" +
                (geometry ? "\"geometry\"" : "\"vertex\"") + ",\"why_not\":" + JsonOrNull(inspect.why_not) +
                ",\"records\":" + std::to_string(inspect.records_made) +
                ",\"cut\":" + (inspect.cut ? "true" : "false") +
                ",\"lines\":" + JsonLines(inspect.lines) + ",\"emitted\":" +
                (geometry && inspect.why_not.empty() ? std::to_string(inspect.emitted) : "null") + ",\"error\":";
        if (inspect.non_finite)
            json += "{\"file\":" + JsonString(stage.file) + ",\"line\":" + std::to_string(inspect.line) +
                    ",\"column\":" + std::to_string(inspect.column) + ",\"text\":" + JsonString(inspect.error) + "}";
        else
            json += "null";
        json += "}";
    }
    return json + "]";
}

// Whether the update stage can be inspected, once the front end has read it, and
// --inspect's run when asked
static std::string InspectJson(const InspectShown& shown)
{
    // Two groups of members are added independently: whether the stage can be inspected, once it
    // has been instrumented, and the run itself, when asked for. Each begins with a comma, since
    // CheckJson puts the result between two of its own members, and with neither group the result
    // is empty.
    std::string json;
    if (shown.instrumented)
        json += std::string(",\"inspectable\":") + (shown.why_not.empty() ? "true" : "false") +
                ",\"why_not_inspectable\":" + JsonOrNull(shown.why_not);
    if (!shown.asked)
        return json;
    const ParticleInspect& inspect = shown.inspect;
    // A run that was never reached has no reason of its own in inspect, so one is supplied here.
    // why_not is therefore null only if the run was reached and inspect gives no reason against
    // it.
    std::string why_not = shown.ran ? inspect.why_not : "the frames did not reach it";
    json += ",\"inspect\":{\"particle\":" + std::to_string(inspect.particle) +
            ",\"frame\":" + std::to_string(inspect.frame) + ",\"why_not\":" + JsonOrNull(why_not) +
            ",\"records\":" + std::to_string(inspect.records_made) + ",\"cut\":" + (inspect.cut ? "true" : "false") +
            ",\"lines\":[";
    for (size_t i = 0; i < inspect.lines.size(); i++) {
        if (i > 0)
            json += ",";
        json += JsonString(inspect.lines[i]);
    }
    json += std::string("],\"outputs_equal\":") + (inspect.outputs_equal ? "true" : "false") + ",\"error\":";
    // The line, the column and the text of the error are read only when non_finite is set;
    // otherwise error is null.
    if (inspect.non_finite)
        json += "{\"file\":" + JsonString(shown.file) + ",\"line\":" + std::to_string(inspect.line) +
                ",\"column\":" + std::to_string(inspect.column) + ",\"text\":" + JsonString(inspect.error) + "}";
    else
        json += "null";
    // The draw's stages go inside the inspect object, before the brace that ends it, so they
    // appear only when a particle was asked for.
    return json + DrawStagesJson(shown.draw_stages) + "}";
}

// The series where they were kept, as the object's last member
static std::string Closed(const std::string& json, const CheckSummary& summary)
{
    // CheckJson leaves its object open on each of its three ways out and has it closed here. With
    // a series, the first of the two last braces ends the series and the second ends the whole
    // object.
    if (!summary.series.wanted)
        return json + "}";
    return json + ",\"series\":{" + SeriesJson(summary.series) + "}}";
}

void PrintJson(const CheckSummary& summary, const Findings& findings)
{
    printf("%s\n", CheckJson(summary, findings).c_str());
}

// Builds the object in one string, each piece bringing the comma that parts it from the one
// before. A member added after the dynamics would have to be written on all three ways out, or in
// Closed.
std::string CheckJson(const CheckSummary& summary, const Findings& findings)
{
    std::string json = "{\"dir\":" + JsonString(summary.dir);
    json += ",\"errors\":" + std::to_string(ErrorCount(findings)) +
            ",\"warnings\":" + std::to_string(WarningCount(findings));
    json += ",\"findings\":[";
    for (size_t i = 0; i < findings.size(); i++) {
        const Finding& finding = findings[i];
        json += i == 0 ? "{" : ",{";
        json += "\"file\":" + JsonString(finding.file);
        // NO_LINE marks a missing line and a missing column alike, and both become null so that
        // the marker itself never reaches a reader.
        json += ",\"line\":" + (finding.line == NO_LINE ? std::string("null") : std::to_string(finding.line));
        json += ",\"column\":" + (finding.column == NO_LINE ? std::string("null") : std::to_string(finding.column));
        json += ",\"severity\":" + JsonString(finding.severity);
        json += ",\"text\":" + JsonString(finding.text) + "}";
    }
    json += "],\"gl\":{\"renderer\":" + JsonString(summary.build.renderer) +
            ",\"version\":" + JsonString(summary.build.gl_version) +
            ",\"glsl_version\":" + JsonString(summary.build.glsl_version) + "}";
    json += ",\"frames_asked\":" + std::to_string(summary.frames_asked);
    json += ",\"frames_run\":" + std::to_string(summary.frames_run);
    json += std::string(",\"ctrl_prog_linked\":") + (summary.build.ctrl_linked ? "true" : "false");
    json += std::string(",\"render_prog_linked\":") + (summary.build.render_linked ? "true" : "false");
    json += ",\"captures\":[";
    for (size_t i = 0; i < summary.build.captures.size(); i++) {
        if (i > 0)
            json += ',';
        json += JsonString(summary.build.captures[i]);
    }
    json += "],\"geometry\":";
    GeometryShown geometry = ShownGeometry(summary.build);
    // The three cases keep three forms: an object of nulls for a stage whose program did not link,
    // a filled object for a known layout, and a plain null where there is no stage.
    if (geometry == GEOMETRY_UNLINKED)
        json += "{\"input\":null,\"output\":null,\"max_vertices\":null}";
    else if (geometry == GEOMETRY_LAYOUT)
        json += "{\"input\":" + JsonString(summary.build.geometry_in) +
                ",\"output\":" + JsonString(summary.build.geometry_out) +
                ",\"max_vertices\":" + std::to_string(summary.build.max_vertices) + "}";
    else
        json += "null";
    json += InspectJson(summary.inspected);
    json += ",\"dynamics\":";
    // dynamics is an object in every case, but here it holds just the reason why no frames ran, so
    // a reader has to look for skipped and ended_early before the figures.
    if (!summary.frames_skipped.empty()) {
        json += "{\"skipped\":" + JsonString(summary.frames_skipped) + "}";
        return Closed(json, summary);
    }
    if (!summary.ended_early.empty()) {
        json += "{\"ended_early\":" + JsonString(summary.ended_early) + "}";
        // The series is still added after an early end, so what was gathered up to then is not
        // lost.
        return Closed(json, summary);
    }
    json += "{\"never_moved_share\":" + JsonNumber(summary.never_moved_share);
    json += std::string(",\"update_changed\":") + (summary.update_changed ? "true" : "false");
    json += ",\"non_finite\":[";
    for (size_t i = 0; i < summary.non_finite.size(); i++) {
        const NonFiniteStream& stream = summary.non_finite[i];
        json += (i == 0 ? "{" : ",{") + std::string("\"stream\":") + JsonString(stream.stream) +
                ",\"first_frame\":" + std::to_string(stream.first_frame) +
                ",\"particles_then\":" + std::to_string(stream.particles_then) +
                ",\"particles_at_end\":" + std::to_string(stream.particles_at_end) + "}";
    }
    json += "],\"primitives_per_frame\":[";
    for (size_t i = 0; i < summary.primitives.size(); i++) {
        if (i > 0)
            json += ',';
        json += std::to_string(summary.primitives[i]);
    }
    const DrawCounts& counts = summary.last_draw;
    json += "],\"primitives_a_point\":" + JsonNumber(PrimitivesAPoint(summary));
    // on_screen and fragments depend on statistics and are null without it, while
    // fragments_written comes from samples_passed and is written either way.
    json += ",\"draw\":{\"primitives\":" + std::to_string(counts.primitives) +
            ",\"on_screen\":" + (counts.statistics ? std::to_string(counts.clipping_out) : "null") +
            ",\"fragments\":" + (counts.statistics ? std::to_string(counts.fragments) : "null") +
            ",\"fragments_written\":" + std::to_string(counts.samples_passed) + "}";
    json += ",\"ms\":" + JsonTimes(summary.times) + ",\"gpu_ms\":" + JsonGpuTimes(summary.times);
    // These are ratios, passed through JsonMs so that a negative one becomes null.
    json += ",\"over_minimal_set\":{\"update\":" + JsonMs(summary.update_over_minimal) +
            ",\"draw\":" + JsonMs(summary.draw_over_minimal) + "}";
    json += ",\"minimal_set_ms\":" + JsonTimes(summary.minimal_times) +
            ",\"minimal_set_gpu_ms\":" + JsonGpuTimes(summary.minimal_times);
    json += ",\"costs\":" + JsonCosts(summary.costs);
    const DrawCounts& minimal = summary.minimal_draw;
    json += ",\"minimal_set_draw\":{\"primitives\":" + std::to_string(minimal.primitives) +
            ",\"fragments\":" + (minimal.statistics ? std::to_string(minimal.fragments) : "null") + "}";
    json += ",\"lit_pixels\":" + std::to_string(summary.lit_pixels);
    json += ",\"picture_frame\":" + std::to_string(summary.picture_frame);
    json += ",\"lit_share\":" + JsonNumber(summary.lit_share);
    // The sign is tested before JsonNumber is called, as a negative share is finite and would
    // otherwise be written as a number.
    json +=
        ",\"changed_share\":" + (summary.changed_share < 0 ? std::string("null") : JsonNumber(summary.changed_share));
    json += "}";
    return Closed(json, summary);
}
