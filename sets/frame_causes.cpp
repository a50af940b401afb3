#include "sets/frame_causes.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/shell_words.h"
#include "sets/glsl_text.h"
#include "shaders/shader_set.h"

static const char COMPONENTS[] = "xyzw";
// A pixel is lit from this channel level up: below it a screen shows black (the
// end-to-end tests' 3 % too)
static const int LIT_LEVEL = 8;

// The picture is black when fewer pixels than this share are lit: no set draws
// fewer than a few thousand of its million particles on screen
static const double BLACK_SHARE = 0.0001;
// The picture stands still when no more pixels than this share change from the
// frame before the last: GL draws the same frame bit for bit, so any change counts
static const double STILL_SHARE = 0.0;
// Lit but nearly empty below this share: a set meant to be watched lights more
// than a thousandth of the screen (the gallery's least lights over 1 %)
static const double NEARLY_EMPTY_SHARE = 0.002;
// Mostly off-screen when fewer than this share of the primitives survive clipping
static const double ON_SCREEN_SHARE = 0.1;
// The particles sit in a few pixels when their positions spread over less than
// this in every axis: a thousandth of the shipped set's galaxy
static const float FEW_PIXELS_SPREAD = 0.003f;
// and when the fragments written are this many a lit pixel and more
static const unsigned FRAGMENTS_A_LIT_PIXEL = 100;
// Growth without bound: a largest magnitude that grows by at least this factor a
// frame over this many read-backs running, and to this many times its first
static const double GROWTH_A_FRAME = 1.05;
static const int GROWTH_READ_BACKS = 3;
static const double GROWTH_OVERALL = 1000.0;
// Converging to one value: a spread that shrinks to this share of its first
static const double CONVERGED_SHARE = 1e-4;

static std::string Figure(double value)
{
    char text[32];
    snprintf(text, sizeof(text), fabs(value) >= 1e5 || (value != 0 && fabs(value) < 1e-3) ? "%.3g" : "%.4g", value);
    return text;
}

// The first line of the text that holds word, as a finding's line and column
static Declaration LineWith(const char* text, const std::string& word)
{
    Declaration found;
    std::vector<std::string> lines = CodeLines(text);
    for (size_t i = 0; i < lines.size(); i++) {
        size_t at = FindWord(lines[i], word);
        if (at != std::string::npos) {
            found.line = (int)i + 1;
            found.column = (int)at + 1;
            return found;
        }
    }
    return found;
}

// The stage whose gl_Position the clipper gets: the geometry stage's, unless it
// passes on the vertex stage's (gl_in[...].gl_Position)
static void PositionWriter(const ShaderSetTexts& set, bool has_geometry, int* file, Declaration* where)
{
    *file = FILE_RENDER_VERTEX;
    if (has_geometry) {
        Declaration line = LineWith(set.Text(FILE_RENDER_GEOMETRY), "gl_Position");
        std::string source = SourceLine(set.Text(FILE_RENDER_GEOMETRY), line.line);
        if (line.line != NO_LINE && FindWord(source, "gl_in") == std::string::npos) {
            *file = FILE_RENDER_GEOMETRY;
            *where = line;
            return;
        }
    }
    *where = LineWith(set.Text(FILE_RENDER_VERTEX), "gl_Position");
}

// Where the fragment stage writes its colour: the first assignment to its vec4
// out, else its declaration; before holds the out's name
static Declaration ColourWritten(const char* text)
{
    static const std::regex OUTPUT(R"(\bout\s+vec4\s+(\w+)\s*;)");
    Declaration found;
    std::vector<std::string> lines = CodeLines(text);
    for (size_t i = 0; i < lines.size(); i++) {
        std::smatch match;
        if (!std::regex_search(lines[i], match, OUTPUT))
            continue;
        found.before = match[1].str();
        found.line = (int)i + 1;
        found.column = (int)match.position(1) + 1;
        for (size_t next = i + 1; next < lines.size(); next++) {
            size_t at = FindWord(lines[next], found.before);
            size_t equals = at == std::string::npos ? at : lines[next].find('=', at);
            if (equals != std::string::npos && lines[next].compare(equals, 2, "==") != 0) {
                found.line = (int)next + 1;
                found.column = (int)at + 1;
                break;
            }
        }
        return found;
    }
    return found;
}

static std::string Spread(const StreamFigures& figures)
{
    return Figure(figures.most[0] - figures.least[0]) + " in x, " + Figure(figures.most[1] - figures.least[1]) +
           " in y, " + Figure(figures.most[2] - figures.least[2]) + " in z";
}

static float LargestSpread(const StreamFigures& figures)
{
    float largest = 0;
    for (int component = 0; component < 3; component++) {
        float spread = figures.most[component] - figures.least[component];
        largest = spread > largest ? spread : largest;
    }
    return largest;
}

// Why the picture is black, by what the draw's stages passed on
static void ReportBlackPicture(const FramesSeen& seen, const ShaderSetTexts& set, const StreamWatch& watch,
                               Findings* findings)
{
    const DrawCounts& counts = seen.last_draw;
    int frames = seen.picture_frame;
    std::string black = "the picture at frame " + std::to_string(frames) + " is black: " + Grouped(seen.lit_pixels) +
                        " of " + Grouped(PIXELS) + " pixels lit";
    std::string drawn = CountOf(counts.primitives, "primitive", "primitives") + " drawn";
    if (counts.primitives == 0) {
        AddFinding(findings, seen.dir, NO_LINE, NO_LINE, "error", black + ": the draw emitted no primitive");
        return;
    }
    std::string fragment_path = PathInSet(seen.dir, FILE_RENDER_FRAGMENT);
    if (counts.statistics && counts.clipping_in > 0 && counts.clipping_out == 0) {
        int file = FILE_RENDER_VERTEX;
        Declaration where;
        PositionWriter(set, seen.has_geometry, &file, &where);
        AddFinding(findings, PathInSet(seen.dir, file), where.line, where.column, "error",
                   black + ": " +
                       (counts.clipping_in == 1 ? std::string("its one primitive")
                                                : "every one of the " + Grouped(counts.clipping_in) + " primitives") +
                       " is clipped, so none reaches the rasterizer; " + SET_FILE_NAMES[file] +
                       " writes gl_Position: look at its w (above 0) and its z range (within -w to w), and x and y " +
                       "within -w to w");
        return;
    }
    if (counts.samples_passed == 0) {
        Declaration discard = LineWith(set.Text(FILE_RENDER_FRAGMENT), "discard");
        if (counts.statistics)
            AddFinding(findings, fragment_path, discard.line, discard.column, "error",
                       black + ": " + CountOf(counts.clipping_out, "primitive reaches", "primitives reach") +
                           " the rasterizer and " + CountOf(counts.fragments, "fragment runs", "fragments run") +
                           ", but renderfs.fx writes none" +
                           (discard.line != NO_LINE ? ": its discard takes every fragment" : ""));
        else
            AddFinding(findings, fragment_path, discard.line, discard.column, "error",
                       black + ": " + drawn + ", and no fragment written: every primitive is clipped (look at the w " +
                           "and z of gl_Position) or renderfs.fx discards every fragment");
        return;
    }
    // Many fragments written into a few lit pixels: the particles are drawn on top of each other
    const StreamFigures* positions =
        watch.history[STREAM_POS].empty() ? nullptr : &watch.history[STREAM_POS].back();
    if (seen.lit_pixels > 0 && counts.samples_passed > FRAGMENTS_A_LIT_PIXEL * seen.lit_pixels) {
        std::string few = black + ", with " + CountOf(counts.samples_passed, "fragment", "fragments") +
                          " written: the particles sit in " +
                          "a few pixels; ";
        if (positions != nullptr && positions->any_finite && LargestSpread(*positions) < FEW_PIXELS_SPREAD) {
            AddFinding(findings, PathInSet(seen.dir, FILE_UPDATE_VERTEX), NO_LINE, NO_LINE, "error",
                       few + "nextpos spreads over " + Spread(*positions) + " across the " + Grouped(PARTICLE_COUNT) +
                           " particles at frame " + std::to_string(positions->frame));
        } else {
            int file = FILE_RENDER_VERTEX;
            Declaration where;
            PositionWriter(set, seen.has_geometry, &file, &where);
            AddFinding(findings, PathInSet(seen.dir, file), where.line, where.column, "error",
                       few + "nextpos spreads over " +
                           (positions != nullptr && positions->any_finite ? Spread(*positions) : std::string("?")) +
                           ", and the gl_Position " + SET_FILE_NAMES[file] + " writes puts them together");
        }
        return;
    }
    Declaration colour = ColourWritten(set.Text(FILE_RENDER_FRAGMENT));
    AddFinding(findings, fragment_path, colour.line, colour.column, "error",
               black + ": renderfs.fx writes " + CountOf(counts.samples_passed, "fragment", "fragments") +
                   ", and they are black: " +
                   "look at the colour it writes" + (colour.before.empty() ? "" : " (" + colour.before + ")"));
}

// A lit picture with little on it
static void ReportSparsePicture(const FramesSeen& seen, Findings* findings)
{
    const DrawCounts& counts = seen.last_draw;
    std::string figures = Grouped(seen.lit_pixels) + " of " + Grouped(PIXELS) + " pixels lit, from " +
                          CountOf(counts.primitives, "primitive", "primitives") + " drawn";
    if (counts.statistics)
        figures += ", " + Grouped(counts.clipping_out) + " out of the clipper for " + Grouped(counts.clipping_in) +
                   " into it";
    std::string at = "the picture at frame " + std::to_string(seen.picture_frame);
    if (counts.statistics && counts.clipping_in > 0 && counts.clipping_out < ON_SCREEN_SHARE * counts.clipping_in)
        AddFinding(findings, seen.dir, NO_LINE, NO_LINE, "warning", at + " is mostly off-screen: " + figures);
    else if (seen.lit_share < NEARLY_EMPTY_SHARE)
        AddFinding(findings, seen.dir, NO_LINE, NO_LINE, "warning", at + " is nearly empty: " + figures);
}

// Growth without bound, and convergence to one value, over the read-backs
void ReportTrends(const FramesSeen& seen, const StreamWatch& watch, Findings* findings)
{
    std::string update = PathInSet(seen.dir, FILE_UPDATE_VERTEX);
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        const std::vector<StreamFigures>& history = watch.history[stream];
        int running = 0;
        for (size_t i = 1; i < history.size(); i++) {
            const StreamFigures& was = history[i - 1];
            const StreamFigures& now = history[i];
            int frames = now.frame - was.frame;
            double factor = was.largest > 0 && now.any_finite && frames > 0
                                ? pow(now.largest / was.largest, 1.0 / frames)
                                : 0;
            running = factor >= GROWTH_A_FRAME ? running + 1 : 0;
            if (running >= GROWTH_READ_BACKS && now.largest >= GROWTH_OVERALL * history[0].largest) {
                double overflow = now.frame + log(FLOAT_MAX / now.largest) / log(factor);
                AddFinding(findings, update, NO_LINE, NO_LINE, "warning",
                           std::string(CAPTURE_NAMES[stream]) + " grows without bound: its largest magnitude is " +
                               Figure(history[0].largest) + " at frame " + std::to_string(history[0].frame) + " and " +
                               Figure(now.largest) + " at frame " + std::to_string(now.frame) + ", \u00D7" +
                               Figure(factor) + " a frame; at that rate it passes the float range at frame " +
                               std::to_string((long long)overflow) +
                               GoThereText(seen.dir, now.largest_particle, CAPTURE_NAMES[stream],
                                           now.largest_component, was.frame));
                break;
            }
        }
    }
    const std::vector<StreamFigures>& positions = watch.history[STREAM_POS];
    if (positions.size() >= 2 && positions.back().any_finite && positions[0].any_finite) {
        float first = LargestSpread(positions[0]), last = LargestSpread(positions.back());
        if (first > 0 && last <= CONVERGED_SHARE * first)
            AddFinding(findings, update, NO_LINE, NO_LINE, "warning",
                       "every particle converges to one position: nextpos spreads over " + Spread(positions[0]) +
                           " at frame " + std::to_string(positions[0].frame) + " and " + Spread(positions.back()) +
                           " at frame " + std::to_string(positions.back().frame));
    }
}

static bool IsLit(const unsigned char* pixel)
{
    return pixel[0] >= LIT_LEVEL || pixel[1] >= LIT_LEVEL || pixel[2] >= LIT_LEVEL;
}

long long LitPixels(const std::vector<unsigned char>& picture)
{
    long long lit = 0;
    for (size_t at = 0; at + 3 <= picture.size(); at += 3)
        lit += IsLit(&picture[at]);
    return lit;
}

long long ChangedPixels(const std::vector<unsigned char>& picture, const std::vector<unsigned char>& before)
{
    long long changed = 0;
    for (size_t at = 0; at + 3 <= picture.size() && at + 3 <= before.size(); at += 3)
        changed += memcmp(&picture[at], &before[at], 3) != 0;
    return changed;
}

std::string GoThereText(const std::string& dir, int particle, const char* stream, int component, int frame_before)
{
    return "; first met at particle " + std::to_string(particle) + ", " + stream + "." + COMPONENTS[component] +
           ": zuna-live " + ShellWord(dir) + " --at " + std::to_string(frame_before) + " --trace " +
           std::to_string(particle);
}

void ReportNonFinite(const FramesSeen& seen, const StreamWatch& watch, Findings* findings)
{
    std::string update = PathInSet(seen.dir, FILE_UPDATE_VERTEX);
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        if (watch.first_bad_frame[stream] == 0)
            continue;
        std::string frame = std::to_string(watch.first_bad_frame[stream]);
        // Made again from a clean state, the frame is the one it was made in; carried,
        // it was there in the first frame watched
        std::string when = !watch.made_found[stream] ? "first seen at frame " + frame
                           : watch.bad_carried[stream] ? "held already at frame " + frame + ", the first watched,"
                                                       : "made at frame " + frame;
        AddFinding(findings, update, NO_LINE, NO_LINE, "error",
                   std::string(CAPTURE_NAMES[stream]) + " holds NaN or infinity: " + when + " in " +
                       CountOf(watch.bad_then[stream], "particle", "particles") + ", " +
                       Grouped(watch.bad_now[stream]) + " at frame " + std::to_string(watch.bad_now_frame[stream]) +
                       (watch.made_found[stream] ? ""
                                                 : " (the streams are read every " + std::to_string(READ_BACK_EVERY) +
                                                       " frames)") +
                       GoThereText(seen.dir, watch.first_bad_particle[stream], CAPTURE_NAMES[stream],
                                   watch.first_bad_component[stream], watch.frame_before_bad[stream]));
    }
}

void ReportNeverMoved(const FramesSeen& seen, const StreamWatch& watch, Findings* findings)
{
    if (seen.never_moved_share >= 1.0)
        AddFinding(findings, PathInSet(seen.dir, FILE_UPDATE_VERTEX), NO_LINE, NO_LINE, "warning",
                   "no particle moved in " + CountOf(seen.frames_watched, "frame", "frames") +
                       ": every nextpos.xyz is as seeded" +
                       (watch.changed ? "" : ", and the update changed nothing in any stream"));
}

void ReportNoPrimitive(const FramesSeen& seen, Findings* findings)
{
    if (!seen.any_primitive)
        AddFinding(findings, PathInSet(seen.dir, seen.has_geometry ? FILE_RENDER_GEOMETRY : FILE_RENDER_VERTEX),
                   NO_LINE, NO_LINE, "error",
                   std::string(seen.has_geometry ? "the geometry stage" : "the draw") +
                       " emitted no primitive in " +
                       (seen.counted_frames == 1 ? std::string("the one frame counted")
                                                 : "any of the " + std::to_string(seen.counted_frames) + " frames") +
                       ", so nothing is drawn");
}

void ReportPicture(const FramesSeen& seen, const ShaderSetTexts& set, const StreamWatch& watch, Findings* findings)
{
    int frame = seen.picture_frame;
    if (seen.lit_share < BLACK_SHARE)
        ReportBlackPicture(seen, set, watch, findings);
    else if (seen.changed_share >= 0 && seen.changed_share <= STILL_SHARE)
        AddFinding(findings, seen.dir, NO_LINE, NO_LINE, "warning",
                   "the picture does not change: frame " + std::to_string(frame) + " is frame " +
                       std::to_string(frame - 1) + " pixel for pixel");
    if (seen.lit_share >= BLACK_SHARE)
        ReportSparsePicture(seen, findings);
}

void ReportFrameCauses(const FramesSeen& seen, const ShaderSetTexts& set, const StreamWatch& watch,
                       Findings* findings)
{
    ReportNonFinite(seen, watch, findings);
    ReportTrends(seen, watch, findings);
    ReportNeverMoved(seen, watch, findings);
    ReportNoPrimitive(seen, findings);
    ReportPicture(seen, set, watch, findings);
}
