// Why frames went wrong, as zuna-check and zuna-live both find it: a table of
// what the draw's stages passed on and what the picture showed, and the finding
// each gives, on the line of its cause.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "sets/frame_causes.h"

namespace {

// The length counts the terminating zero, so the bytes can be read as a C string. Assigning
// replaces what the file held before, which is how a case puts its own geometry stage over the one
// Set() gave.
void SetText(ShaderSetTexts* set, int file, const char* text)
{
    set->files[file].bytes.assign(text, text + strlen(text) + 1);
}

// The lines and columns in the expected findings are measured on these texts, so moving a word
// here breaks them. In the update stage "void main() { " is 14 characters, which puts nextpos at
// 3:15; the geometry stage's EmitVertex stands at 3:51, and the fragment stage's discard at 5:15.
ShaderSetTexts Set()
{
    // NOTE: built, not assigned from a literal, which GCC 12 misreads as an overlapping copy (-Wrestrict)
    ShaderSetTexts set;
    // The directory starts the findings' lines, as in "d/rendervs.fx:4:5".
    set.dir = std::string(1, 'd');
    SetText(&set, FILE_UPDATE_VERTEX, "#version 330\nout vec4 nextpos;\nvoid main() { nextpos = vec4(0.0); }\n");
    SetText(&set, FILE_RENDER_VERTEX, "#version 330\nvoid main()\n{\n    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);\n}\n");
    SetText(&set, FILE_RENDER_GEOMETRY,
            "#version 330\nlayout(points) in;\nvoid main() { gl_Position = gl_in[0].gl_Position; EmitVertex(); }\n");
    SetText(&set, FILE_RENDER_FRAGMENT,
            "#version 330\nout vec4 colour;\nvoid main()\n{\n    if (true) discard;\n    colour = vec4(0.0);\n}\n");
    return set;
}

// A geometry stage that passes the vertex stage's position on, and one that writes its own w
const char* PASSES_ON = nullptr;
const char* OWN_W = "#version 330\nlayout(points) in;\nvoid main()\n{\n    gl_Position = gl_in[0].gl_Position;\n"
                    "    gl_Position.w = 0.0;\n    EmitVertex();\n}\n";

// Every particle's position at (t, 2t, 3t), or spread over a cube
void FillPositions(StreamWatch* watch, bool on_a_line)
{
    // The previous read-back is kept as raw 32-bit words, so the floats are copied in by their
    // bits and not converted.
    std::vector<uint32_t>& words = watch->previous[STREAM_POS];
    // The product is taken in size_t. The stream must be sized before the loop, which copies four
    // floats to the start of each particle's stride.
    words.resize((size_t)PARTICLE_COUNT * FLOATS_A_PARTICLE);
    for (int particle = 0; particle < PARTICLE_COUNT; particle++) {
        // t runs from 0 up to just below 1.
        float t = particle / (float)PARTICLE_COUNT;
        // Off the line, y and z repeat every 97 and 89 particles, so they do not follow x:
        // particle 100 gets y = 3/97 and z = 11/89. On the line they are 2t and 3t, and the
        // particles share one direction.
        float p[4] = {t, on_a_line ? 2 * t : (particle % 97) / 97.0f, on_a_line ? 3 * t : (particle % 89) / 89.0f, 1};
        memcpy(&words[(size_t)particle * FLOATS_A_PARTICLE], p, sizeof(p));
    }
}

// Each row is one finished picture, given to ReportPicture as figures without drawing anything.
// The whole text is compared, so a changed threshold, count, file or column shows up as a failed
// row.
TEST(FrameCauses, EachPictureGivesTheFindingOfItsCauseOnItsLine)
{
    // Several rows are pairs about a limit: 250 of 500 primitives clipped is a warning and 100 of
    // 500 is none; 170,000 of 200,000 written pixels black is a warning, "85 %", and 10,000 of
    // them is none.
    struct {
        const char* name;
        // Out of the 921,600 pixels of the picture. A low count alone does not make it black: 4
        // lit from 500,000 fragments is an error, while 1 lit from a single fragment is the nearly
        // empty warning.
        long long lit;
        // The share of pixels that differ from the frame before; 0 gives the finding that the
        // picture does not change.
        double changed_share;
        // In order: primitives drawn, fragments written, a flag that is true in these rows,
        // primitives into the clipper, primitives out of it, and fragments run. {500, 0, true,
        // 500, 500, 2000} is therefore 500 primitives that reach the rasterizer and 2,000
        // fragments that run with none written, which points to discard.
        DrawCounts counts;
        // How far the positions reach on x, y and z alike. At 0 the few lit pixels are blamed on
        // the update's nextpos.
        float spread;
        // The pixels the draw writes (none: not measured), and where the positions lie
        PixelSpread written;
        // Null keeps the geometry stage of Set(), which passes the position on, so the vertex
        // stage is the one to blame.
        const char* geometry;
        // 0 leaves the previous positions empty, 1 spreads them, 2 puts them on a line. The two
        // rows of a picture on a line differ in this alone: with 1 rendervs.fx is named, with 2
        // tfvs.fx.
        int positions;
        // The findings' text in full; empty where the row must give none.
        const char* finding;
    } cases[] = {
        {"nothing emitted: on the geometry stage's EmitVertex", 0, 0.5, {0, 0, true, 0, 0, 0}, 1, {}, PASSES_ON, 0,
         "d/rendergs.fx:3:51: error: the picture at frame 7 is black: 0 of 921,600 pixels lit: the draw emitted no "
         "primitive"},
        {"every primitive clipped: the vertex stage's gl_Position, passed on", 0, 0.5, {500, 0, true, 500, 0, 0}, 1,
         {}, PASSES_ON, 0,
         "d/rendervs.fx:4:5: error: the picture at frame 7 is black: 0 of 921,600 pixels lit: every one of the 500 "
         "primitives is clipped, so none reaches the rasterizer; rendervs.fx writes gl_Position: look at its w "
         "(above 0) and its z range (within -w to w), and x and y within -w to w"},
        {"every primitive clipped: the geometry stage's own w, its last write", 0, 0.5, {500, 0, true, 500, 0, 0}, 1,
         {}, OWN_W, 0,
         "d/rendergs.fx:6:5: error: the picture at frame 7 is black: 0 of 921,600 pixels lit: every one of the 500 "
         "primitives is clipped, so none reaches the rasterizer; rendergs.fx writes gl_Position: look at its w "
         "(above 0) and its z range (within -w to w), and x and y within -w to w"},
        {"primitives through the clipper and no fragment run: w = 0, not the fragment stage", 0, 0.5,
         {500, 0, true, 500, 500, 0}, 1, {}, OWN_W, 0,
         "d/rendergs.fx:6:5: error: the picture at frame 7 is black: 0 of 921,600 pixels lit: 500 primitives reach "
         "the rasterizer, but they cover no pixel, so renderfs.fx never runs; rendergs.fx writes gl_Position: look "
         "at its w (above 0: with w = 0 a point passes the clipper and lands nowhere)"},
        {"every fragment discarded", 0, 0.5, {500, 0, true, 500, 500, 2000}, 1, {}, PASSES_ON, 0,
         "d/renderfs.fx:5:15: error: the picture at frame 7 is black: 0 of 921,600 pixels lit: 500 primitives reach "
         "the rasterizer and 2,000 fragments run, but renderfs.fx writes none: its discard takes every fragment"},
        {"all in a few pixels: on the update's nextpos", 4, 0.5, {500, 500000, true, 500, 500, 500000}, 0, {},
         PASSES_ON, 0,
         "d/tfvs.fx:3:15: error: the picture at frame 7 is black: 4 of 921,600 pixels lit, with 500,000 fragments "
         "written: the particles sit in a few pixels; nextpos spreads over 0 in x, 0 in y, 0 in z across the "
         "1,048,576 particles at frame 10"},
        {"black fragments", 0, 0.5, {500, 2000, true, 500, 500, 2000}, 1, {}, PASSES_ON, 0,
         "d/renderfs.fx:6:5: error: the picture at frame 7 is black: 0 of 921,600 pixels lit: renderfs.fx writes "
         "2,000 fragments, and they are black: look at the colour it writes (colour)"},
        {"one white pixel of one fragment: not black", 1, 0.5, {1, 1, true, 1, 1, 16}, 1, {1, 0, 0}, PASSES_ON, 0,
         "d: warning: the picture at frame 7 is nearly empty: 1 of 921,600 pixels lit, from 1 primitive drawn, 1 "
         "out of the clipper for 1 into it"},
        {"standing still", 300000, 0, {500, 2000, true, 500, 500, 2000}, 1, {}, PASSES_ON, 0,
         "d: warning: the picture does not change: frame 7 is frame 6 pixel for pixel"},
        {"mostly off-screen", 300000, 0.5, {500, 2000, true, 500, 20, 2000}, 1, {}, PASSES_ON, 0,
         "d/rendervs.fx:4:5: warning: the picture at frame 7 is mostly off-screen: 300,000 of 921,600 pixels lit, "
         "from 500 primitives drawn, 20 out of the clipper for 500 into it; rendervs.fx writes gl_Position: look at its x and y "
         "(within -w to w), its w (above 0) and its z (within -w to w)"},
        {"half the primitives clipped", 300000, 0.5, {500, 2000, true, 500, 250, 2000}, 1, {}, OWN_W, 0,
         "d/rendergs.fx:6:5: warning: the picture at frame 7 loses 50 % of its primitives to the clipper: 250 of "
         "500 behind the camera (w at or below 0), past the near or far plane, or off the sides; rendergs.fx "
         "writes gl_Position: look at its w (above 0) and its z (within -w to w)"},
        {"a fifth clipped: no finding", 300000, 0.5, {500, 2000, true, 500, 400, 2000}, 1, {}, PASSES_ON, 0, ""},
        {"nearly empty", 1000, 0.5, {500, 2000, true, 500, 500, 2000}, 1, {}, PASSES_ON, 0,
         "d: warning: the picture at frame 7 is nearly empty: 1,000 of 921,600 pixels lit, from 500 primitives "
         "drawn, 500 out of the clipper for 500 into it"},
        {"most of the pixels written black", 30000, 0.5, {500, 2000, true, 500, 500, 2000}, 1, {200000, 300, 200},
         PASSES_ON, 0,
         "d/renderfs.fx:6:5: warning: the picture at frame 7 is mostly black: 85 % of the 200,000 pixels the draw "
         "writes are black (30,000 lit); renderfs.fx writes them: look at the colour it writes (colour)"},
        {"a few of them black: no finding", 190000, 0.5, {500, 2000, true, 500, 500, 2000}, 1, {200000, 300, 200},
         PASSES_ON, 0, ""},
        {"on a line: the gl_Position written, the positions spread", 1440, 0.5,
         {997005, 997005, true, 997005, 997005, 15952080}, 1, {1440, 294, 0.35}, PASSES_ON, 1,
         "d/rendervs.fx:4:5: warning: the picture at frame 7 puts every point on one line: the 1,440 pixels the "
         "draw writes spread over 588.0 pixels along the line and 0.7 across it (twice their standard deviation); "
         "the positions tfvs.fx writes do not, so the gl_Position rendervs.fx writes puts them there: look at its "
         "x and y (a swizzle, a lost component)"},
        {"on a line: the positions themselves", 1440, 0.5, {997005, 997005, true, 997005, 997005, 15952080}, 1,
         {1440, 294, 0.35}, PASSES_ON, 2,
         "d/tfvs.fx:3:15: warning: the picture at frame 7 puts every point on one line: the 1,440 pixels the draw "
         "writes spread over 588.0 pixels along the line and 0.7 across it (twice their standard deviation); the "
         "positions tfvs.fx writes lie so: look at the nextpos it writes"},
        {"at one point, with many fragments a pixel", 2000, 0.5, {500000, 500000, true, 500000, 500000, 500000}, 1,
         {200, 0.8, 0.5}, PASSES_ON, 0,
         "d/rendervs.fx:4:5: warning: the picture at frame 7 puts every point at one point: the 200 pixels the "
         "draw writes spread over 1.6 pixels along it and 1.0 across it (twice their standard deviation); the "
         "positions tfvs.fx writes do not, so the gl_Position rendervs.fx writes puts them there: look at its x "
         "and y (a swizzle, a lost component)"},
        {"a short line of few points: not collapsed", 100, 0.5, {100, 100, true, 100, 100, 1600}, 1, {100, 30, 0.3},
         PASSES_ON, 0,
         "d: warning: the picture at frame 7 is nearly empty: 100 of 921,600 pixels lit, from 100 primitives drawn, "
         "100 out of the clipper for 100 into it"},
        {"a picture that shows", 300000, 0.5, {500, 2000, true, 500, 500, 2000}, 1, {310000, 300, 200}, PASSES_ON, 0,
         ""},
        {"one primitive, clipped", 0, 0.5, {1, 0, true, 1, 0, 0}, 1, {}, PASSES_ON, 0,
         "d/rendervs.fx:4:5: error: the picture at frame 7 is black: 0 of 921,600 pixels lit: its one primitive is "
         "clipped, so none reaches the rasterizer; rendervs.fx writes gl_Position: look at its w (above 0) and its z "
         "range (within -w to w), and x and y within -w to w"},
        {"one primitive and one fragment discarded", 0, 0.5, {1, 0, true, 1, 1, 1}, 1, {}, PASSES_ON, 0,
         "d/renderfs.fx:5:15: error: the picture at frame 7 is black: 0 of 921,600 pixels lit: 1 primitive reaches "
         "the rasterizer and 1 fragment runs, but renderfs.fx writes none: its discard takes every fragment"},
    };
    for (const auto& c : cases) {
        FramesSeen seen;
        seen.dir = "d";
        seen.has_geometry = true;
        // The finding for a still picture names the frame before it too: "frame 7 is frame 6".
        seen.picture_frame = 7;
        seen.lit_pixels = c.lit;
        // Divided as double, since an integer division would give 0 for every count below the full
        // picture. 300,000 lit is about 0.33, and 1,000 about 0.001.
        seen.lit_share = (double)c.lit / PIXELS;
        seen.changed_share = c.changed_share;
        seen.last_draw = c.counts;
        // An empty PixelSpread has no pixels and counts as not measured, so those rows are judged
        // without the shape of the picture.
        seen.written_measured = c.written.pixels > 0;
        // The pixel count, then the standard deviations along and across the line. The text prints
        // them doubled: {1440, 294, 0.35} reads as 588.0 pixels along and 0.7 across.
        seen.written = c.written;
        // Made anew for each row, so positions filled for one row do not decide the next.
        StreamWatch watch;
        StreamFigures positions;
        // The frame of the read-back, which the text cites as "at frame 10"; it need not be the
        // picture's frame.
        positions.frame = 10;
        positions.any_finite = true;
        positions.most[0] = positions.most[1] = positions.most[2] = c.spread;
        watch.history[STREAM_POS].push_back(positions);
        // The rows with 0 skip filling more than a million particles, and show that a picture at
        // one point is still reported with no positions to compare.
        if (c.positions != 0)
            FillPositions(&watch, c.positions == 2);
        // A fresh set for each row, or a row with its own geometry stage would leave it to the
        // rows after it.
        ShaderSetTexts set = Set();
        if (c.geometry != nullptr)
            SetText(&set, FILE_RENDER_GEOMETRY, c.geometry);
        Findings findings;
        ReportPicture(seen, set, watch, &findings);
        // The lines are joined with nothing between them, so a second finding beside the expected
        // one fails the row as well.
        std::string lines;
        for (const Finding& finding : findings)
            lines += FindingLine(finding);
        EXPECT_EQ(lines, c.finding) << c.name;
    }
}

// A geometry stage that emits far fewer primitives a point than the build before
// it did on the same particles; a drop by design, the same in both, is no finding
TEST(FrameCauses, AGeometryStageEmittingForAShareOfItsPointsIsWarnedOnItsEmitVertex)
{
    // The rate is primitives over particles: 515,315 / 1,048,576 is 0.49, and against 0.98 that is
    // 50 %, which is warned. 430,000 gives 0.41, about 91 % of 0.45, which is not.
    struct {
        const char* name;
        // Primitives a point in the build before; -1 stands for no earlier build, so a low rate
        // has nothing to be compared with and is not reported.
        double earlier;
        unsigned primitives;
        // Without a geometry stage the same drop gives no finding, as there is no EmitVertex to
        // put it on.
        bool has_geometry;
        const char* finding;
    } cases[] = {
        {"half of the earlier build's", 0.98, 515315, true,
         "d/rendergs.fx:3:51: warning: the geometry stage emits for only a share of its points: 0.49 primitives a "
         "point at frame 7, 50 % of the 0.98 build 4's emitted on the same particles; look at what decides whether "
         "it reaches its EmitVertex"},
        {"a drop by design, as before", 0.45, 430000, true, ""},
        {"no earlier build", -1, 515315, true, ""},
        {"no geometry stage", 0.98, 515315, false, ""},
    };
    for (const auto& c : cases) {
        FramesSeen seen;
        seen.dir = "d";
        seen.has_geometry = c.has_geometry;
        seen.picture_frame = 7;
        // A third of the pixels lit and half of them changed: a picture with nothing else to
        // report, so that a finding here can come from the geometry stage's rate alone.
        seen.lit_pixels = 300000;
        seen.lit_share = 300000.0 / PIXELS;
        seen.changed_share = 0.5;
        // As many primitives leave the clipper as enter it, and fragments are written, which keeps
        // the clipping and black-picture findings out of the result.
        seen.last_draw = {c.primitives, c.primitives * 4, true, c.primitives, c.primitives, c.primitives * 16};
        // The number the text gives the earlier build, "build 4's".
        seen.earlier_build = 4;
        seen.earlier_primitives_a_point = c.earlier;
        StreamWatch watch;
        Findings findings;
        ReportPicture(seen, Set(), watch, &findings);
        std::string lines;
        for (const Finding& finding : findings)
            lines += FindingLine(finding);
        EXPECT_EQ(lines, c.finding) << c.name;
    }
}

// The state's findings stand on the line that writes the stream last, a part of
// it or the whole; a comparison or a longer name is no write
TEST(FrameCauses, StateFindingsStandOnTheStreamsLastWrite)
{
    ShaderSetTexts set = Set();
    SetText(&set, FILE_UPDATE_VERTEX,
            "#version 330\nout vec4 nextpos;\nout vec4 nextacc;\nout vec4 nextstate;\nvoid main()\n{\n"
            "    nextpos = vec4(0.0);\n    nextacc = vec4(1.0);\n    nextpos.y *= 2.0;\n    nextstate = nextpos;\n"
            "    float nextposition = 0.0;\n    if (nextpos.x == 1.0) nextacc[2] = 0.0;\n"
            "    bool b = nextpos == nextacc; // nextpos = 1.0;\n}\n");
    FramesSeen seen;
    seen.dir = "d";
    seen.frames_run = 40;
    // Every particle stood still, which gives the fourth finding, on nextpos again.
    seen.never_moved_share = 1.0;
    seen.frames_watched = 40;
    StreamWatch watch;
    // Each stream goes bad in one particle at frame 10, so ReportNonFinite has one finding to give
    // for each.
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        watch.first_bad_frame[stream] = 10;
        watch.bad_then[stream] = watch.bad_now[stream] = 1;
    }
    Findings findings;
    ReportNonFinite(seen, set, watch, &findings);
    ReportNeverMoved(seen, set, watch, &findings);
    // An ASSERT, because the loop below indexes arrays of four by the findings' count.
    ASSERT_EQ(findings.size(), 4u);
    // In the order reported: nextpos, nextacc and nextstate for the values that are not finite,
    // then nextpos for the particles that never moved.
    const int lines[] = {9, 12, 10, 9};
    const int columns[] = {5, 27, 5, 5};
    for (size_t i = 0; i < findings.size(); i++) {
        EXPECT_EQ(findings[i].line, lines[i]) << findings[i].text;
        EXPECT_EQ(findings[i].column, columns[i]) << findings[i].text;
    }
    // Growth and convergence too, from four read-backs of positions 1.5 times the last, then a spread gone to 0
    StreamWatch growing;
    // The reads stand at frames 10, 20, 30, 40 and 50, ten frames apart like the exponent's steps.
    for (int read = 0; read < 5; read++) {
        StreamFigures figures;
        figures.frame = 10 * (read + 1);
        figures.any_finite = true;
        // The factor of 1.5 is a frame's, so from one read to the next the largest value grows
        // about 57.7 times: 1, 57.7, 3,325 and on.
        figures.largest = pow(1.5, 10.0 * read);
        // The spread holds at 1 for four reads and is 0 at the fifth, which is what the
        // convergence finding needs.
        figures.most[0] = read == 4 ? 0 : 1;
        growing.history[STREAM_POS].push_back(figures);
    }
    Findings trends;
    ReportTrends(seen, set, growing, &trends);
    // One finding for the growth and one for the convergence, both on the last write of nextpos.
    ASSERT_EQ(trends.size(), 2u);
    for (const Finding& finding : trends) {
        EXPECT_EQ(finding.line, 9) << finding.text;
        EXPECT_EQ(finding.column, 5) << finding.text;
    }
}


// The frame a value went bad in, as the frames made again found it, or where a
// read-back first met it when they were not; the go-there command quoted for
// the build's shell, which a native build's sh reads back
TEST(FrameCauses, ANonFiniteValueIsToldAtTheFrameItWasMadeIn)
{
    // The command must start before the value goes bad. Made at frame 13, it says --at 12; first
    // seen at 20, --at 19; held already at the first watched frame, 23, there is no earlier one to
    // go to and it says --at 23.
    struct {
        const char* name;
        bool made_found;
        // The value was bad in the state the frames were made from, so the text says "held
        // already" and not "made".
        bool carried;
        int frame;
        // How many particles were bad at that frame, told apart from the 5 that are bad at the
        // last count.
        int then;
        const char* finding;
    } cases[] = {
        {"made between reads", true, false, 13, 1,
         "my nan's set/tfvs.fx: error: nextpos holds NaN or infinity: made at frame 13 in 1 particle, 5 at frame "
         "20; first met at particle 777, nextpos.y: zuna-live 'my nan'\\''s set' --at 12 --trace 777"},
        {"already in the state the frames were made from", true, true, 23, 1048576,
         "my nan's set/tfvs.fx: error: nextpos holds NaN or infinity: held already at frame 23, the first watched, in "
         "1,048,576 particles, 5 at frame 20; first met at particle 777, nextpos.y: zuna-live 'my nan'\\''s set' "
         "--at 23 --trace 777"},
        {"not made again", false, false, 20, 2,
         "my nan's set/tfvs.fx: error: nextpos holds NaN or infinity: first seen at frame 20 in 2 particles, 5 at "
         "frame 20 (the streams are read every 10 frames); first met at particle 777, nextpos.y: zuna-live "
         "'my nan'\\''s set' --at 19 --trace 777"},
    };
    for (const auto& c : cases) {
        FramesSeen seen;
        // The apostrophe tests the quoting. Before the colon the name is printed as it is; in the
        // command the quote is closed, an escaped apostrophe put in, and the quote opened again.
        seen.dir = "my nan's set";
        seen.frames_run = 20;
        StreamWatch watch;
        watch.first_bad_frame[STREAM_POS] = c.frame;
        watch.made_found[STREAM_POS] = c.made_found;
        watch.bad_carried[STREAM_POS] = c.carried;
        watch.bad_then[STREAM_POS] = c.then;
        watch.bad_now[STREAM_POS] = 5;
        watch.bad_now_frame[STREAM_POS] = 20;
        watch.first_bad_particle[STREAM_POS] = 777;
        // Component 1 is y, printed as nextpos.y.
        watch.first_bad_component[STREAM_POS] = 1;
        // The frame the command goes to: the one before the bad frame, or the bad frame itself
        // when the value was carried in.
        watch.frame_before_bad[STREAM_POS] = c.carried ? c.frame : c.frame - 1;
        Findings findings;
        // The set holds no texts, so no write can be looked up and the finding names the file
        // without a line.
        ReportNonFinite(seen, ShaderSetTexts(), watch, &findings);
        ASSERT_EQ(findings.size(), 1u) << c.name;
        EXPECT_EQ(FindingLine(findings[0]), c.finding) << c.name;
    }
}

// A count of one reads in the singular
TEST(FrameCauses, OneFrameOrOneParticleIsCountedInTheSingular)
{
    FramesSeen seen;
    seen.dir = "d";
    seen.has_geometry = true;
    // One counted frame must read "in the one frame counted".
    seen.counted_frames = 1;
    Findings findings;
    ReportNoPrimitive(seen, ShaderSetTexts(), &findings);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(FindingLine(findings[0]),
              "d/rendergs.fx: error: the geometry stage emitted no primitive in the one frame counted, so nothing is "
              "drawn");
    // The same figures go on to the next report, with one watched frame to be told as "in 1
    // frame".
    seen.never_moved_share = 1.0;
    seen.frames_watched = 1;
    StreamWatch watch;
    watch.changed = true;
    // The first report's finding is removed, or the count below would be 2.
    findings.clear();
    ReportNeverMoved(seen, ShaderSetTexts(), watch, &findings);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(FindingLine(findings[0]), "d/tfvs.fx: warning: no particle moved in 1 frame: every nextpos.xyz is as seeded");
}

} // namespace
