// zuna-check's two reports over the same summaries: every line of the text form
// and every field of the JSON, for a run that stopped before the frames and one
// that ran them.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <string>

#include "app/check/check_report.h"

namespace {

// Fills only what is known before the frames. ctrl_linked, captures, frames_run and the geometry's
// types keep their defaults, and both reports must turn those defaults into words: "did not link",
// "none", 0 of 600 and JSON nulls.
CheckSummary Unlinked()
{
    CheckSummary summary;
    summary.dir = "sets\\typo";
    summary.build.renderer = "llvmpipe";
    summary.build.gl_version = "4.5 Mesa";
    summary.build.glsl_version = "4.50";
    summary.build.render_linked = true;
    summary.build.has_geometry = true;
    summary.frames_asked = 600;
    // A reason given here replaces the whole run: the text ends with one "frames: not run" line,
    // and the JSON's dynamics object holds "skipped" and nothing else.
    summary.frames_skipped = "ctrl_prog did not link";
    return summary;
}

// The tests that need a finished run change a copy of this one, so altering a number here means
// altering the exact strings expected from both printers. Neighbouring figures mostly differ, so
// that two swapped fields would show in the output.
CheckSummary Ran()
{
    CheckSummary summary;
    summary.dir = "data";
    summary.build.renderer = "llvmpipe";
    summary.build.gl_version = "4.5 Mesa";
    summary.build.glsl_version = "4.50";
    summary.build.ctrl_linked = true;
    summary.build.render_linked = true;
    summary.build.captures = {"nextpos vec4", "nextacc vec4", "nextstate vec4"};
    summary.build.has_geometry = true;
    summary.build.geometry_in = "points";
    summary.build.geometry_out = "triangle_strip";
    summary.build.max_vertices = 4;
    summary.frames_asked = 3;
    summary.frames_run = 3;
    summary.never_moved_share = 0.25;
    summary.update_changed = true;
    // Stream, first frame, particles then, particles at the end. Both counts are above a thousand,
    // so the text has to group them (1,234,567) while the JSON must leave the digits bare.
    summary.non_finite = {{"nextstate", 2, 1234567, 1048576}};
    // One entry a frame, in frame order. The largest is in the middle, so least 10, most 30 and
    // last 20 are three different answers and the text cannot pass by taking the wrong entry.
    summary.primitives = {10, 30, 20};
    summary.picture_frame = 3;
    summary.lit_share = 0.5;
    summary.changed_share = 0.125;
    summary.lit_pixels = 460800;
    // The second value, 5000, is the fragments written, which only the JSON prints; 6000 is the
    // fragments both reports show. Over 1,048,576 points the 20 primitives come to 0.000019 a
    // point, which the text's two decimals show as 0.00.
    summary.last_draw = {20, 5000, true, 20, 18, 6000};
    // Update and draw in milliseconds, then the same two by the GPU's timer queries. 30.25 lies
    // exactly between two tenths, and the text is expected to show it as 30.2, not 30.3.
    summary.times = {12.5, 30.25, 10, 28};
    summary.minimal_times = {10, 20, 8, 18};
    summary.costs.clock = COST_CPU;
    // Least and most for the set, least and most for the minimal set, the two frame counts, the
    // ratio and two flags. The ratio belongs to the least times, 12.5 / 10.0 = 1.25. With judged
    // false the text adds "too few frames to judge".
    summary.costs.update = {12.5, 14.0, 10.0, 12.0, 2, 2, 1.25, false, false};
    summary.costs.draw = {30.0, 31.0, 20.0, 21.0, 2, 2, 1.5, false, false};
    // Only the JSON reports the minimal set's draw, as its primitives and fragments; the 900000
    // appears in neither report.
    summary.minimal_draw = {1048576, 900000, true, 1048576, 1048576, 16777216};
    summary.update_over_minimal = 1.25;
    summary.draw_over_minimal = 1.5;
    return summary;
}

// One error and one warning, so the count line must use both singulars. The texts carry quotes, a
// tab and a line break, which the two forms escape differently: the line break is \x0A in the text
// and \n in the JSON.
Findings SomeFindings()
{
    Findings findings;
    AddFinding(&findings, "sets\\typo\\tfvs.fx", 73, 24, "error", "syntax error, unexpected \"x\"\tthen");
    // A column without a line means nothing: the 5 must vanish, leaving "file: severity:" in the
    // text and null for both line and column in the JSON.
    AddFinding(&findings, "sets\\typo", NO_LINE, 5, "warning", "a set's own\nsecond line");
    return findings;
}

// Takes either printer, since both share one signature and write to stdout. GoogleTest allows one
// stdout capture at a time, so each capture is closed here before the next can start.
std::string Printed(void (*print)(const CheckSummary&, const Findings&), const CheckSummary& summary,
                    const Findings& findings)
{
    testing::internal::CaptureStdout();
    print(summary, findings);
    return testing::internal::GetCapturedStdout();
}

TEST(CheckReport, TextGivesTheFindingsThenTheSummaryOfARunThatStoppedBeforeTheFrames)
{
    // The whole output is compared, so an extra, missing or reordered line fails. The counts in
    // the summary's first line come from the findings, as the summary itself holds none.
    EXPECT_EQ(Printed(PrintText, Unlinked(), SomeFindings()),
              // Control characters from a log are shown, never sent to the terminal
              "sets\\typo\\tfvs.fx:73:24: error: syntax error, unexpected \"x\"\\tthen\n"
              "sets\\typo: warning: a set's own\\x0Asecond line\n"
              "zuna-check: sets\\typo: 1 error, 1 warning, 0 of 600 frames run\n"
              "  GL: llvmpipe; 4.5 Mesa; GLSL 4.50\n"
              "  programs: ctrl_prog did not link, render_prog linked\n"
              "  captures: none\n"
              "  geometry stage: in a draw program that did not link\n"
              "  frames: not run: ctrl_prog did not link\n");
}

TEST(CheckReport, TextGivesEveryFigureOfARunThatRanItsFrames)
{
    // With no findings the summary line comes first, and zero takes the plural. Shares become
    // percentages with two decimals (0.125 is 12.50 %), and the picture is compared with the frame
    // before its own, 3 - 1 = 2.
    EXPECT_EQ(Printed(PrintText, Ran(), Findings()),
              "zuna-check: data: 0 errors, 0 warnings, 3 of 3 frames run\n"
              "  GL: llvmpipe; 4.5 Mesa; GLSL 4.50\n"
              "  programs: ctrl_prog linked, render_prog linked\n"
              "  captures: nextpos vec4, nextacc vec4, nextstate vec4\n"
              "  geometry stage: points in, triangle_strip out, max_vertices 4\n"
              "  particles: 25.00 % never moved; the update changes the streams\n"
              "  non-finite values: nextstate from frame 2 (1,234,567 particles then, 1,048,576 at the end)\n"
              "  primitives drawn a frame: 20 at frame 3, least 10, most 30\n"
              "  the draw at frame 3: 20 primitives, 18 out of the clipper, 6,000 fragments\n"
              "  the geometry stage emits 0.00 primitives a point (max_vertices 4)\n"
              "  time a frame (median): update 12.5 ms, draw 30.2 ms; a minimal set's beside it: update 10.0 ms, "
              "draw 20.0 ms\n"
              "  costs weighed on processor time, the least frame: update 12.5 ms (to 14.0 ms over 2 frames), draw "
              "30.0 ms (to 31.0 ms over 2 frames); the minimal set's: update 10.0 ms (to 12.0 ms over 2 frames), draw "
              "20.0 ms (to 21.0 ms over 2 frames) (the set's: update 1.2 times, draw 1.5 times; too few frames to "
              "judge)\n"
              "  GPU time a frame (median, timer queries): update 10.0 ms, draw 28.0 ms; the minimal set's: update "
              "8.0 ms, draw 18.0 ms\n"
              "  picture at frame 3: 50.00 % lit, 12.50 % changed since frame 2\n");
}

TEST(CheckReport, JsonIsOneObjectWithTheSameFactsEscaped)
{
    // The stage exists but its types are unknown, so geometry is an object of nulls. A draw
    // program without the stage gives a plain null instead, which the last test holds.
    EXPECT_EQ(Printed(PrintJson, Unlinked(), SomeFindings()),
              "{\"dir\":\"sets\\\\typo\",\"errors\":1,\"warnings\":1,\"findings\":["
              "{\"file\":\"sets\\\\typo\\\\tfvs.fx\",\"line\":73,\"column\":24,\"severity\":\"error\","
              "\"text\":\"syntax error, unexpected \\\"x\\\"\\tthen\"},"
              "{\"file\":\"sets\\\\typo\",\"line\":null,\"column\":null,\"severity\":\"warning\","
              "\"text\":\"a set's own\\nsecond line\"}],"
              "\"gl\":{\"renderer\":\"llvmpipe\",\"version\":\"4.5 Mesa\",\"glsl_version\":\"4.50\"},"
              "\"frames_asked\":600,\"frames_run\":0,\"ctrl_prog_linked\":false,\"render_prog_linked\":true,"
              "\"captures\":[],\"geometry\":{\"input\":null,\"output\":null,\"max_vertices\":null},"
              "\"dynamics\":{\"skipped\":\"ctrl_prog did not link\"}}\n");
    // Fractions have six decimals here, so 30.25 survives where the text rounds it. Without
    // anything set in summary.inspected, geometry is followed directly by dynamics, with no
    // inspect keys between them.
    EXPECT_EQ(Printed(PrintJson, Ran(), Findings()),
              "{\"dir\":\"data\",\"errors\":0,\"warnings\":0,\"findings\":[],"
              "\"gl\":{\"renderer\":\"llvmpipe\",\"version\":\"4.5 Mesa\",\"glsl_version\":\"4.50\"},"
              "\"frames_asked\":3,\"frames_run\":3,\"ctrl_prog_linked\":true,\"render_prog_linked\":true,"
              "\"captures\":[\"nextpos vec4\",\"nextacc vec4\",\"nextstate vec4\"],"
              "\"geometry\":{\"input\":\"points\",\"output\":\"triangle_strip\",\"max_vertices\":4},"
              "\"dynamics\":{\"never_moved_share\":0.250000,\"update_changed\":true,"
              "\"non_finite\":[{\"stream\":\"nextstate\",\"first_frame\":2,\"particles_then\":1234567,"
              "\"particles_at_end\":1048576}],\"primitives_per_frame\":[10,30,20],\"primitives_a_point\":0.000019,"
              "\"draw\":{\"primitives\":20,\"on_screen\":18,\"fragments\":6000,\"fragments_written\":5000},"
              "\"ms\":{\"update\":12.500000,\"draw\":30.250000},\"gpu_ms\":{\"update\":10.000000,\"draw\":28.000000},"
              "\"over_minimal_set\":{\"update\":1.250000,\"draw\":1.500000},"
              "\"minimal_set_ms\":{\"update\":10.000000,\"draw\":20.000000},"
              "\"minimal_set_gpu_ms\":{\"update\":8.000000,\"draw\":18.000000},"
              "\"costs\":{\"clock\":\"cpu\",\"update\":{\"least_ms\":12.500000,\"most_ms\":14.000000,\"frames\":2,"
              "\"minimal_least_ms\":10.000000,\"minimal_most_ms\":12.000000,\"minimal_frames\":2,"
              "\"over_minimal\":1.250000,\"judged\":false,\"dearer\":false},"
              "\"draw\":{\"least_ms\":30.000000,\"most_ms\":31.000000,\"frames\":2,\"minimal_least_ms\":20.000000,"
              "\"minimal_most_ms\":21.000000,\"minimal_frames\":2,\"over_minimal\":1.500000,\"judged\":false,"
              "\"dearer\":false}},\"minimal_set_draw\":{\"primitives\":1048576,\"fragments\":16777216},"
              "\"lit_pixels\":460800,"
              "\"picture_frame\":3,\"lit_share\":0.500000,\"changed_share\":0.125000}}\n");
}

// --inspect's run first in the text, its lines and error in the JSON; a stage the
// front end cannot read says why in one summary line and in the JSON
TEST(CheckReport, AnInspectComesFirstAndAStageNotInspectableSaysWhy)
{
    CheckSummary summary = Ran();
    summary.inspected.instrumented = true;
    summary.inspected.asked = true;
    // asked alone prints a heading with the reason nothing ran; ran is what brings out the
    // records, lines and error below.
    summary.inspected.ran = true;
    summary.inspected.file = "data/tfvs.fx";
    ParticleInspect& inspect = summary.inspected.inspect;
    inspect.particle = 7;
    inspect.frame = 3;
    // The heading's "2 records" is this number, not the size of lines, which holds one entry.
    inspect.records_made = 2;
    inspect.lines = {"data/tfvs.fx:4:5: float r = sqrt(d); -> nan (bits 7fc00000)"};
    inspect.non_finite = true;
    // Line and column are joined with inspected.file to place the error at data/tfvs.fx:4:15. It
    // is not one of the findings, so the summary after it still counts 0 errors.
    inspect.line = 4;
    inspect.column = 15;
    inspect.error = "sqrt(d) is NaN for particle 7 in frame 3: its argument d is -1";
    std::string text = Printed(PrintText, summary, Findings());
    // Position 0 means nothing is printed before the inspect, and the expected text runs on into
    // the summary's first line, so nothing may come between them either.
    EXPECT_EQ(0u, text.find("inspect: particle 7 in the update that makes frame 3, as the driver ran the instrumented "
                            "copy: 2 records\n"
                            "data/tfvs.fx:4:5: float r = sqrt(d); -> nan (bits 7fc00000)\n"
                            "data/tfvs.fx:4:15: error: sqrt(d) is NaN for particle 7 in frame 3: its argument d is -1\n"
                            "inspect: its outputs are not the real run's: see the lines above\n"
                            "zuna-check: data: 0 errors"))
        << text;
    EXPECT_EQ(std::string::npos, text.find("cannot be inspected"));
    std::string json = Printed(PrintJson, summary, Findings());
    // The fragment reaches from "inspectable" to "dynamics" to fix the order of the keys as well
    // as their values.
    EXPECT_NE(std::string::npos,
              json.find("\"inspectable\":true,\"why_not_inspectable\":null,\"inspect\":{\"particle\":7,\"frame\":3,"
                        "\"why_not\":null,\"records\":2,\"cut\":false,\"lines\":[\"data/tfvs.fx:4:5: float r = sqrt(d); "
                        "-> nan (bits 7fc00000)\"],\"outputs_equal\":false,\"error\":{\"file\":\"data/tfvs.fx\",\"line\":4,"
                        "\"column\":15,\"text\":\"sqrt(d) is NaN for particle 7 in frame 3: its argument d is -1\"}},"
                        "\"dynamics\":"))
        << json;

    // Asked for, in a run whose frames never reached it
    CheckSummary unlinked = Unlinked();
    // ran stays false, so both reports must give the frames not reaching it as the reason, and the
    // JSON still names the particle and frame with 0 records.
    unlinked.inspected.asked = true;
    unlinked.inspected.inspect.particle = 7;
    unlinked.inspected.inspect.frame = 3;
    EXPECT_EQ(0u, Printed(PrintText, unlinked, Findings())
                      .find("inspect: particle 7 in the update that makes frame 3: not run: the frames did not reach "
                            "it\nzuna-check: sets\\typo: "));
    EXPECT_NE(std::string::npos, Printed(PrintJson, unlinked, Findings())
                                     .find(",\"inspect\":{\"particle\":7,\"frame\":3,\"why_not\":\"the frames did not "
                                           "reach it\",\"records\":0,"));

    // Starts again from an empty state; otherwise the asked flag and the lines of the first case
    // would still print an inspect.
    summary.inspected = InspectShown();
    summary.inspected.instrumented = true;
    summary.inspected.file = "data/tfvs.fx";
    // instrumented is true in both cases, so it is this reason that turns "inspectable" to false.
    summary.inspected.why_not = "data/tfvs.fx:2: 'GL_MESA_shader_integer_functions' : extension not supported";
    text = Printed(PrintText, summary, Findings());
    EXPECT_NE(std::string::npos,
              text.find("  geometry stage: points in, triangle_strip out, max_vertices 4\n"
                        "  inspect: data/tfvs.fx cannot be inspected: data/tfvs.fx:2: "
                        "'GL_MESA_shader_integer_functions' : extension not supported\n"
                        "  particles: "))
        << text;
    // Nobody asked for an inspect here, so the report opens with the summary and the reason is
    // only a line within it.
    EXPECT_EQ(0u, text.find("zuna-check: data: "));
    json = Printed(PrintJson, summary, Findings());
    EXPECT_NE(std::string::npos, json.find("\"inspectable\":false,\"why_not_inspectable\":\"data/tfvs.fx:2: "
                                           "'GL_MESA_shader_integer_functions' : extension not supported\",\"dynamics\":"))
        << json;
}

// A pass that returned no time leaves NaN, a ratio over it too: JSON holds null
// there, and the text says what was not measured and why
TEST(CheckReport, ATimeNotMeasuredIsNullInTheJsonAndNotMeasuredInTheText)
{
    const struct {
        bool timer_queries;
        const char* gpu_line;
    } cases[] = {
        {true, "  GPU time a frame: not measured, the timer queries gave no time\n"},
        {false, "  GPU time a frame: not measured, the GL offers no timer queries\n"},
    };
    for (const auto& c : cases) {
        CheckSummary summary = Ran();
        summary.timer_queries = c.timer_queries;
        // Only the draw is missing: the update's 12.5 ms must still be printed on the same line.
        summary.times.draw_ms = NAN;
        summary.times.update_gpu_ms = NAN;
        // A negative NaN may be printed as "-nan" by the C library, so the sign is tried too, and
        // infinities below, as JSON has no form for any of them.
        summary.times.draw_gpu_ms = -NAN;
        summary.minimal_times.draw_gpu_ms = INFINITY;
        summary.draw_over_minimal = NAN;
        summary.never_moved_share = -INFINITY;
        std::string json = Printed(PrintJson, summary, Findings());
        std::string lower = json;
        // The copy is lowered so that "NaN" or "INF" is caught as well, while a failure shows the
        // JSON as printed. The unsigned char matters: tolower is undefined for a negative char
        // other than EOF.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char l) { return (char)tolower(l); });
        EXPECT_EQ(lower.find("nan"), std::string::npos) << json;
        EXPECT_EQ(lower.find("inf"), std::string::npos) << json;
        EXPECT_NE(json.find("\"never_moved_share\":null,"), std::string::npos) << json;
        EXPECT_NE(json.find("\"ms\":{\"update\":12.500000,\"draw\":null},\"gpu_ms\":{\"update\":null,\"draw\":null},"
                            "\"over_minimal_set\":{\"update\":1.250000,\"draw\":null},"),
                  std::string::npos)
            << json;
        // Each value is judged alone: the infinite draw is null beside an update that keeps its 8
        // ms.
        EXPECT_NE(json.find("\"minimal_set_gpu_ms\":{\"update\":8.000000,\"draw\":null}"), std::string::npos) << json;
        std::string text = Printed(PrintText, summary, Findings());
        EXPECT_NE(text.find("  time a frame (median): update 12.5 ms, draw not measured; a minimal set's beside it: "
                            "update 10.0 ms, draw 20.0 ms\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(c.gpu_line), std::string::npos) << text;
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    }
}

TEST(CheckReport, EveryControlCharacterInAFindingIsEscapedInTheJson)
{
    // An #error's ESC sequence, a tab, a carriage return and a folder named with a control character
    Findings findings;
    // A \x escape takes every hex digit that follows it, so each one here is followed by a
    // character that is not one; keep that when editing the strings.
    AddFinding(&findings, "se\x01t\x1F/tfvs.fx", 2, 8, "error", "#error \x1B[31mred\x1B[0m\tand\r\x7F\x02 on");
    AddFinding(&findings, "d", NO_LINE, NO_LINE, "warning", "\x1B\x1B\x1B");
    std::string json = Printed(PrintJson, Unlinked(), findings);
    EXPECT_NE(json.find("{\"file\":\"se\\u0001t\\u001f/tfvs.fx\",\"line\":2,\"column\":8,\"severity\":\"error\","
                        "\"text\":\"#error \\u001b[31mred\\u001b[0m\\tand\\u000d\x7F\\u0002 on\"}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"text\":\"\\u001b\\u001b\\u001b\"}"), std::string::npos) << json;
    // Valid JSON: no raw control character is left, only the line's end
    for (size_t at = 0; at + 1 < json.size(); at++)
        EXPECT_GE((unsigned char)json[at], 0x20) << "a raw control character at " << at << " of " << json;
}

TEST(CheckReport, AGeometryStageAbsentOrAFirstFrameWithoutOneBeforeReadsAsSuch)
{
    CheckSummary summary = Ran();
    // The stage's types and max_vertices are still filled in from Ran(); the flag alone must
    // silence them in both reports.
    summary.build.has_geometry = false;
    // A negative share stands for no earlier frame to compare with. The text drops the "changed
    // since" part and the JSON gives null, never -100 % or -1.
    summary.changed_share = -1;
    std::string text = Printed(PrintText, summary, Findings());
    EXPECT_NE(text.find("  geometry stage: none\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  picture at frame 3: 50.00 % lit\n"), std::string::npos) << text;
    std::string json = Printed(PrintJson, summary, Findings());
    EXPECT_NE(json.find("\"geometry\":null,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"changed_share\":null}"), std::string::npos) << json;
}

} // namespace
