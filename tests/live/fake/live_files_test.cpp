// zuna-live's watch over a set's files: a change is built once, and only once
// the files have stood still long enough, however an editor writes them.
#include <gtest/gtest.h>

#include "app/live/live_files.h"

namespace {

// A look where the update file has the given size and write time
SetLook UpdateFile(uintmax_t size, long long written)
{
    SetLook look;
    for (FileLook& file : look.files) {
        file.kind = LOOK_REGULAR;
        file.size = 100;
        file.written = 1;
    }
    look.files[FILE_UPDATE_VERTEX].size = size;
    look.files[FILE_UPDATE_VERTEX].written = written;
    return look;
}

struct Poll {
    double at;
    SetLook look;
    WatchEvent expected;
};

TEST(LiveWatch, ChangesAreBuiltOnceTheFilesStandStill)
{
    const SetLook built = UpdateFile(100, 1);
    const SetLook half = UpdateFile(50, 2);
    const SetLook whole = UpdateFile(120, 3);
    SetLook gone = built;
    gone.files[FILE_RENDER_GEOMETRY] = FileLook();
    SetLook folder = built;
    folder.files[FILE_RENDER_GEOMETRY].kind = LOOK_NOT_REGULAR;
    const struct {
        const char* what;
        std::vector<Poll> polls;
    } cases[] = {
        {"nothing changes", {{0.1, built, WATCH_NOTHING}, {5.0, built, WATCH_NOTHING}}},
        {"one save: seen, then built after two still polls and the settling time",
         {{0.1, whole, WATCH_CHANGED},
          {0.2, whole, WATCH_NOTHING},
          {0.3, whole, WATCH_NOTHING},
          {0.4, whole, WATCH_SETTLED},
          {0.5, whole, WATCH_NOTHING}}},
        {"two polls still but within the settling time: not yet",
         {{0.1, whole, WATCH_CHANGED},
          {0.15, whole, WATCH_NOTHING},
          {0.2, whole, WATCH_NOTHING},
          {0.45, whole, WATCH_SETTLED}}},
        {"a slow frame: the settling time passed at one poll, but one still poll is not enough",
         {{0.1, whole, WATCH_CHANGED}, {2.0, whole, WATCH_NOTHING}, {4.0, whole, WATCH_SETTLED}}},
        {"a write in two steps: the half is never built",
         {{0.1, half, WATCH_CHANGED},
          {0.2, half, WATCH_NOTHING},
          {0.3, whole, WATCH_NOTHING},
          {0.4, whole, WATCH_NOTHING},
          {0.5, whole, WATCH_NOTHING},
          {0.6, whole, WATCH_SETTLED}}},
        {"a file that goes and one that turns into a folder are changes too",
         {{0.1, gone, WATCH_CHANGED},
          {0.2, folder, WATCH_NOTHING},
          {0.3, folder, WATCH_NOTHING},
          {0.6, folder, WATCH_SETTLED}}},
    };
    for (const auto& c : cases) {
        SetWatch watch;
        WatchFrom(&watch, built);
        for (const Poll& poll : c.polls) {
            std::string names;
            EXPECT_EQ(WatchPoll(&watch, poll.look, poll.at, &names), poll.expected) << c.what << " at " << poll.at;
        }
    }
}

TEST(LiveWatch, FilesThatKeepChangingAreNeverBuiltAndSaidSoOnce)
{
    SetWatch watch;
    WatchFrom(&watch, UpdateFile(100, 1));
    int busy = 0, settled = 0;
    std::string names, busy_names;
    for (int poll = 1; poll <= 100; poll++) {
        WatchEvent event = WatchPoll(&watch, UpdateFile(100 + poll, 1 + poll), poll * 0.1, &names);
        busy += event == WATCH_BUSY;
        settled += event == WATCH_SETTLED;
        if (event == WATCH_BUSY)
            busy_names = names;
    }
    EXPECT_EQ(settled, 0);
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(busy_names, "tfvs.fx");
    // Once still, it is built
    WatchEvent last = WATCH_NOTHING;
    for (int poll = 1; poll <= 5 && last != WATCH_SETTLED; poll++)
        last = WatchPoll(&watch, UpdateFile(200, 101), 10.0 + poll * 0.2, &names);
    EXPECT_EQ(last, WATCH_SETTLED);
}

TEST(LiveWatch, TheChangeNamesEveryFileThatDiffersFromTheBuild)
{
    SetWatch watch;
    SetLook built = UpdateFile(100, 1);
    WatchFrom(&watch, built);
    SetLook now = built;
    now.files[FILE_UPDATE_VERTEX].written = 2;
    now.files[FILE_RENDER_FRAGMENT].size = 7;
    std::string names;
    ASSERT_EQ(WatchPoll(&watch, now, 0.1, &names), WATCH_CHANGED);
    EXPECT_EQ(names, "tfvs.fx, renderfs.fx");

    // A folder under a file's name built from, then a pipe: neither has a size or a time
    SetLook folder = built;
    folder.files[FILE_RENDER_VERTEX].kind = LOOK_NOT_REGULAR;
    folder.files[FILE_RENDER_VERTEX].type = 3;
    SetLook pipe = folder;
    pipe.files[FILE_RENDER_VERTEX].type = 5;
    WatchFrom(&watch, folder);
    ASSERT_EQ(WatchPoll(&watch, pipe, 0.1, &names), WATCH_CHANGED);
    EXPECT_EQ(names, "rendervs.fx");
}

} // namespace
