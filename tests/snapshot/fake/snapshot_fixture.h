// zuna-snapshot run in-process over the fake: a fresh temporary folder for each
// test, with a shader set in shaders/, and its output and status caught.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/fake/fake.h"

int ZunaMain(int argc, char** argv);
int SnapshotMain(int argc, char** argv);

namespace fs = std::filesystem;

inline void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

struct ProgramRun {
    int status;
    std::string out;
    std::string err;
};

// Each test works in a fresh temporary folder with a shader set in shaders/, and
// leaves the working directory as it found it and no folder behind.
struct SnapshotTest : testing::Test {
    void SetUp() override
    {
        FakeReset();
        started_in = fs::current_path();
        std::string folder = (fs::temp_directory_path() / "snapshot_unit.XXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr) << folder;
        root = folder;
        fs::create_directories(root / "shaders");
        WriteFile(root / "shaders" / "tfvs.fx", "update stage from DIR");
        WriteFile(root / "shaders" / "rendervs.fx", "draw vertex stage from DIR");
        WriteFile(root / "shaders" / "rendergs.fx", "draw geometry stage from DIR");
        WriteFile(root / "shaders" / "renderfs.fx", "draw fragment stage from DIR");
        fs::current_path(root);
    }

    void TearDown() override
    {
        fs::current_path(started_in);
        if (!root.empty())
            fs::remove_all(root);
    }

    ProgramRun Snapshot(std::vector<std::string> args)
    {
        args.insert(args.begin(), "zuna-snapshot");
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(NULL);
        fs::current_path(root);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int status = SnapshotMain((int)args.size(), argv.data());
        std::string err = testing::internal::GetCapturedStderr();
        return {status, testing::internal::GetCapturedStdout(), err};
    }

    // main, run where the snapshot takes its shaders from
    ProgramRun Main()
    {
        fs::current_path(root / "shaders");
        testing::internal::CaptureStdout();
        int status = ZunaMain(0, NULL);
        return {status, testing::internal::GetCapturedStdout(), ""};
    }

    // Empty drains before and after each of `frames` frames, then Esc after the last one.
    void ScriptDrains(int frames)
    {
        for (int i = 0; i < frames; i++)
            fake.drain_batches.push_back({});
        fake.drain_batches.push_back({FakeMessage(WM_KEYDOWN, VK_ESCAPE)});
    }

    int Count(const std::string& prefix) { return (int)FakeCallsStartingWith({prefix}).size(); }

    fs::path started_in;
    fs::path root;
};

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
