/*
 * Checks how shader text is read from disk: which text comes back, how its memory is sized and
 * what is printed on failure. Inputs are mostly made in a temporary directory, and a helper
 * returns the text together with the captured output. Three outcomes are told apart: a text, a
 * silent null for an empty file, and a null with a message when the path cannot be opened or the
 * file cannot be held.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "shaders/shader_source.h"

namespace {

struct ShaderSourceTest : testing::Test {
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable string and
        // holds the real name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "zuna_source_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
    }

    void TearDown() override { std::filesystem::remove_all(directory); }

    std::string PathOf(const char* name) { return (directory / name).string(); }

    std::string Write(const char* name, const std::string& bytes)
    {
        std::string path = PathOf(name);
        // Opening truncates an existing file, so a shorter rewrite leaves no old tail. The stream
        // closes on return, before a reader opens the path.
        std::ofstream file(path, std::ios::binary);
        file << bytes;
        return path;
    }

    // Reads and returns what was printed along with the text.
    ShaderText Read(const std::string& path, std::string* printed)
    {
        testing::internal::CaptureStdout();
        ShaderText text = ReadShaderFile(path.c_str());
        *printed = testing::internal::GetCapturedStdout();
        return text;
    }

    std::filesystem::path directory;
};

struct ContentCase {
    const char* what;
    std::string bytes;
    std::string text;
};

TEST_F(ShaderSourceTest, TextIsTheFileUpToItsFirstZeroByte)
{
    // The case with an inner zero gives its length, since the literal alone would end at that
    // zero: 14 characters, the zero and 8 more make 23. Its text is 14 long while its memory is
    // 24.
    const ContentCase cases[] = {
        {"with a last line end", "void main() {}\n", "void main() {}\n"},
        {"without a last line end", "#version 330\nvoid main() {}", "#version 330\nvoid main() {}"},
        {"one byte", "x", "x"},
        {"a zero byte inside", std::string("void main() {}\0// after", 23), "void main() {}"},
        // Linux reads CR LF as it stands; Windows' text mode turns it into LF
        {"CR LF line ends", "a\r\nb\r\n", "a\r\nb\r\n"},
        // A UTF-8 byte-order mark at the start is dropped, and nothing else
        {"a byte-order mark first", "\xEF\xBB\xBF#version 330\n", "#version 330\n"},
        {"only a byte-order mark", "\xEF\xBB\xBF", ""},
        {"a byte-order mark later on", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
        {"the mark's first two bytes only", "\xEF\xBBx", "\xEF\xBBx"},
    };
    for (const ContentCase& c : cases) {
        std::string printed;
        ShaderText text = Read(Write("shader.fx", c.bytes), &printed);
        // Must stop the test here, because building a std::string from null is undefined.
        ASSERT_NE(text.Text(), nullptr) << c.what;
        EXPECT_EQ(std::string(text.Text()), c.text) << c.what;
        // Sized to the file plus a terminating zero, every byte past the read still zero
        EXPECT_EQ(text.bytes.size(), c.bytes.size() + 1) << c.what;
        EXPECT_EQ(text.bytes.back(), 0) << c.what;
        // The text starts at bytes[0] even when a mark was dropped: a 16-byte file with a mark
        // leaves 13 characters, so bytes[13] is zero while the size stays 17.
        EXPECT_EQ(text.bytes[c.text.size()], 0) << c.what;
        EXPECT_EQ(printed, "") << c.what;
    }
}

TEST_F(ShaderSourceTest, EmptyFileHasNoTextAndPrintsNothing)
{
    std::string printed;
    ShaderText text = Read(Write("empty.fx", ""), &printed);
    // Null, unlike the file holding only a byte-order mark, whose text is an empty string.
    EXPECT_EQ(text.Text(), nullptr);
    EXPECT_TRUE(text.bytes.empty());
    EXPECT_EQ(printed, "");
}

TEST_F(ShaderSourceTest, MissingFileSaysSoWithTheNameAsPassed)
{
    std::string printed;
    // The first directory does not exist, so the path fails to resolve even if a tfvs.fx lies in
    // the working directory. The message must show the path without simplifying it.
    ShaderText text = Read("no_such_dir/../tfvs.fx", &printed);
    EXPECT_EQ(text.Text(), nullptr);
    EXPECT_EQ(printed, "Cant Open File -> no_such_dir/../tfvs.fx\n");
}

TEST_F(ShaderSourceTest, ChangedFileGivesItsNewTextOnTheNextRead)
{
    std::string printed;
    std::string path = Write("tfvs.fx", "first version\n");
    // The temporary ShaderText lives until the end of the full expression, long enough for the
    // string to copy its text.
    EXPECT_EQ(std::string(Read(path, &printed).Text()), "first version\n");
    Write("tfvs.fx", "second, longer version\n");
    EXPECT_EQ(std::string(Read(path, &printed).Text()), "second, longer version\n");
    Write("tfvs.fx", "3rd\n");
    ShaderText shorter = Read(path, &printed);
    EXPECT_EQ(std::string(shorter.Text()), "3rd\n");
    EXPECT_EQ(shorter.bytes.size(), 5u);
}

TEST_F(ShaderSourceTest, WhatIsNoRegularFileCannotBeOpenedAndNothingHangs)
{
    std::filesystem::create_directories(PathOf("dir.fx"));
    // A plain open of a FIFO for reading waits for a writer, and none comes here. Mode 0600 gives
    // the owner access, so permissions are not the reason for the refusal.
    ASSERT_EQ(mkfifo(PathOf("fifo.fx").c_str(), 0600), 0);
    std::filesystem::create_symlink(PathOf("dir.fx"), PathOf("link_to_dir.fx"));
    for (const char* name : {"dir.fx", "fifo.fx", "link_to_dir.fx"}) {
        std::string printed;
        ShaderText text = Read(PathOf(name), &printed);
        EXPECT_EQ(text.Text(), nullptr) << name;
        EXPECT_EQ(printed, "Cant Open File -> " + PathOf(name) + "\n") << name;
    }
}

TEST_F(ShaderSourceTest, SymlinkToAFileReadsTheFile)
{
    Write("real.fx", "void main() {}\n");
    // The type that counts is the target's, not the link's; the link to a directory above is
    // refused by the same rule.
    std::filesystem::create_symlink(PathOf("real.fx"), PathOf("link.fx"));
    std::string printed;
    ShaderText text = Read(PathOf("link.fx"), &printed);
    ASSERT_NE(text.Text(), nullptr);
    EXPECT_EQ(std::string(text.Text()), "void main() {}\n");
}

TEST_F(ShaderSourceTest, DeviceWithNoSizeYieldsNoText)
{
    // /dev/zero reports size 0 at its end and would never end when read
    std::string printed;
    ShaderText text = Read("/dev/zero", &printed);
    EXPECT_EQ(text.Text(), nullptr);
    EXPECT_EQ(printed, "Cant Open File -> /dev/zero\n");
}

TEST_F(ShaderSourceTest, FileTooLargeToHoldSaysSoAndHoldsNothing)
{
    // A sparse file larger than any vector can hold: its size is known, its text cannot be held
    std::string path = PathOf("huge.fx");
    {
        // The inner block closes the stream before the file is resized.
        std::ofstream file(path, std::ios::binary);
        file << "x";
    }
    std::error_code error;
    // Tries 4 EiB, then 8 TiB. A successful call clears the error, so the check after both sees
    // the outcome of the last attempt.
    std::filesystem::resize_file(path, (uintmax_t)1 << 62, error);
    if (error)
        std::filesystem::resize_file(path, (uintmax_t)1 << 43, error);
    if (error)
        GTEST_SKIP() << "this file system holds no sparse file of 8 TiB: " << error.message();
    std::ifstream overcommit("/proc/sys/vm/overcommit_memory");
    // Stays 0 if the setting cannot be read, and the test then goes on.
    int overcommit_mode = 0;
    overcommit >> overcommit_mode;
    if (overcommit_mode == 1)
        GTEST_SKIP() << "memory is overcommitted without limit here, so no allocation fails";
    std::string printed;
    ShaderText text = Read(path, &printed);
    EXPECT_EQ(text.Text(), nullptr);
    // Capacity is checked because a vector of size 0 can still own memory.
    EXPECT_EQ(text.bytes.capacity(), 0u) << "no memory kept for the text";
    EXPECT_EQ(printed, "Cant Hold File In Memory -> " + path + "\n");
}

} // namespace
