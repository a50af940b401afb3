// zuna-check over the fake when the driver dies under it: the line names the
// set's frame and file that were running, and never the author's files for the
// checker's own minimal set. Each run is a child process of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/run_supervision.h"
#include "sets/findings.h"
#include "tests/support/fake/fake.h"
#include "tests/support/literally.h"

int CheckMain(int argc, char** argv);

namespace {

namespace fs = std::filesystem;

struct CheckSupervisionTest : testing::Test {
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        FakeResetWithGlContext();
        started_in = fs::current_path();
        std::string folder = (fs::temp_directory_path() / "check_supervision.XXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr) << folder;
        root = folder;
        fs::create_directories(root / "set");
        for (const char* name : {"tfvs.fx", "rendervs.fx", "rendergs.fx", "renderfs.fx"})
            std::ofstream(root / "set" / name, std::ios::binary) << "#version 330\nvoid main() {}\n";
        fs::current_path(root);
    }

    void TearDown() override
    {
        fs::current_path(started_in);
        fs::remove_all(root);
    }

    // The nth call (from 1) whose text starts with prefix does what, as the driver would inside it
    void OnCall(const std::string& prefix, int nth, std::function<void()> what)
    {
        std::shared_ptr<int> seen = std::make_shared<int>(0);
        fake.on_call = [=](const std::string& call) {
            if (call.rfind(prefix, 0) == 0 && ++*seen == nth)
                what();
        };
    }

    void RunCheck(const char* option = nullptr)
    {
        for (int i = 0; i < 8; i++)
            fake.drain_batches.push_back({});
        char* argv[] = {(char*)"zuna-check", (char*)"set", (char*)"--frames", (char*)"3", (char*)option, NULL};
        CheckMain(option != nullptr ? 5 : 4, argv);
        // A run the supervision did not end says so
        exit(7);
    }

    fs::path started_in;
    fs::path root;
};

struct Death {
    const char* what;
    const char* call;
    int nth;
    std::string line;
};

TEST_F(CheckSupervisionTest, ACrashNamesTheSetsFrameAndFileOrTheCheckersOwnWork)
{
    // The calls in order: the set's four compiles and two links, the minimal set's
    // three compiles and two links, its first frame (two draws), then the set's frame 1
    const Death cases[] = {
        {"the set's first update", "glDrawArrays(", 3, "while running frame 1's update pass, ctrl_prog (tfvs.fx)"},
        {"the set's first draw", "glDrawArrays(", 4,
         "while running frame 1's draw pass, render_prog (rendervs.fx, rendergs.fx, renderfs.fx)"},
        {"the set's second update", "glDrawArrays(", 5, "while running frame 2's update pass, ctrl_prog (tfvs.fx)"},
        {"the set's last compile", "glCompileShader(", 4, "while compiling renderfs.fx"},
        {"the minimal set's first compile", "glCompileShader(", 5, "while compiling a shader of zuna-check's own"},
        {"the minimal set's link", "glLinkProgram(", 3, "while linking a program of zuna-check's own"},
        {"the minimal set's first update", "glDrawArrays(", 1,
         "while running the update pass of zuna-check's own programs"},
        // Between two frames' passes: the clear that starts a frame is its update's
        {"the set's second clear, after its first draw", "glClear(", 3,
         "while running frame 2's update pass, ctrl_prog (tfvs.fx)"},
        {"the minimal set's clear beside frame 2, after the set's draw", "glClear(", 4,
         "while running the update pass of zuna-check's own programs"},
    };
    for (const Death& c : cases) {
        EXPECT_EXIT(
            {
                OnCall(c.call, c.nth, [] { raise(SIGSEGV); });
                RunCheck();
            },
            testing::ExitedWithCode(1),
            "(^|\n)" + Literally("zuna-check: the driver crashed (access violation) " + c.line) + "\n$")
            << c.what;
    }
}

std::string Read(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The lines of a text that ends with a line break; a last line without one is dropped
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (start != text.size())
        lines.push_back("(no line break after) " + text.substr(start));
    return lines;
}

// "PREFIX N error(s), M warning(s)SUFFIX"
bool IsCountLine(const std::string& line, const std::string& prefix, const std::string& suffix)
{
    if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + suffix.size() ||
        line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    std::string counts = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
    unsigned errors = 0, warnings = 0;
    char error_word[16] = {}, warning_word[16] = {};
    int used = 0;
    if (sscanf(counts.c_str(), "%u %15[a-z], %u %15[a-z]%n", &errors, error_word, &warnings, warning_word, &used) != 4 ||
        used != (int)counts.size())
        return false;
    return std::string(error_word) == (errors == 1 ? "error" : "errors") &&
           std::string(warning_word) == (warnings == 1 ? "warning" : "warnings");
}

TEST_F(CheckSupervisionTest, ACrashEndsTheCheckWithTheFindingsSoFarTheErrorAndTheSummaryOrTheJson)
{
    const std::string crash = "the driver crashed (access violation) while running frame 2's update pass, ctrl_prog (tfvs.fx)";
    // The death test's child runs the fixture again in a folder of its own: its
    // output goes where the parent finds it, by the parent's process id
    auto output_of = [](pid_t parent) {
        return fs::temp_directory_path() / ("check_supervision_out." + std::to_string(parent));
    };
    for (const char* option : {(const char*)nullptr, "--json"}) {
        fs::path out = output_of(getpid());
        EXPECT_EXIT(
            {
                if (freopen(output_of(getppid()).string().c_str(), "w", stdout) == nullptr)
                    exit(8);
                OnCall("glDrawArrays(", 5, [] { raise(SIGSEGV); });
                RunCheck(option);
            },
            testing::ExitedWithCode(1), "");
        std::string printed = Read(out);
        fs::remove(out);
        std::vector<std::string> lines = LinesOf(printed);
        if (option == nullptr) {
            // The set's findings so far (none for this set) come first, the crash last of
            // them, then the summary, ended by the frames' line
            size_t at = 0;
            while (at < lines.size() && lines[at].rfind("set/", 0) == 0)
                at++;
            // No ASSERT here: the death tests' child runs this body too, and must go on to the next
            EXPECT_LT(at + 2, lines.size()) << printed;
            if (at + 2 < lines.size()) {
                EXPECT_EQ(lines[at], "set: error: " + crash) << printed;
                EXPECT_TRUE(IsCountLine(lines[at + 1], "zuna-check: set: ", ", 1 of 3 frames run")) << printed;
                for (size_t line = at + 2; line < lines.size(); line++)
                    EXPECT_EQ(lines[line].rfind("  ", 0), 0u) << printed;
                EXPECT_EQ(lines.back(), "  frames: ended after 1 of 3: " + crash) << printed;
            }
        } else {
            // One JSON object on one line, saying how the run ended
            EXPECT_EQ(lines.size(), 1u) << printed;
            std::string json = lines.empty() ? "" : lines[0];
            EXPECT_EQ(json.rfind("{\"dir\":\"set\",", 0), 0u) << printed;
            EXPECT_EQ(json.empty() ? ' ' : json.back(), '}') << printed;
            EXPECT_NE(json.find("\"dynamics\":{\"ended_early\":\"" + crash + "\"}"), std::string::npos) << printed;
        }
    }
}

// Exits with CheckMain's status, or 9 if it made a window
void CheckWithLimit(const char* variable, const char* value)
{
    // A run that took the value goes no further than a window that fails
    fake.fail_window = true;
    setenv(variable, value, 1);
    char* argv[] = {(char*)"zuna-check", (char*)"set", NULL};
    int status = CheckMain(2, argv);
    bool windowless = FakeCallsStartingWith({"RegisterClassExA(", "CreateWindowExA("}).empty();
    fflush(stdout);
    exit(windowless ? status : 9);
}

TEST_F(CheckSupervisionTest, ABadLimitIsOneLineNamingItWhyAndItsRangeAndStatusTwoBeforeAnyWindow)
{
    const char* const variables[] = {"ZUNA_TIME_LIMIT", "ZUNA_MEMORY_LIMIT", "ZUNA_CHECK_PASS_LIMIT"};
    struct Case {
        const char* value;
        // Why, for seconds and for MiB
        const char* seconds_why;
        const char* mib_why;
    };
    const Case cases[] = {
        {"abc", "is not written in digits", "is not written in digits"},
        {"-5", "has a sign", "has a sign"},
        {"0", "is less than 0.1", "is less than 1"},
        {"", "is empty", "is empty"},
        {"99999999999999999999", "is more than 1000000", "is more than 1000000"},
        {"1000000.5", "is more than 1000000", "has a point"},
        {"nan", "is not written in digits", "is not written in digits"},
        {"10s", "is not written in digits", "is not written in digits"},
        {" 5", "has a space", "has a space"},
        {"5\t", "has a space", "has a space"},
        {"0x10", "is hexadecimal", "is hexadecimal"},
        {"1e3", "has an exponent", "has an exponent"},
        {"0.0001", "is finer than 0.1", "has a point"},
        {"2.55", "is finer than 0.1", "has a point"},
        {".5", "needs a digit on each side of its point", "has a point"},
    };
    for (const char* variable : variables) {
        bool mib = std::string(variable) == "ZUNA_MEMORY_LIMIT";
        for (const Case& bad : cases) {
            // Formatted whole: GCC 12 warns falsely on a chain of std::string additions here
            char line[256];
            snprintf(line, sizeof(line), "zuna-check: %s='%s' is no limit: it %s; give %s", variable, bad.value,
                     mib ? bad.mib_why : bad.seconds_why,
                     mib ? "MiB from 1 to 1000000, whole" : "seconds from 0.1 to 1000000, in tenths at the finest");
            std::string pattern = "^";
            pattern += Literally(ShownOnTerminal(line));
            pattern += "\n$";
            EXPECT_EXIT(CheckWithLimit(variable, bad.value), testing::ExitedWithCode(2), pattern)
                << variable << "=" << bad.value;
        }
    }
}

// A limit in tenths, and one at the largest, said as given by the guard that holds it
TEST_F(CheckSupervisionTest, ALimitInTenthsIsTakenAndShownAsGiven)
{
    for (const char* value : {"0.1", "2.50", "1000000"}) {
        setenv("ZUNA_TIME_LIMIT", value, 1);
        EXPECT_TRUE(TakeSupervisionLimits("zuna-check")) << value;
        EXPECT_EQ(LimitFigure(GivenTimeLimit()), std::string(value) == "2.50" ? "2.5" : value);
    }
    EXPECT_EQ(FigureLike(0.14, 0.1), "0.1");
    EXPECT_EQ(FigureLike(10.04, 10), "10");
    unsetenv("ZUNA_TIME_LIMIT");
}

} // namespace
