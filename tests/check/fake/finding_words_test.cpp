// The words the companions print for a user to read or run: counts with their
// plurals, floats alike on every build, and a folder's name quoted so that the
// go-there command runs as printed in the shell of the build that printed it.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "platform/shell_words.h"
#include "sets/findings.h"

namespace {

TEST(FindingWords, ACountTakesItsNounsPluralUnlessItIsOne)
{
    EXPECT_EQ(CountOf(1, "particle", "particles"), "1 particle");
    EXPECT_EQ(CountOf(0, "particle", "particles"), "0 particles");
    EXPECT_EQ(CountOf(2, "particle", "particles"), "2 particles");
    EXPECT_EQ(CountOf(1048576, "particle", "particles"), "1,048,576 particles");
}

uint32_t Bits(float number)
{
    uint32_t bits;
    memcpy(&bits, &number, sizeof(bits));
    return bits;
}

// The C libraries print these bits as "-nan", "nan" or "-nan(ind)": by the bits, never by printf
TEST(FindingWords, AFloatIsPrintedByItsBitsTheSameOnEveryBuild)
{
    struct {
        uint32_t bits;
        const char* text;
    } cases[] = {
        {0xFFC00000u, "-nan"}, {0x7FC00000u, "nan"},  {0x7F800001u, "nan"},    {0x7F800000u, "inf"},
        {0xFF800000u, "-inf"}, {Bits(0.1f), "0.100000001"}, {Bits(-2.5f), "-2.5"}, {0x80000000u, "-0"},
        {Bits(3.4028235e38f), "3.40282347e+38"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatText(c.bits), c.text) << std::hex << c.bits;
}

// What a POSIX shell gives back for a word, by running it there
std::string ReadBackBySh(const std::string& quoted)
{
    std::string command = "printf '%s' " + quoted;
    std::string back;
    FILE* shell = popen(("sh -c " + PosixShellWord(command)).c_str(), "r");
    if (shell == NULL)
        return "(no sh)";
    char chunk[256];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), shell)) > 0)
        back.append(chunk, got);
    pclose(shell);
    return back;
}

const char* const FOLDER_NAMES[] = {"my nan's set", "data", "sets/k dir \xC3\xBC", "a\"b", "$HOME", "`id`", "x;y",
                                    "*",            "~",    "-",                   "",    "it's 100%", "a\\b", "!x"};

TEST(FindingWords, APosixShellReadsBackEveryFolderNameAsItWas)
{
    EXPECT_EQ(PosixShellWord("my nan's set"), "'my nan'\\''s set'");
    EXPECT_EQ(PosixShellWord("examples/ink"), "examples/ink");
    EXPECT_EQ(PosixShellWord(""), "''");
    for (const char* name : FOLDER_NAMES)
        EXPECT_EQ(ReadBackBySh(PosixShellWord(name)), name) << PosixShellWord(name);
}

// cmd is not here to run them: its forms, by the rules it and the C runtime read
// a command line with (a quote pairs; 2n backslashes before a quote are n; ^ outside quotes escapes)
TEST(FindingWords, CmdGetsEachNameInDoubleQuotesWithItsPercentOutsideThem)
{
    struct {
        const char* name;
        const char* quoted;
    } cases[] = {
        {"my nan's set", "\"my nan's set\""},
        {"sets\\k dir \xC3\xBC", "\"sets\\k dir \xC3\xBC\""},
        {"C:\\sets\\", "\"C:\\sets\\\\\""},
        {"a&b|c<d>e^f", "\"a&b|c<d>e^f\""},
        {"100%PATH%", "\"100\"^%\"PATH\"^%\"\""},
        {"a\"b", "\"a\\\"b\""},
        {"", "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CmdShellWord(c.name), c.quoted) << c.name;
}

} // namespace
