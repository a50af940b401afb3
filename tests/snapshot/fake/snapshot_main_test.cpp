/*
 * Runs the snapshot program in-process over the recording fake and checks its status, its two
 * output streams, its recorded calls and the files it leaves. Where the two programs should agree,
 * a test scripts the fake the same way twice, runs main first, and compares the snapshot's run
 * with what main printed and called. The global fake holds one run at a time, so a run needs a
 * reset, then its script, then the call, and main's results must be copied out before the next
 * reset.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gl/gl_window.h"
#include "shaders/program_builder.h"
#include "tests/snapshot/fake/snapshot_fixture.h"
#include "tests/support/fake/fake.h"

namespace {

// Looked for inside the error text, not compared with the whole of it, since the reason stands on
// the same line.
const char USAGE[] = "usage: zuna-snapshot DIR N OUT.png";

// The end of a recorded glGetProgramiv call that asks for GL_LINK_STATUS (0x8B82); the program's
// name stands before the comma.
const char LINK_STATUS_QUERY[] = ", 0x8B82)";

// Matches the call's start and end and ignores the program name between them, so a query about any
// program counts while glGetProgramiv with another parameter does not.
bool IsLinkStatusQuery(const std::string& call)
{
    // For "glGetProgramiv(8, 0x8B82)" the call has 25 characters and the tail 9, so the comparison
    // starts at 16, the comma after the 8.
    size_t tail = strlen(LINK_STATUS_QUERY);
    // The size test must come before the subtraction: both are unsigned, and a call shorter than
    // the tail would wrap to a huge offset.
    return call.rfind("glGetProgramiv(", 0) == 0 && call.size() > tail &&
           call.compare(call.size() - tail, tail, LINK_STATUS_QUERY) == 0;
}

// The recorded calls without those that start with one of the prefixes, and without
// the link status queries when asked (main never makes them).
std::vector<std::string> CallsWithout(const std::vector<std::string>& prefixes, bool without_link_queries = false)
{
    // Kept calls stay in recorded order with their repeats, so comparing two results also compares
    // order and number of calls.
    std::vector<std::string> kept;
    for (const std::string& call : fake.calls) {
        // The prefixes can only add to what is dropped here; a call once marked stays marked.
        bool dropped = without_link_queries && IsLinkStatusQuery(call);
        for (const std::string& prefix : prefixes)
            dropped = dropped || call.compare(0, prefix.size(), prefix) == 0;
        if (!dropped)
            kept.push_back(call);
    }
    return kept;
}

// Repeats are kept, so a test that compares this list pins how often the link status is asked for,
// and in what order, as well as for which programs.
std::vector<std::string> LinkStatusQueries()
{
    std::vector<std::string> queries;
    for (const std::string& call : fake.calls) {
        if (IsLinkStatusQuery(call))
            queries.push_back(call);
    }
    return queries;
}

// The arguments leave out the program's name, which Snapshot puts in front; the reason is a part
// of the message, not all of it.
struct BadArguments {
    std::vector<std::string> args;
    const char* reason;
};

// A case passes only if the arguments are refused before the fake records a call, so a check moved
// after the window's creation would fail here.
TEST_F(SnapshotTest, BadArgumentsSayWhichInOneLineAndExitTwoBeforeAnyWindowOrGlWork)
{
    // Its name ends in .png so that it passes the check on the ending and fails only when the file
    // is to be created.
    fs::create_directory(root / "a_directory.png");
    WriteFile(root / "a_file", "not a directory");
    // Two rows with the same arguments check two parts of one message: the words before the path,
    // and the path's end with the system's reason. A pattern's first file takes K as its number,
    // so f_%03d.png with K 2 is reported as f_002.png.
    const BadArguments cases[] = {
        {{}, "too few arguments"},
        {{"shaders"}, "too few arguments"},
        {{"shaders", "3"}, "too few arguments"},
        {{"shaders", "3", "f_%d.png", "1", "extra"}, "too many arguments"},
        {{"shaders", "0", "out.png"}, "N must be a whole number from 1 to 2147483647: '0' is less than 1"},
        {{"shaders", "-4", "out.png"}, "N must be a whole number from 1 to 2147483647: '-4' is less than 1"},
        {{"shaders", "-99999999999999999999", "out.png"},
         "N must be a whole number from 1 to 2147483647: '-99999999999999999999' is less than 1"},
        {{"shaders", "abc", "out.png"},
         "N must be a whole number from 1 to 2147483647: 'abc' is not written in digits"},
        {{"shaders", "3x", "out.png"}, "N must be a whole number from 1 to 2147483647: '3x' is not written in digits"},
        {{"shaders", "3.0", "out.png"}, "N must be a whole number from 1 to 2147483647: '3.0' has a point"},
        {{"shaders", " 3", "out.png"}, "N must be a whole number from 1 to 2147483647: ' 3' has a space"},
        {{"shaders", "0x10", "out.png"}, "N must be a whole number from 1 to 2147483647: '0x10' is hexadecimal"},
        {{"shaders", "1e3", "out.png"}, "N must be a whole number from 1 to 2147483647: '1e3' has an exponent"},
        {{"shaders", "+3", "out.png"}, "N must be a whole number from 1 to 2147483647: '+3' has a sign"},
        {{"shaders", "", "out.png"}, "N must be a whole number from 1 to 2147483647: '' is empty"},
        {{"shaders", "2147483648", "out.png"},
         "N must be a whole number from 1 to 2147483647: '2147483648' is more than 2147483647"},
        {{"shaders", "99999999999999999999", "out.png"},
         "N must be a whole number from 1 to 2147483647: '99999999999999999999' is more than 2147483647"},
        {{"no_such_folder", "3", "out.png"}, "DIR is not a directory: no_such_folder"},
        {{"a_file", "3", "out.png"}, "DIR is not a directory: a_file"},
        {{"shaders", "3", "no_such_folder/out.png"}, "OUT cannot be created: "},
        // With the system's reason after the path
        {{"shaders", "3", "no_such_folder/out.png"}, "no_such_folder/out.png: No such file or directory"},
        {{"shaders", "3", "a_directory.png"}, "OUT cannot be created: "},
        {{"shaders", "3", "a_directory.png"}, "a_directory.png: Is a directory"},
        // The file is a PNG whatever its name says
        {{"shaders", "3", "out.jpg"}, "OUT does not end in .png: 'out.jpg'"},
        {{"shaders", "3", "out"}, "OUT does not end in .png: 'out'"},
        {{"shaders", "3", "out.png.gif"}, "OUT does not end in .png: 'out.png.gif'"},
        {{"shaders", "3", "pictures/.png"}, "OUT does not end in .png: 'pictures/.png'"},
        {{"shaders", "4", "f_%d.gif", "2"}, "PATTERN does not end in .png: 'f_%d.gif'"},
        {{"shaders", "4", "f.png_%d", "2"}, "PATTERN does not end in .png: 'f.png_%d'"},
        // The largest N passes its own check, so the next check speaks
        {{"shaders", "2147483647", "no_such_folder/out.png"}, "OUT cannot be created: "},
        {{"shaders", "4", "f_%d.png", "0"}, "K must be a whole number from 1 to 2147483647: '0' is less than 1"},
        {{"shaders", "4", "f_%d.png", "two"},
         "K must be a whole number from 1 to 2147483647: 'two' is not written in digits"},
        {{"shaders", "4", "f_%d.png", "5"}, "K is more than N: 5 > 4"},
        {{"shaders", "4", "f.png", "2"}, "PATTERN needs one %d or %0Wd"},
        {{"shaders", "4", "f_%d_%d.png", "2"}, "PATTERN needs one %d or %0Wd"},
        {{"shaders", "4", "f_%s.png", "2"}, "PATTERN needs one %d or %0Wd"},
        {{"shaders", "4", "f_%00d.png", "2"}, "PATTERN needs one %d or %0Wd"},
        {{"shaders", "4", "f_%6d.png", "2"}, "PATTERN needs one %d or %0Wd"},
        {{"shaders", "4", "f_%", "2"}, "PATTERN needs one %d or %0Wd"},
        {{"shaders", "4", "no_such_folder/f_%03d.png", "2"}, "PATTERN's first file cannot be created: "},
        {{"shaders", "4", "no_such_folder/f_%03d.png", "2"}, "no_such_folder/f_002.png: No such file or directory"},
    };
    for (const BadArguments& c : cases) {
        // Clears the calls of the case before, so the check for an empty record below speaks of
        // this case alone.
        FakeReset();
        ProgramRun run = Snapshot(c.args);
        std::string what = std::string("case: ") + c.reason;

        // Usage goes to standard error; standard output is for what the program makes
        EXPECT_EQ(run.status, 2) << what;
        EXPECT_EQ(run.err.rfind("zuna-snapshot: ", 0), 0u) << what << "\n" << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << what << "\n" << run.err;
        EXPECT_NE(run.err.find(USAGE), std::string::npos) << what << "\n" << run.err;
        // Exactly one line break, together with the check that it is the last character, means
        // reason and usage share a single line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << what << "\n" << run.err;
        EXPECT_EQ(run.err.back(), '\n') << what;
        EXPECT_EQ(run.out, "") << what;
        EXPECT_EQ(fake.calls, std::vector<std::string>()) << what;
        // Snapshot enters root before it calls the program, so this shows that the program itself
        // did not move elsewhere.
        EXPECT_EQ(fs::current_path(), root) << what;
    }
    // No check left a file behind
    EXPECT_FALSE(fs::exists(root / "out.png"));
    EXPECT_FALSE(fs::exists(root / "out.jpg"));
    EXPECT_FALSE(fs::exists(root / "f_2.png"));
    // The name f_%d.gif would give its first file with K 2.
    EXPECT_FALSE(fs::exists(root / "f_2.gif"));
}

// One way for start-up to fail. failed_map counts mappings from 0, so 4 fails the fifth one; -1
// fails none.
struct StartFailure {
    const char* what;
    bool fail_window;
    bool fail_context;
    std::set<std::string> missing;
    int failed_map;
};

// Both programs meet the same failure, and the recorded calls are compared unfiltered: at start-up
// the snapshot may not add, drop or reorder even one call.
TEST_F(SnapshotTest, StartUpFailuresAreMainsLineForLineCallForCallWithExitOne)
{
    const StartFailure cases[] = {
        {"no window", true, false, {}, -1},
        {"no context", false, true, {}, -1},
        {"no glBindBuffer", false, false, {"glBindBuffer"}, -1},
        {"no mapping", false, false, {}, 4},
    };
    for (const StartFailure& c : cases) {
        ProgramRun runs[2];
        std::vector<std::string> calls[2];
        // Program 0 is main and program 1 the snapshot, and the same numbers index runs and calls
        // below.
        for (int program = 0; program < 2; program++) {
            FakeReset();
            // The failures are set after FakeReset, which would clear them, and again for each
            // program.
            fake.fail_window = c.fail_window;
            fake.fail_context = c.fail_context;
            fake.missing_entries = c.missing;
            if (c.failed_map >= 0)
                fake.failed_maps = {c.failed_map};
            // The Esc in the last batch gives main a way to end should its start-up not fail as
            // scripted.
            ScriptDrains(2);
            runs[program] = program == 0 ? Main() : Snapshot({"shaders", "2", "out.png"});
            // Copied now, because the reset for the second program empties the record.
            calls[program] = fake.calls;
        }
        EXPECT_EQ(runs[1].status, 1) << c.what;
        EXPECT_EQ(runs[1].status, runs[0].status) << c.what;
        // Without this, two programs that both print nothing would pass the comparison that
        // follows.
        EXPECT_NE(runs[1].out, "") << c.what;
        EXPECT_EQ(runs[1].out, runs[0].out) << c.what;
        EXPECT_EQ(calls[1], calls[0]) << c.what;
        // Count reads the fake's current record, which is the snapshot's, as it ran last.
        EXPECT_EQ(Count("glReadPixels"), 0) << c.what;
        EXPECT_FALSE(fs::exists(root / "out.png")) << c.what;
    }
}

// Empty program_names leaves the fake to number programs in sequence; link_queries lists the
// expected status queries in order.
struct FrameCase {
    const char* what;
    int frames;
    std::deque<GLuint> program_names;
    std::vector<std::string> link_queries;
};

// The same drains, frame for frame, as main's loop; only the F5 polls are gone and the read-back is new
TEST_F(SnapshotTest, FramesAreMainsFramesWithoutF5PollsThenOneReadBeforeTheLastPresent)
{
    // With names given in sequence the first build's programs are 8 and 10. In the last case the
    // first build gets 0 and 20, and the build on the next frame gets 21 and 22, so 20 is never
    // asked about.
    const FrameCase cases[] = {
        {"one frame", 1, {}, {"glGetProgramiv(8, 0x8B82)", "glGetProgramiv(10, 0x8B82)"}},
        {"four frames", 4, {}, {"glGetProgramiv(8, 0x8B82)", "glGetProgramiv(10, 0x8B82)"}},
        {"no update program from GL at first: the next frame builds again, and only its programs are asked about",
         3,
         {0, 20, 21, 22},
         {"glGetProgramiv(21, 0x8B82)", "glGetProgramiv(22, 0x8B82)"}},
    };
    for (const FrameCase& c : cases) {
        FakeReset();
        fake.program_names = c.program_names;
        ScriptDrains(c.frames);
        ProgramRun main_run = Main();
        EXPECT_EQ(main_run.status, 0) << c.what;
        // Main polls the keyboard for F5 and the snapshot does not, so the polls are taken out
        // before the comparison.
        std::vector<std::string> main_calls = CallsWithout({"GetAsyncKeyState"});

        FakeReset();
        fake.program_names = c.program_names;
        ScriptDrains(c.frames);
        ProgramRun run = Snapshot({"shaders", std::to_string(c.frames), "out.png"});
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.out;
        EXPECT_EQ(run.out, main_run.out) << c.what;
        // Takes out just what the snapshot adds, the read-back and the link queries; whatever is
        // left must equal main's calls one for one.
        EXPECT_EQ(CallsWithout({"glPixelStorei", "glReadPixels"}, true), main_calls) << c.what;
        EXPECT_EQ(LinkStatusQueries(), c.link_queries) << c.what;
        EXPECT_EQ(Count("GetAsyncKeyState"), 0) << c.what;
        EXPECT_EQ(Count("wglSwapLayerBuffers"), c.frames) << c.what;

        // The read comes after frame N's last draw and before its present
        std::vector<std::string> tail = FakeCallsStartingWith(
            {"glDrawArrays", "glPixelStorei", "glReadPixels", "wglSwapLayerBuffers", "wglDeleteContext"});
        // Other calls are filtered out of the tail, so this fixes the order of these five, not
        // that they directly follow each other.
        std::vector<std::string> expected = {
            "glDrawArrays(0x0, 0, 1048576)",
            "glPixelStorei(0xD05, 1)",
            "glReadPixels(0, 0, 1280, 720, 0x1907, 0x1401)",
            "wglSwapLayerBuffers(0x2002, 1)",
            "wglDeleteContext(0x3003)",
        };
        // Stops the test here if the tail is too short, since the iterator arithmetic below would
        // otherwise start before the beginning.
        ASSERT_GE(tail.size(), expected.size()) << c.what;
        EXPECT_EQ(std::vector<std::string>(tail.end() - expected.size(), tail.end()), expected) << c.what;
        EXPECT_EQ(Count("glReadPixels"), 1) << c.what;

        std::string progress;
        for (int frame = 1; frame <= c.frames; frame++)
            progress += "frame " + std::to_string(frame) + " of " + std::to_string(c.frames) + "\n";
        // Compared whole: with four frames it is "frame 1 of 4" to "frame 4 of 4" and nothing
        // else, so progress stays out of the standard output that is matched with main's.
        EXPECT_EQ(run.err, progress) << c.what;
        EXPECT_TRUE(fs::is_regular_file(root / "out.png")) << c.what;
    }
}

TEST_F(SnapshotTest, QuitAndCloseBeforeFrameNLeaveTheFramesRunningToTheEnd)
{
    // Three frames have four drains, one before each and one after the last. The quit comes before
    // frame 1, the close and the Esc before frames 2 and 3. SetUp has already reset the fake.
    fake.drain_batches = {{FakeMessage(WM_QUIT)}, {FakeMessage(WM_CLOSE)}, {FakeMessage(WM_KEYDOWN, VK_ESCAPE)}, {}};
    ProgramRun run = Snapshot({"shaders", "3", "out.png"});

    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(Count("glViewport"), 3);
    EXPECT_EQ(Count("wglSwapLayerBuffers"), 3);
    // The close and the Esc reach the window procedure, which asks for a quit each time
    EXPECT_EQ(Count("PostQuitMessage"), 2);
    // However many quits are asked for, shutdown runs once.
    EXPECT_EQ(Count("wglDeleteContext"), 1);
    EXPECT_TRUE(fs::is_regular_file(root / "out.png"));
}

// unlinked holds program names as numbers, frames_drawn the frames finished before the failing
// build, and programs the exact wording the error line uses for the culprits.
struct LinkFailure {
    const char* what;
    std::deque<GLuint> program_names;
    std::set<GLuint> unlinked;
    std::vector<std::string> args;
    int frames_drawn;
    const char* programs;
};

// A set that does not link would draw a black or a stale screen: the run ends after
// the build, as main's shutdown, and says which program and where to look
TEST_F(SnapshotTest, ProgramThatDidNotLinkEndsTheRunWithOneLineAndNoPicture)
{
    const char* const DRAW = "render_prog (rendervs.fx, rendergs.fx, renderfs.fx)";
    // Names 8 and 10 are the first build's update and draw programs. A draw program named 0 is
    // reported as not linked although unlinked is empty. In the last case frame 2 builds 21 and
    // 22, and 22 fails after frame 1 is done.
    const LinkFailure cases[] = {
        {"update program", {}, {8}, {"shaders", "3", "out.png"}, 0, "ctrl_prog (tfvs.fx)"},
        {"draw program", {}, {10}, {"shaders", "3", "out.png"}, 0, DRAW},
        {"both", {}, {8, 10}, {"shaders", "3", "out.png"}, 0,
         "ctrl_prog (tfvs.fx) and render_prog (rendervs.fx, rendergs.fx, renderfs.fx)"},
        {"no draw program from GL", {8, 0}, {}, {"shaders", "3", "out.png"}, 0, DRAW},
        // Frame 1 ran without an update program and was written; it goes with the run
        {"the build made again on frame 2", {0, 20, 21, 22}, {22}, {"shaders", "3", "f_%d.png", "1"}, 1, DRAW},
    };
    for (const LinkFailure& c : cases) {
        FakeReset();
        fake.program_names = c.program_names;
        fake.unlinked_programs = c.unlinked;
        ScriptDrains(3);
        ProgramRun main_run = Main();
        std::vector<std::string> main_calls = fake.calls;

        FakeReset();
        fake.program_names = c.program_names;
        fake.unlinked_programs = c.unlinked;
        ScriptDrains(3);
        ProgramRun run = Snapshot(c.args);

        EXPECT_EQ(run.status, 1) << c.what;
        std::string progress;
        for (int frame = 1; frame <= c.frames_drawn; frame++)
            progress += "frame " + std::to_string(frame) + " of 3\n";
        // Progress lines come only for finished frames: none when the first build fails, "frame 1
        // of 3" in the last case.
        EXPECT_EQ(run.err, progress + "zuna-snapshot: " + c.programs +
                               " did not link, so no picture is written; zuna-check shaders tells why\n")
            << c.what;
        // The build's lines are main's, and nothing follows them
        std::string main_builds = main_run.out;
        // Main goes on after a program that did not link, so its output may be longer; the
        // snapshot's must be the beginning of it.
        ASSERT_GE(main_builds.size(), run.out.size()) << c.what;
        EXPECT_EQ(run.out, main_builds.substr(0, run.out.size())) << c.what;
        // The search runs from the end to find the last build's lines, whose names must be those
        // the globals still hold after the run.
        EXPECT_EQ(run.out.substr(run.out.rfind("DEBUG ctrl_prog=")),
                  "DEBUG ctrl_prog=" + std::to_string(ctrl_prog) + "\nDEBUG render_prog=" +
                      std::to_string(render_prog) + "\n")
            << c.what;
        // Each frame makes two draw calls, so the last case expects 2 and the others 0.
        EXPECT_EQ(Count("glDrawArrays"), c.frames_drawn * 2) << c.what;
        // Only the last case draws a frame, and its K of 1 reads every drawn frame back.
        EXPECT_EQ(Count("glReadPixels"), c.frames_drawn) << c.what;
        // Unlike the tail in the frames test this one is unfiltered: these must be the very last
        // calls, next to each other, with the context deleted after the objects that belong to it.
        std::vector<std::string> expected_tail = {
            "glDeleteQueries(1, 7)", "glDeleteBuffers(3, 1 2 3)", "glDeleteBuffers(3, 4 5 6)",
            "glDeleteProgram(" + std::to_string(ctrl_prog) + ")", "glDeleteProgram(" + std::to_string(render_prog) + ")",
            "wglDeleteContext(0x3003)",
        };
        ASSERT_GE(fake.calls.size(), expected_tail.size()) << c.what;
        EXPECT_EQ(std::vector<std::string>(fake.calls.end() - expected_tail.size(), fake.calls.end()), expected_tail)
            << c.what;
        // Lists the whole folder instead of testing for known names, so f_1.png from the finished
        // frame or any leftover file would show up beside shaders.
        std::vector<std::string> left;
        for (const fs::directory_entry& entry : fs::directory_iterator(root))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"shaders"}) << c.what;
    }
}

} // namespace
