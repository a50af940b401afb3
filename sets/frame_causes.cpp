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
// and when the fragments written are this many a lit pixel and more (a written
// pixel, for points collapsed onto a line)
static const unsigned FRAGMENTS_A_LIT_PIXEL = 100;
// Partly clipped from this share of the primitives clipped, short of mostly
// off-screen: the gallery's sets clip none, culling what they do not show, and
// half the points behind the camera clip half
static const double CLIPPED_SHARE = 0.25;
// Mostly black from this share of the pixels the draw writes left black (below
// LIT_LEVEL): the gallery's faded stars leave at most 5 % so
static const double MOSTLY_BLACK_SHARE = 0.5;
// Collapsed when the pixels written spread over less than this across their
// main axis (on a line) or along it (on a point), and on a line only when long:
// a rasterized line is under a pixel wide (0.35 across it), the gallery's least
// spread over 100 across its main axis
static const double LINE_WIDTH = 1.0;
static const double POINT_WIDTH = 2.0;
static const double LINE_LENGTH = 20.0;
// The positions read back lie on a line when their spread across their main
// axis is under this share of their spread along it
static const double COLLINEAR_SHARE = 1e-3;
// A geometry stage emits for only a share of its points when it emits at most
// this share of the primitives a point an earlier build's did on the same
// particles: the gallery's change by under a sixth in 30 frames, a drop by design
// (fireworks' unlaunched sparks, 55 %) being the same in every build
static const double GEOMETRY_SHARE = 0.75;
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

// The last line of the text that writes name (an assignment to it or to a part
// of it: "name =", "name.w +=", "name[0] ="), as a finding's line and column
static Declaration LastWrite(const char* text, const std::string& name)
{
    static const std::regex WRITTEN(R"(^\s*(\.\s*\w+|\[[^\]]*\])?\s*([-+*/]?=)(?!=))");
    Declaration found;
    std::vector<std::string> lines = CodeLines(text);
    for (size_t i = 0; i < lines.size(); i++) {
        for (size_t at = FindWord(lines[i], name); at != std::string::npos;
             at = FindWord(lines[i], name, at + name.size())) {
            std::string after = lines[i].substr(at + name.size());
            if (std::regex_search(after, WRITTEN)) {
                found.line = (int)i + 1;
                found.column = (int)at + 1;
            }
        }
    }
    return found;
}

// Where the update writes a stream last, the line its state's findings stand on
static Declaration StreamWritten(const ShaderSetTexts& set, int stream)
{
    return LastWrite(set.Text(FILE_UPDATE_VERTEX), CAPTURE_NAMES[stream]);
}

// The stage whose gl_Position the clipper gets, and the line that writes it last:
// the geometry stage's, unless all it does is pass on the vertex stage's
// (gl_Position = gl_in[...].gl_Position)
static void PositionWriter(const ShaderSetTexts& set, bool has_geometry, int* file, Declaration* where)
{
    static const std::regex PASSED_ON(R"(gl_Position\s*=\s*gl_in\s*\[[^\]]*\]\s*\.\s*gl_Position\s*;)");
    *file = FILE_RENDER_VERTEX;
    if (has_geometry) {
        Declaration line = LastWrite(set.Text(FILE_RENDER_GEOMETRY), "gl_Position");
        std::string source = SourceLine(set.Text(FILE_RENDER_GEOMETRY), line.line);
        if (line.line != NO_LINE && !std::regex_search(source.substr(line.column - 1), PASSED_ON)) {
            *file = FILE_RENDER_GEOMETRY;
            *where = line;
            return;
        }
    }
    *where = LastWrite(set.Text(FILE_RENDER_VERTEX), "gl_Position");
    if (where->line == NO_LINE)
        *where = LineWith(set.Text(FILE_RENDER_VERTEX), "gl_Position");
}

// A finding on the line that writes the gl_Position the clipper gets
static void AddOnPosition(const FramesSeen& seen, const ShaderSetTexts& set, Findings* findings,
                          const char* severity, const std::string& text_before_file, const std::string& text_after)
{
    int file = FILE_RENDER_VERTEX;
    Declaration where;
    PositionWriter(set, seen.has_geometry, &file, &where);
    AddFinding(findings, PathInSet(seen.dir, file), where.line, where.column, severity,
               text_before_file + SET_FILE_NAMES[file] + text_after);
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

// Where the geometry stage emits, else the draw's own file
static void AddOnEmit(const FramesSeen& seen, const ShaderSetTexts& set, Findings* findings, const std::string& text)
{
    if (!seen.has_geometry) {
        AddFinding(findings, seen.dir, NO_LINE, NO_LINE, "error", text);
        return;
    }
    Declaration emit = LineWith(set.Text(FILE_RENDER_GEOMETRY), "EmitVertex");
    AddFinding(findings, PathInSet(seen.dir, FILE_RENDER_GEOMETRY), emit.line, emit.column, "error", text);
}

static std::string Percent(double share)
{
    char text[16];
    snprintf(text, sizeof(text), share >= 0.1 ? "%.0f %%" : "%.1f %%", share * 100);
    return text;
}

// Whether the positions the update wrote last lie on one line (or at one point):
// their spread across the main axis of the finite ones a tiny share of theirs along it
static bool PositionsCollinear(const StreamWatch& watch)
{
    const std::vector<uint32_t>& words = watch.previous[STREAM_POS];
    if (words.size() < (size_t)PARTICLE_COUNT * FLOATS_A_PARTICLE)
        return false;
    double sum[3] = {}, product[3][3] = {};
    long long count = 0;
    for (size_t at = 0; at < words.size(); at += FLOATS_A_PARTICLE) {
        float p[3];
        memcpy(p, &words[at], sizeof(p));
        if (!isfinite(p[0]) || !isfinite(p[1]) || !isfinite(p[2]))
            continue;
        count++;
        for (int i = 0; i < 3; i++) {
            sum[i] += p[i];
            for (int j = 0; j < 3; j++)
                product[i][j] += (double)p[i] * p[j];
        }
    }
    if (count < 2)
        return false;
    // The covariance's eigenvalues by Jacobi rotations: a 3 x 3 needs a few sweeps
    double c[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            c[i][j] = product[i][j] / count - sum[i] / count * sum[j] / count;
    for (int sweep = 0; sweep < 12; sweep++) {
        for (int p = 0; p < 2; p++) {
            for (int q = p + 1; q < 3; q++) {
                if (fabs(c[p][q]) < 1e-300)
                    continue;
                double theta = (c[q][q] - c[p][p]) / (2 * c[p][q]);
                double t = (theta >= 0 ? 1 : -1) / (fabs(theta) + sqrt(theta * theta + 1));
                double cs = 1 / sqrt(t * t + 1), sn = t * cs;
                for (int k = 0; k < 3; k++) {
                    double kp = c[k][p], kq = c[k][q];
                    c[k][p] = cs * kp - sn * kq;
                    c[k][q] = sn * kp + cs * kq;
                }
                for (int k = 0; k < 3; k++) {
                    double pk = c[p][k], qk = c[q][k];
                    c[p][k] = cs * pk - sn * qk;
                    c[q][k] = sn * pk + cs * qk;
                }
            }
        }
    }
    double values[3] = {c[0][0], c[1][1], c[2][2]};
    double largest = values[0], second = -1;
    for (double value : values)
        largest = value > largest ? value : largest;
    bool skipped = false;
    for (double value : values) {
        if (value == largest && !skipped) {
            skipped = true;
            continue;
        }
        second = value > second ? value : second;
    }
    return largest <= 0 || sqrt(second > 0 ? second : 0) < COLLINEAR_SHARE * sqrt(largest);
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
        AddOnEmit(seen, set, findings, black + ": the draw emitted no primitive");
        return;
    }
    std::string fragment_path = PathInSet(seen.dir, FILE_RENDER_FRAGMENT);
    if (counts.statistics && counts.clipping_in > 0 && counts.clipping_out == 0) {
        AddOnPosition(seen, set, findings, "error",
                      black + ": " +
                          (counts.clipping_in == 1 ? std::string("its one primitive")
                                                   : "every one of the " + Grouped(counts.clipping_in) +
                                                         " primitives") +
                          " is clipped, so none reaches the rasterizer; ",
                      " writes gl_Position: look at its w (above 0) and its z range (within -w to w), and x and y "
                      "within -w to w");
        return;
    }
    // Primitives through the clipper that cover no pixel (w = 0): the fragment stage never ran
    if (counts.statistics && counts.samples_passed == 0 && counts.fragments == 0) {
        AddOnPosition(seen, set, findings, "error",
                      black + ": " + Grouped(counts.clipping_out) + " primitives reach the rasterizer, but they " +
                          "cover no pixel, so renderfs.fx never runs; ",
                      " writes gl_Position: look at its w (above 0: with w = 0 a point passes the clipper and " +
                          std::string("lands nowhere)"));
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
            Declaration written = StreamWritten(set, STREAM_POS);
            AddFinding(findings, PathInSet(seen.dir, FILE_UPDATE_VERTEX), written.line, written.column, "error",
                       few + "nextpos spreads over " + Spread(*positions) + " across the " + Grouped(PARTICLE_COUNT) +
                           " particles at frame " + std::to_string(positions->frame));
        } else {
            AddOnPosition(seen, set, findings, "error",
                          few + "nextpos spreads over " +
                              (positions != nullptr && positions->any_finite ? Spread(*positions) : std::string("?")) +
                              ", and the gl_Position ",
                          " writes puts them together");
        }
        return;
    }
    Declaration colour = ColourWritten(set.Text(FILE_RENDER_FRAGMENT));
    AddFinding(findings, fragment_path, colour.line, colour.column, "error",
               black + ": renderfs.fx writes " + CountOf(counts.samples_passed, "fragment", "fragments") +
                   ", and they are black: " +
                   "look at the colour it writes" + (colour.before.empty() ? "" : " (" + colour.before + ")"));
}

// Every pixel written on one line or at one point: on the update's nextpos when the
// positions themselves lie so, else on the gl_Position that puts them there
static bool ReportCollapsed(const FramesSeen& seen, const ShaderSetTexts& set, const StreamWatch& watch,
                            Findings* findings)
{
    const PixelSpread& written = seen.written;
    // Collapsed only when many fragments share each pixel: a draw of a few points is not
    if (!seen.written_measured || written.pixels == 0 ||
        seen.last_draw.samples_passed < FRAGMENTS_A_LIT_PIXEL * written.pixels)
        return false;
    bool point = written.major < POINT_WIDTH;
    if (!point && !(written.minor < LINE_WIDTH && written.major >= LINE_LENGTH))
        return false;
    char spread[96];
    snprintf(spread, sizeof(spread), "%.1f pixels along %s and %.1f across it", written.major * 2,
             point ? "it" : "the line", written.minor * 2);
    std::string text = "the picture at frame " + std::to_string(seen.picture_frame) + " puts every point " +
                       (point ? "at one point" : "on one line") + ": the " + Grouped(written.pixels) +
                       " pixels the draw writes spread over " + spread + " (twice their standard deviation); ";
    if (PositionsCollinear(watch)) {
        Declaration where = StreamWritten(set, STREAM_POS);
        AddFinding(findings, PathInSet(seen.dir, FILE_UPDATE_VERTEX), where.line, where.column, "warning",
                   text + "the positions tfvs.fx writes lie so: look at the nextpos it writes");
    } else {
        AddOnPosition(seen, set, findings, "warning",
                      text + "the positions tfvs.fx writes do not, so the gl_Position ",
                      " writes puts them there: look at its x and y (a swizzle, a lost component)");
    }
    return true;
}

// A lit picture with little on it, or with much of the draw lost: clipped, or black
static void ReportSparsePicture(const FramesSeen& seen, const ShaderSetTexts& set, const StreamWatch& watch,
                                Findings* findings)
{
    if (ReportCollapsed(seen, set, watch, findings))
        return;
    const DrawCounts& counts = seen.last_draw;
    std::string figures = Grouped(seen.lit_pixels) + " of " + Grouped(PIXELS) + " pixels lit, from " +
                          CountOf(counts.primitives, "primitive", "primitives") + " drawn";
    if (counts.statistics)
        figures += ", " + Grouped(counts.clipping_out) + " out of the clipper for " + Grouped(counts.clipping_in) +
                   " into it";
    std::string at = "the picture at frame " + std::to_string(seen.picture_frame);
    unsigned on_screen = counts.clipping_out < counts.clipping_in ? counts.clipping_out : counts.clipping_in;
    double clipped = counts.clipping_in > 0 ? 1.0 - (double)on_screen / counts.clipping_in : 0;
    if (counts.statistics && counts.clipping_in > 0 && counts.clipping_out < ON_SCREEN_SHARE * counts.clipping_in) {
        AddOnPosition(seen, set, findings, "warning", at + " is mostly off-screen: " + figures + "; ",
                      " writes gl_Position: look at its x and y (within -w to w), its w (above 0) and its z " +
                          std::string("(within -w to w)"));
        return;
    }
    if (counts.statistics && clipped >= CLIPPED_SHARE)
        AddOnPosition(seen, set, findings, "warning",
                      at + " loses " + Percent(clipped) + " of its primitives to the clipper: " +
                          Grouped(counts.clipping_in - on_screen) + " of " + Grouped(counts.clipping_in) +
                          " behind the camera (w at or below 0), past the near or far plane, or off the sides; ",
                      " writes gl_Position: look at its w (above 0) and its z (within -w to w)");
    if (seen.lit_share < NEARLY_EMPTY_SHARE)
        AddFinding(findings, seen.dir, NO_LINE, NO_LINE, "warning", at + " is nearly empty: " + figures);
    if (seen.written_measured && seen.written.pixels > 0) {
        double black = 1.0 - (double)seen.lit_pixels / seen.written.pixels;
        if (black >= MOSTLY_BLACK_SHARE) {
            Declaration colour = ColourWritten(set.Text(FILE_RENDER_FRAGMENT));
            AddFinding(findings, PathInSet(seen.dir, FILE_RENDER_FRAGMENT), colour.line, colour.column, "warning",
                       at + " is mostly black: " + Percent(black) + " of the " + Grouped(seen.written.pixels) +
                           " pixels the draw writes are black (" + Grouped(seen.lit_pixels) +
                           " lit); renderfs.fx writes them: look at the colour it writes" +
                           (colour.before.empty() ? "" : " (" + colour.before + ")"));
        }
    }
}

// Growth without bound, and convergence to one value, over the read-backs
void ReportTrends(const FramesSeen& seen, const ShaderSetTexts& set, const StreamWatch& watch, Findings* findings)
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
                Declaration written = StreamWritten(set, stream);
                AddFinding(findings, update, written.line, written.column, "warning",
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
        Declaration written = StreamWritten(set, STREAM_POS);
        if (first > 0 && last <= CONVERGED_SHARE * first)
            AddFinding(findings, update, written.line, written.column, "warning",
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

void ReportNonFinite(const FramesSeen& seen, const ShaderSetTexts& set, const StreamWatch& watch, Findings* findings)
{
    std::string update = PathInSet(seen.dir, FILE_UPDATE_VERTEX);
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        if (watch.first_bad_frame[stream] == 0)
            continue;
        Declaration written = StreamWritten(set, stream);
        std::string frame = std::to_string(watch.first_bad_frame[stream]);
        // Made again from a clean state, the frame is the one it was made in; carried,
        // it was there in the first frame watched
        std::string when = !watch.made_found[stream] ? "first seen at frame " + frame
                           : watch.bad_carried[stream] ? "held already at frame " + frame + ", the first watched,"
                                                       : "made at frame " + frame;
        AddFinding(findings, update, written.line, written.column, "error",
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

void ReportNeverMoved(const FramesSeen& seen, const ShaderSetTexts& set, const StreamWatch& watch,
                      Findings* findings)
{
    Declaration written = StreamWritten(set, STREAM_POS);
    if (seen.never_moved_share >= 1.0)
        AddFinding(findings, PathInSet(seen.dir, FILE_UPDATE_VERTEX), written.line, written.column, "warning",
                   "no particle moved in " + CountOf(seen.frames_watched, "frame", "frames") +
                       ": every nextpos.xyz is as seeded" +
                       (watch.changed ? "" : ", and the update changed nothing in any stream"));
}

void ReportNoPrimitive(const FramesSeen& seen, const ShaderSetTexts& set, Findings* findings)
{
    Declaration emit;
    if (seen.has_geometry)
        emit = LineWith(set.Text(FILE_RENDER_GEOMETRY), "EmitVertex");
    if (!seen.any_primitive)
        AddFinding(findings, PathInSet(seen.dir, seen.has_geometry ? FILE_RENDER_GEOMETRY : FILE_RENDER_VERTEX),
                   emit.line, emit.column, "error",
                   std::string(seen.has_geometry ? "the geometry stage" : "the draw") +
                       " emitted no primitive in " +
                       (seen.counted_frames == 1 ? std::string("the one frame counted")
                                                 : "any of the " + std::to_string(seen.counted_frames) + " frames") +
                       ", so nothing is drawn");
}

// Fewer primitives a point than an earlier build's geometry stage emitted, by far
static void ReportGeometryShare(const FramesSeen& seen, const ShaderSetTexts& set, Findings* findings)
{
    if (!seen.has_geometry || seen.earlier_primitives_a_point <= 0 || seen.last_draw.primitives == 0)
        return;
    double now = (double)seen.last_draw.primitives / PARTICLE_COUNT;
    double share = now / seen.earlier_primitives_a_point;
    if (share > GEOMETRY_SHARE)
        return;
    char figures[160];
    snprintf(figures, sizeof(figures), "%.2f primitives a point at frame %d, %s of the %.2f build %d's emitted",
             now, seen.picture_frame, Percent(share).c_str(), seen.earlier_primitives_a_point, seen.earlier_build);
    Declaration emit = LineWith(set.Text(FILE_RENDER_GEOMETRY), "EmitVertex");
    AddFinding(findings, PathInSet(seen.dir, FILE_RENDER_GEOMETRY), emit.line, emit.column, "warning",
               std::string("the geometry stage emits for only a share of its points: ") + figures +
                   " on the same particles; look at what decides whether it reaches its EmitVertex");
}

void ReportPicture(const FramesSeen& seen, const ShaderSetTexts& set, const StreamWatch& watch, Findings* findings)
{
    int frame = seen.picture_frame;
    // Black only where most of what is written is black: one white pixel of one fragment is lit
    const DrawCounts& counts = seen.last_draw;
    bool black = seen.lit_share < BLACK_SHARE &&
                 !(counts.samples_passed > 0 && seen.lit_pixels * 2 >= (long long)counts.samples_passed);
    if (black)
        ReportBlackPicture(seen, set, watch, findings);
    else if (seen.changed_share >= 0 && seen.changed_share <= STILL_SHARE)
        AddFinding(findings, seen.dir, NO_LINE, NO_LINE, "warning",
                   "the picture does not change: frame " + std::to_string(frame) + " is frame " +
                       std::to_string(frame - 1) + " pixel for pixel");
    if (!black)
        ReportSparsePicture(seen, set, watch, findings);
    ReportGeometryShare(seen, set, findings);
}

void ReportFrameCauses(const FramesSeen& seen, const ShaderSetTexts& set, const StreamWatch& watch,
                       Findings* findings)
{
    ReportNonFinite(seen, set, watch, findings);
    ReportTrends(seen, set, watch, findings);
    ReportNeverMoved(seen, set, watch, findings);
    ReportNoPrimitive(seen, set, findings);
    ReportPicture(seen, set, watch, findings);
}
