// Why frames went wrong, as zuna-check and zuna-live both find it: a table of
// what the draw's stages passed on and what the picture showed, and the finding
// each gives, on the line of its cause.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "sets/frame_causes.h"

namespace {

void SetText(ShaderSetTexts* set, int file, const char* text)
{
    set->files[file].bytes.assign(text, text + strlen(text) + 1);
}

ShaderSetTexts Set()
{
    ShaderSetTexts set;
    set.dir = "d";
    SetText(&set, FILE_UPDATE_VERTEX, "#version 330\nout vec4 nextpos;\nvoid main() { nextpos = vec4(0.0); }\n");
    SetText(&set, FILE_RENDER_VERTEX, "#version 330\nvoid main()\n{\n    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);\n}\n");
    SetText(&set, FILE_RENDER_GEOMETRY,
            "#version 330\nlayout(points) in;\nvoid main() { gl_Position = gl_in[0].gl_Position; EmitVertex(); }\n");
    SetText(&set, FILE_RENDER_FRAGMENT,
            "#version 330\nout vec4 colour;\nvoid main()\n{\n    if (true) discard;\n    colour = vec4(0.0);\n}\n");
    return set;
}

TEST(FrameCauses, EachPictureGivesTheFindingOfItsCauseOnItsLine)
{
    struct {
        const char* name;
        long long lit;
        double changed_share;
        DrawCounts counts;
        float spread;
        const char* finding;
    } cases[] = {
        {"nothing emitted", 0, 0.5, {0, 0, true, 0, 0, 0}, 1,
         "d: error: the picture at frame 7 is black: 0 of 921,600 pixels lit: the draw emitted no primitive"},
        {"every primitive clipped", 0, 0.5, {500, 0, true, 500, 0, 0}, 1,
         "d/rendervs.fx:4:5: error: the picture at frame 7 is black: 0 of 921,600 pixels lit: every one of the 500 "
         "primitives is clipped, so none reaches the rasterizer; rendervs.fx writes gl_Position: look at its w "
         "(above 0) and its z range (within -w to w), and x and y within -w to w"},
        {"every fragment discarded", 0, 0.5, {500, 0, true, 500, 500, 2000}, 1,
         "d/renderfs.fx:5:15: error: the picture at frame 7 is black: 0 of 921,600 pixels lit: 500 primitives reach "
         "the rasterizer and 2,000 fragments run, but renderfs.fx writes none: its discard takes every fragment"},
        {"all in a few pixels", 4, 0.5, {500, 500000, true, 500, 500, 500000}, 0,
         "d/tfvs.fx: error: the picture at frame 7 is black: 4 of 921,600 pixels lit, with 500,000 fragments "
         "written: the particles sit in a few pixels; nextpos spreads over 0 in x, 0 in y, 0 in z across the "
         "1,048,576 particles at frame 10"},
        {"black fragments", 0, 0.5, {500, 2000, true, 500, 500, 2000}, 1,
         "d/renderfs.fx:6:5: error: the picture at frame 7 is black: 0 of 921,600 pixels lit: renderfs.fx writes "
         "2,000 fragments, and they are black: look at the colour it writes (colour)"},
        {"standing still", 300000, 0, {500, 2000, true, 500, 500, 2000}, 1,
         "d: warning: the picture does not change: frame 7 is frame 6 pixel for pixel"},
        {"mostly off-screen", 300000, 0.5, {500, 2000, true, 500, 20, 2000}, 1,
         "d: warning: the picture at frame 7 is mostly off-screen: 300,000 of 921,600 pixels lit, from 500 "
         "primitives drawn, 20 out of the clipper for 500 into it"},
        {"nearly empty", 1000, 0.5, {500, 2000, true, 500, 500, 2000}, 1,
         "d: warning: the picture at frame 7 is nearly empty: 1,000 of 921,600 pixels lit, from 500 primitives "
         "drawn, 500 out of the clipper for 500 into it"},
        {"one primitive, clipped", 0, 0.5, {1, 0, true, 1, 0, 0}, 1,
         "d/rendervs.fx:4:5: error: the picture at frame 7 is black: 0 of 921,600 pixels lit: its one primitive is "
         "clipped, so none reaches the rasterizer; rendervs.fx writes gl_Position: look at its w (above 0) and its z "
         "range (within -w to w), and x and y within -w to w"},
        {"one primitive and one fragment discarded", 0, 0.5, {1, 0, true, 1, 1, 1}, 1,
         "d/renderfs.fx:5:15: error: the picture at frame 7 is black: 0 of 921,600 pixels lit: 1 primitive reaches "
         "the rasterizer and 1 fragment runs, but renderfs.fx writes none: its discard takes every fragment"},
        {"a picture that shows", 300000, 0.5, {500, 2000, true, 500, 500, 2000}, 1, ""},
    };
    for (const auto& c : cases) {
        FramesSeen seen;
        seen.dir = "d";
        seen.has_geometry = true;
        seen.picture_frame = 7;
        seen.lit_pixels = c.lit;
        seen.lit_share = (double)c.lit / PIXELS;
        seen.changed_share = c.changed_share;
        seen.last_draw = c.counts;
        StreamWatch watch;
        StreamFigures positions;
        positions.frame = 10;
        positions.any_finite = true;
        positions.most[0] = positions.most[1] = positions.most[2] = c.spread;
        watch.history[STREAM_POS].push_back(positions);
        Findings findings;
        ReportPicture(seen, Set(), watch, &findings);
        std::string lines;
        for (const Finding& finding : findings)
            lines += FindingLine(finding);
        EXPECT_EQ(lines, c.finding) << c.name;
    }
}

// The frame a value went bad in, as the frames made again found it, or where a
// read-back first met it when they were not; the go-there command quoted for
// the build's shell, which a native build's sh reads back
TEST(FrameCauses, ANonFiniteValueIsToldAtTheFrameItWasMadeIn)
{
    struct {
        const char* name;
        bool made_found;
        bool carried;
        int frame;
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
        watch.first_bad_component[STREAM_POS] = 1;
        watch.frame_before_bad[STREAM_POS] = c.carried ? c.frame : c.frame - 1;
        Findings findings;
        ReportNonFinite(seen, watch, &findings);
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
    seen.counted_frames = 1;
    Findings findings;
    ReportNoPrimitive(seen, &findings);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(FindingLine(findings[0]),
              "d/rendergs.fx: error: the geometry stage emitted no primitive in the one frame counted, so nothing is "
              "drawn");
    seen.never_moved_share = 1.0;
    seen.frames_watched = 1;
    StreamWatch watch;
    watch.changed = true;
    findings.clear();
    ReportNeverMoved(seen, watch, &findings);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(FindingLine(findings[0]), "d/tfvs.fx: warning: no particle moved in 1 frame: every nextpos.xyz is as seeded");
}

} // namespace
