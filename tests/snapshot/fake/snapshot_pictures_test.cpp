// The pictures zuna-snapshot writes: their bytes, where they go, and what is
// left of a file at OUT when a run fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "gl/gl_window.h"
#include "tests/snapshot/fake/snapshot_fixture.h"
#include "tests/support/fake/fake.h"

namespace {

// Decodes the written file with a separate library and compares every byte with what the fake's
// back buffer holds at that pixel.
TEST_F(SnapshotTest, PictureIsTheBackBufferAsRgbTopRowFirst)
{
    // Made again over a file there before, longer than the picture, as the golden one is remade
    WriteFile(root / "out.png", std::string(4 << 20, 'x'));
    ScriptDrains(2);
    ProgramRun run = Snapshot({"shaders", "2", "out.png"});
    ASSERT_EQ(run.status, 0) << run.out;

    int width = 0, height = 0, channels = 0;
    // A last argument of 0 asks for the channels the file itself has, with no conversion, so the 3
    // checked below is what was written.
    unsigned char* png = stbi_load((root / "out.png").string().c_str(), &width, &height, &channels, 0);
    ASSERT_NE(png, nullptr) << stbi_failure_reason();
    EXPECT_EQ(width, window_width);
    EXPECT_EQ(height, window_height);
    EXPECT_EQ(channels, 3);
    // Mismatches are counted and checked once; a check for each byte could print 1280 * 720 * 3 =
    // 2764800 failures.
    long wrong = 0;
    // With another size or channel count the index below could leave the decoded image, so the
    // loop is skipped; the checks above have then already failed the test.
    for (int row = 0; row < height && width == window_width && channels == 3; row++) {
        for (int x = 0; x < width; x++) {
            // GL counts rows from the bottom and the file from the top: with 720 rows, file row 0
            // is compared with y 719 and row 719 with y 0.
            for (int channel = 0; channel < 3; channel++)
                wrong += png[(row * width + x) * 3 + channel] != FakePixelByte(x, height - 1 - row, channel);
        }
    }
    stbi_image_free(png);
    EXPECT_EQ(wrong, 0);
    // Nothing of the old file after the picture's last chunk
    std::string bytes = ReadFile(root / "out.png");
    // The length is given because the bytes start with zeros, and a string built without it would
    // end at the first one and be empty.
    const std::string IEND_CHUNK("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    ASSERT_GE(bytes.size(), IEND_CHUNK.size());
    EXPECT_EQ(bytes.substr(bytes.size() - IEND_CHUNK.size()), IEND_CHUNK);
}

// The program changes into DIR to load its shaders, so a relative OUT has to be tied to the
// starting directory before that.
TEST_F(SnapshotTest, ShadersComeFromDirWhileOutIsNamedFromTheStartingDirectory)
{
    fs::create_directory(root / "pictures");
    ScriptDrains(1);
    ProgramRun run = Snapshot({"shaders", "1", "pictures/out.png"});
    ASSERT_EQ(run.status, 0) << run.out;

    EXPECT_TRUE(fs::is_regular_file(root / "pictures" / "out.png"));
    // Where the picture would be looked for if OUT were taken from DIR.
    EXPECT_FALSE(fs::exists(root / "shaders" / "pictures"));
    EXPECT_EQ(fs::current_path(), root / "shaders");
    // The fixture gives each shader file a text of its own, so the texts show which file each
    // stage was loaded from.
    std::vector<std::string> sources;
    for (const auto& [shader, text] : fake.shader_sources)
        sources.push_back(text);
    std::vector<std::string> expected = {"update stage from DIR", "draw vertex stage from DIR",
                                         "draw geometry stage from DIR", "draw fragment stage from DIR"};
    EXPECT_EQ(sources, expected);
}

// The file is the one the run would write first, the name tried by the check at the start; for
// f_%d.png with a K of 1 that is f_1.png.
struct KeptFile {
    const char* what;
    bool fail_window;
    std::set<GLuint> unlinked;
    std::vector<std::string> args;
    const char* file;
};

// Checking that OUT can be made must not truncate a file already there
TEST_F(SnapshotTest, FileAlreadyAtOutKeepsItsBytesWhenTheRunFails)
{
    const KeptFile cases[] = {
        {"no window", true, {}, {"shaders", "2", "out.png"}, "out.png"},
        {"no link", false, {8}, {"shaders", "2", "out.png"}, "out.png"},
        {"no link, numbered form", false, {10}, {"shaders", "2", "f_%d.png", "1"}, "f_1.png"},
    };
    const std::string bytes = "a picture the user keeps\n";
    for (const KeptFile& c : cases) {
        FakeReset();
        fake.fail_window = c.fail_window;
        fake.unlinked_programs = c.unlinked;
        ScriptDrains(2);
        // Written before the run, so these bytes belong to the user. A failed link removes the
        // pictures the run itself made, but this one must stay.
        WriteFile(root / c.file, bytes);
        ProgramRun run = Snapshot(c.args);

        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_EQ(ReadFile(root / c.file), bytes) << c.what;
    }
}

// Here every is K, and the files are listed in sorted order.
struct PatternCase {
    const char* pattern;
    int frames;
    int every;
    std::vector<std::string> files;
};

TEST_F(SnapshotTest, EveryKthFrameGoesToItsNumberedFile)
{
    // Seven frames with a K of 3 give frames 3 and 6, and frame 7 gives no file. The width pads
    // with zeros, so %04d turns 3 into 0003. The .PNG case shows that the ending may be in
    // capitals.
    const PatternCase cases[] = {
        {"f_%d.png", 7, 3, {"f_3.png", "f_6.png"}},
        {"f_%04d.png", 7, 3, {"f_0003.png", "f_0006.png"}},
        {"%06d.PNG", 3, 1, {"000001.PNG", "000002.PNG", "000003.PNG"}},
        {"f_%d.png", 5, 5, {"f_5.png"}},
    };
    for (const PatternCase& c : cases) {
        FakeReset();
        fs::current_path(root);
        // Emptied for each pattern, or the listing below would include the files of the one
        // before.
        fs::remove_all(root / "frames");
        fs::create_directory(root / "frames");
        ScriptDrains(c.frames);
        ProgramRun run = Snapshot(
            {"shaders", std::to_string(c.frames), std::string("frames/") + c.pattern, std::to_string(c.every)});
        EXPECT_EQ(run.status, 0) << c.pattern << "\n" << run.out;

        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(root / "frames"))
            files.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order.
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.files) << c.pattern;
        // Only the frames that are written are read back, while each frame is presented: 2 reads
        // and 7 presents in the first case.
        EXPECT_EQ(Count("glReadPixels"), (int)c.files.size()) << c.pattern;
        EXPECT_EQ(Count("wglSwapLayerBuffers"), c.frames) << c.pattern;
    }
}

TEST_F(SnapshotTest, FailedWriteSaysSoShutsDownAsMainDoesAndExitsOne)
{
    // OUT passes the check, then becomes a directory before frame 2 is written
    ScriptDrains(2);
    // Runs as a drain begins. Waiting for the second lets the check at the start find OUT free, so
    // that it is the write itself that fails.
    fake.on_new_drain = [&]() {
        if (fake.drain_count == 2)
            fs::create_directory(root / "out.png");
    };
    ProgramRun run = Snapshot({"shaders", "2", "out.png"});
    // The function refers to this test object, which does not outlive the test, so the global fake
    // must not keep it.
    fake.on_new_drain = nullptr;

    EXPECT_EQ(run.status, 1);
    // The path is printed in full although OUT was given as a relative one, and the line must be
    // the last of the output.
    std::string line = "Cant Write PNG -> " + (root / "out.png").string() + "\n";
    ASSERT_GE(run.out.size(), line.size());
    EXPECT_EQ(run.out.substr(run.out.size() - line.size()), line);
    // Programs 8 and 10: the update stage took name 9
    std::vector<std::string> expected_tail = {
        "glDeleteQueries(1, 7)", "glDeleteBuffers(3, 1 2 3)", "glDeleteBuffers(3, 4 5 6)",
        "glDeleteProgram(8)",    "glDeleteProgram(10)",       "wglDeleteContext(0x3003)",
    };
    ASSERT_GE(fake.calls.size(), expected_tail.size());
    EXPECT_EQ(std::vector<std::string>(fake.calls.end() - expected_tail.size(), fake.calls.end()), expected_tail);
}

TEST_F(SnapshotTest, FailedWriteOfOneNumberedFileEndsTheFrames)
{
    fs::create_directory(root / "frames");
    // Frame 4's file cannot be written: a directory holds its name
    fs::create_directory(root / "frames" / "f_4.png");
    // With N 6 and K 2 the files due are 2, 4 and 6, so the failure falls in the middle, with one
    // picture before it and one after.
    ScriptDrains(6);
    ProgramRun run = Snapshot({"shaders", "6", "frames/f_%d.png", "2"});

    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Cant Write PNG -> " + (root / "frames" / "f_4.png").string() + "\n"), std::string::npos);
    // A picture finished before the failed write is kept, unlike after a failed link, where the
    // run's pictures are removed.
    EXPECT_TRUE(fs::is_regular_file(root / "frames" / "f_2.png"));
    EXPECT_FALSE(fs::exists(root / "frames" / "f_6.png"));
    // Frame 4 is still presented; frames 5 and 6 never come
    EXPECT_EQ(Count("glViewport"), 4);
    EXPECT_EQ(Count("wglSwapLayerBuffers"), 4);
    EXPECT_EQ(Count("wglDeleteContext"), 1);
}

} // namespace
