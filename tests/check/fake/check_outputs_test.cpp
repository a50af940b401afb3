// What zuna-check writes for a user, over the fake: only a regular file the user
// may write (or none yet) is written, a page cut short by a full disk is never put
// in place, and a particle past the last is never read. Runs that change the
// process (a file size limit, another user) are children of their own.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/check/check_html.h"
#include "app/check/check_series.h"
#include "app/check/check_trace.h"
#include "app/output_file.h"
#include "particles/particle_buffers.h"
#include "tests/support/fake/fake.h"
#include "tests/support/literally.h"

int CheckMain(int argc, char** argv);

namespace {

namespace fs = std::filesystem;

// The user nobody runs as, where the system has one
const uid_t NOBODY = 65534;

struct CheckOutputsTest : testing::Test {
    void SetUp() override
    {
        // Forked where it stands: the children write in the parent's folder, and none
        // of these tests starts a thread in the parent
        GTEST_FLAG_SET(death_test_style, "fast");
        FakeResetWithGlContext();
        std::string folder = (fs::temp_directory_path() / "check_outputs.XXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr) << folder;
        root = folder;
        // Another user may make and replace files here, as in a shared folder
        fs::permissions(root, fs::perms::all);
    }

    void TearDown() override { fs::remove_all(root); }

    fs::path Put(const char* name, const char* text)
    {
        std::ofstream(root / name, std::ios::binary) << text;
        return root / name;
    }

    fs::path root;
};

std::string Read(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct Target {
    const char* what;
    std::string path;
    // A part of the reason, or "" for a target that is taken
    std::string refused;
};

TEST_F(CheckOutputsTest, OnlyARegularFileTheUserMayWriteOrNoneYetIsTaken)
{
    fs::path page = Put("page.html", "an older page");
    fs::path read_only = Put("read-only.html", "kept");
    fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directory(root / "folder");
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0666), 0);
    fs::create_symlink("page.html", root / "link.html");
    fs::create_symlink("gone.html", root / "dangling.html");
    std::vector<Target> targets = {
        {"a page there", page.string(), ""},
        {"no file yet", (root / "new.html").string(), ""},
        {"a link, written through", (root / "link.html").string(), ""},
        {"a folder", (root / "folder").string(), "it is a folder"},
        {"a file in no folder", (root / "none" / "new.html").string(), "there is no folder "},
        {"a FIFO", (root / "fifo").string(), "it is a FIFO (a named pipe), not a file"},
        {"a read-only page", read_only.string(), "it is read-only"},
        {"a link to nothing", (root / "dangling.html").string(), "it is a link to nothing there"},
        {"no name", "", "'' names no file"},
    };
    // A device node of our own where the system lets us make one: the null device's numbers
    if (mknod((root / "device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        targets.push_back({"a device", (root / "device").string(), "it is a device, not a file"});
    else
        printf("no device node made here (not root): the device case is the e2e's as root\n");
    for (const Target& target : targets) {
        std::string written = "(none)";
        std::string why = WhyOutputRefused(target.path, &written);
        if (target.refused.empty()) {
            EXPECT_EQ(why, "") << target.what;
        } else {
            EXPECT_EQ(why.rfind(target.refused, 0), 0u) << target.what << ": " << why;
        }
    }
    std::string written;
    EXPECT_EQ(WhyOutputRefused((root / "link.html").string(), &written), "");
    EXPECT_EQ(fs::path(written), fs::canonical(page)) << "the link's own file is the one written";
    // Nothing was changed by looking
    EXPECT_EQ(Read(page), "an older page");
    EXPECT_EQ(Read(read_only), "kept");
    EXPECT_TRUE(fs::is_fifo(root / "fifo"));
}

// As another user: 0 if WhyOutputRefused takes path, else 1 with the reason on standard error
void RefusedAs(uid_t user, const fs::path& path)
{
    if (setgid(NOBODY) != 0 || setuid(user) != 0)
        exit(9);
    std::string written;
    std::string why = WhyOutputRefused(path.string(), &written);
    fprintf(stderr, "%s\n", why.c_str());
    exit(why.empty() ? 0 : 1);
}

TEST_F(CheckOutputsTest, APageOfAnotherUserOrReadOnlyToThisOneIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another user";
    // Another user's page, in a folder anyone may write: replaced by a rename it would be ours
    fs::path theirs = Put("theirs.html", "their page");
    ASSERT_EQ(chown(theirs.c_str(), NOBODY, NOBODY), 0);
    std::string written;
    EXPECT_EQ(WhyOutputRefused(theirs.string(), &written), "it belongs to another user");
    // The same for an ordinary user, whom the system lets write neither a read-only
    // page of their own nor root's page
    fs::path own_read_only = Put("own.html", "nobody's page");
    ASSERT_EQ(chown(own_read_only.c_str(), NOBODY, NOBODY), 0);
    fs::permissions(own_read_only, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::path roots = Put("roots.html", "root's page");
    EXPECT_EXIT(RefusedAs(NOBODY, own_read_only), testing::ExitedWithCode(1), "^it is read-only\n$");
    EXPECT_EXIT(RefusedAs(NOBODY, roots), testing::ExitedWithCode(1),
                "^" + Literally("it cannot be written (Permission denied)") + "\n$");
    EXPECT_EXIT(RefusedAs(NOBODY, root / "new.html"), testing::ExitedWithCode(0), "^\n$");
    EXPECT_EQ(Read(theirs), "their page");
    EXPECT_EQ(Read(own_read_only), "nobody's page");
}

CheckSummary ShortRun()
{
    CheckSummary summary;
    summary.dir = "set";
    summary.build.renderer = "fake renderer";
    summary.frames_asked = 3;
    summary.frames_skipped = "the set did not build";
    return summary;
}

// Writes the page under a file size limit, as a disk with that much room left:
// exits 0 if it was put in place, 1 if it could not be written whole, else 2; the
// reason is on standard error, where there is room for it
void WriteWithRoomFor(rlim_t bytes, const fs::path& path)
{
    // The limit then fails the write with EFBIG, where a full disk gives ENOSPC
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        exit(9);
    Findings findings;
    std::string why = WriteHtmlReport(path.string(), ShortRun(), findings, nullptr);
    fprintf(stderr, "%s\n", why.c_str());
    bool cut_short = why == path.string() + ".part: the page could not be written whole";
    exit(why.empty() ? 0 : cut_short ? 1 : 2);
}

TEST_F(CheckOutputsTest, APageCutShortByAFullDiskIsNeverPutInPlace)
{
    Findings findings;
    fs::path whole = root / "whole.html";
    ASSERT_EQ(WriteHtmlReport(whole.string(), ShortRun(), findings, nullptr), "");
    const rlim_t size = fs::file_size(whole);
    // The page goes out in whole blocks as it is written and its last part, short
    // of a block, as the file is closed: room for all but its last byte fails only there
    const rlim_t BLOCK = 4096;
    ASSERT_NE(size % BLOCK, 0u) << "a page of whole blocks has no last part: change the summary";
    struct Room {
        const char* what;
        rlim_t bytes;
    };
    const Room rooms[] = {
        {"no room", 0},
        {"room for a block", BLOCK},
        {"room for all but the last part", size - size % BLOCK},
        {"room for all but the last byte, which the close writes", size - 1},
    };
    fs::path page = root / "page.html";
    for (const Room& room : rooms) {
        std::ofstream(page, std::ios::binary) << "an older page";
        EXPECT_EXIT(WriteWithRoomFor(room.bytes, page), testing::ExitedWithCode(1), "") << room.what;
        // Compared whole, not printed: a page is half a megabyte
        EXPECT_TRUE(Read(page) == "an older page") << room.what;
        EXPECT_FALSE(fs::exists(page.string() + ".part")) << room.what;
    }
    // Room for the page exactly: the limit is no fault of its own
    EXPECT_EXIT(WriteWithRoomFor(size, page), testing::ExitedWithCode(0), "");
    EXPECT_TRUE(Read(page) == Read(whole));
}

// CheckMain's status, with the calls it made to the window and the GL: 9 if any
void CheckWithArguments(std::vector<const char*> arguments)
{
    std::vector<char*> argv = {(char*)"zuna-check"};
    for (const char* argument : arguments)
        argv.push_back((char*)argument);
    argv.push_back(nullptr);
    int status = CheckMain((int)argv.size() - 1, argv.data());
    fflush(stdout);
    exit(fake.calls.empty() ? status : 9);
}

TEST_F(CheckOutputsTest, AParticlePastTheLastIsRefusedBeforeAnyWindowAndNeverRead)
{
    fs::create_directories(root / "set");
    std::string csv = (root / "trace.csv").string();
    std::string set = (root / "set").string();
    const std::string past = std::to_string(PARTICLE_COUNT);
    for (const std::string& list : {past, "0," + past, "5," + past + ",7"})
        EXPECT_EXIT(CheckWithArguments({set.c_str(), "--trace", list.c_str(), "--csv", csv.c_str()}),
                    testing::ExitedWithCode(2),
                    "^" + Literally("zuna-check: --trace: I must be a whole number from 0 to " +
                                    std::to_string(PARTICLE_COUNT - 1) + ": '" + past + "' is more than " +
                                    std::to_string(PARTICLE_COUNT - 1) + "; usage: "))
            << list;
    EXPECT_FALSE(fs::exists(csv));

    // Where the rows are read: an index that got past the parsing reads nothing and
    // writes no row, beside the last particle's, which is read whole
    ASSERT_TRUE(SeedParticleBuffers());
    CheckTrace trace;
    trace.particles = {PARTICLE_COUNT - 1, PARTICLE_COUNT, -1};
    trace.csv_path = csv;
    ASSERT_EQ(OpenTraceCsv(&trace), "");
    WriteTraceRows(&trace, 0, 0);
    CloseTraceCsv(&trace);
    FrameSeries series;
    AddTracedToSeries(&series, trace.particles, 0);
    EXPECT_EQ(fake.reads_past_store, 0);
    std::string rows = Read(csv);
    std::string last = std::to_string(PARTICLE_COUNT - 1);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 1 + STREAM_COUNT) << rows;
    EXPECT_NE(rows.find("\n0," + last + ","), std::string::npos) << rows;
    ASSERT_EQ(series.traced.size(), 3u);
    EXPECT_EQ(series.traced[0].values[0][0].size(), 1u);
    EXPECT_TRUE(series.traced[1].values[0][0].empty());
    EXPECT_TRUE(series.traced[2].values[0][0].empty());
    DeleteParticleBuffers();
}

} // namespace
