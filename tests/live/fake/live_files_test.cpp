// zuna-live's watch over a set's files: a change is built once, and only once
// the files have stood still long enough, however an editor writes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/live/live_files.h"

namespace {

// A look where the update file has the given size and write time
SetLook UpdateFile(uintmax_t size, long long written)
{
    // Every file starts out regular with size 100 and time 1, so UpdateFile(100, 1) is the plain
    // set the tests build from, and other arguments change the update file alone.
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

// The time is handed to the watch in seconds, so the tests run through their waits without
// sleeping.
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
    // A default FileLook is a file that is not there.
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
        // A new watch for each case, so no case inherits a wait or a build from the one before.
        // Within a case, settling makes the settled look the new build, which is why the first
        // save's poll at 0.5 reports nothing.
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
        // Size and time both differ at every poll, so no poll finds the files still during the ten
        // seconds.
        WatchEvent event = WatchPoll(&watch, UpdateFile(100 + poll, 1 + poll), poll * 0.1, &names);
        busy += event == WATCH_BUSY;
        settled += event == WATCH_SETTLED;
        // The names are kept at the busy poll itself, as later polls are handed the same string.
        if (event == WATCH_BUSY)
            busy_names = names;
    }
    EXPECT_EQ(settled, 0);
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(busy_names, "tfvs.fx");
    // Once still, it is built
    WatchEvent last = WATCH_NOTHING;
    // Size 200 and time 101 are what the hundredth poll above saw, so the files are still from the
    // first poll here. The loop stops at WATCH_SETTLED because a further poll would overwrite it
    // in last.
    for (int poll = 1; poll <= 5 && last != WATCH_SETTLED; poll++)
        last = WatchPoll(&watch, UpdateFile(200, 101), 10.0 + poll * 0.2, &names);
    EXPECT_EQ(last, WATCH_SETTLED);
}

// The names come in the order of the set's files, joined by a comma and a space. A new write time
// alone is enough for tfvs.fx here, because these looks carry no content.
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
    // The two looks have the same kind, size and time, so type is the one field that can tell them
    // apart.
    folder.files[FILE_RENDER_VERTEX].type = 3;
    SetLook pipe = folder;
    pipe.files[FILE_RENDER_VERTEX].type = 5;
    // Starting from a new build drops the change still waiting from the first half, so the poll at
    // 0.1 reports afresh.
    WatchFrom(&watch, folder);
    ASSERT_EQ(WatchPoll(&watch, pipe, 0.1, &names), WATCH_CHANGED);
    EXPECT_EQ(names, "rendervs.fx");
}

// A look where every file was read whole: the update's size, time and content given
SetLook ReadUpdateFile(uintmax_t size, long long written, uint64_t content)
{
    // With content_read set, the content decides whether a file changed, and a new write time
    // alone no longer counts.
    SetLook look = UpdateFile(size, written);
    for (FileLook& file : look.files) {
        file.content_read = true;
        file.content = 7;
    }
    look.files[FILE_UPDATE_VERTEX].content = content;
    return look;
}

// The events of a table of polls, from a build of built
std::vector<WatchEvent> Events(const SetLook& built, const std::vector<std::pair<double, SetLook>>& polls,
                               std::vector<std::string>* all_names = nullptr)
{
    // One watch takes all the polls in order, so each event depends on those before it. The names
    // string is new for each poll, so all_names gains an entry only from a poll that named
    // something.
    SetWatch watch;
    WatchFrom(&watch, built);
    std::vector<WatchEvent> events;
    for (const auto& poll : polls) {
        std::string names;
        events.push_back(WatchPoll(&watch, poll.second, poll.first, &names));
        if (all_names != nullptr && !names.empty())
            all_names->push_back(names);
    }
    return events;
}

TEST(LiveWatch, ATouchIsNoChangeAndASaveOfTheSameSizeAndTimeIsOne)
{
    const SetLook built = ReadUpdateFile(100, 1, 11);
    // The polls go on well past the settling time, so a touch wrongly taken for a change would
    // show as an event.
    EXPECT_EQ(Events(built, {{0.1, ReadUpdateFile(100, 2, 11)}, {0.5, ReadUpdateFile(100, 2, 11)},
                             {3.0, ReadUpdateFile(100, 3, 11)}, {6.0, ReadUpdateFile(100, 3, 11)}}),
              std::vector<WatchEvent>(4, WATCH_NOTHING))
        << "a touch: the time moves, the bytes do not";
    // As Wine's coarse file times give it: the same size within the same second
    EXPECT_EQ(Events(built, {{0.1, ReadUpdateFile(100, 1, 12)},
                             {0.2, ReadUpdateFile(100, 1, 12)},
                             {0.3, ReadUpdateFile(100, 1, 12)},
                             {0.4, ReadUpdateFile(100, 1, 12)}}),
              (std::vector<WatchEvent>{WATCH_CHANGED, WATCH_NOTHING, WATCH_NOTHING, WATCH_SETTLED}));
    // A storm of saves of one size in one second is a storm, said once
    std::vector<std::pair<double, SetLook>> storm;
    // The contents run from 101 to 140, each different from the last and from the build's 11,
    // while size and time stay the same. Only the content can keep this from settling.
    for (int poll = 1; poll <= 40; poll++)
        storm.push_back({poll * 0.1, ReadUpdateFile(100, 1, 100 + poll)});
    std::vector<WatchEvent> events = Events(built, storm);
    EXPECT_EQ(std::count(events.begin(), events.end(), WATCH_BUSY), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), WATCH_SETTLED), 0);
}

// A lost file, gone or emptied, may be an editor halfway through a save, so it has to stay lost
// for LOST_SECONDS before it is built. By 0.5 it has been still for two polls and 0.4 seconds,
// which would settle any ordinary change, yet nothing is reported. The rewrite at 0.6 starts the
// usual wait, which ends at 1.0.
TEST(LiveWatch, AFileGoneOrEmptiedIsGivenTimeToComeBack)
{
    const SetLook built = ReadUpdateFile(100, 1, 11);
    SetLook gone = built;
    gone.files[FILE_RENDER_FRAGMENT] = FileLook();
    SetLook emptied = built;
    emptied.files[FILE_RENDER_FRAGMENT].size = 0;
    // The content has to change along with the size, as a file that was read is judged by its
    // content.
    emptied.files[FILE_RENDER_FRAGMENT].content = 99;
    SetLook rewritten = built;
    rewritten.files[FILE_RENDER_FRAGMENT].size = 120;
    rewritten.files[FILE_RENDER_FRAGMENT].content = 13;
    for (const SetLook& lost : {gone, emptied}) {
        // Written again half a second later: only the whole file is built
        EXPECT_EQ(Events(built, {{0.1, lost}, {0.3, lost}, {0.5, lost}, {0.6, rewritten}, {0.7, rewritten},
                                 {0.8, rewritten}, {1.0, rewritten}}),
                  (std::vector<WatchEvent>{WATCH_CHANGED, WATCH_NOTHING, WATCH_NOTHING, WATCH_NOTHING, WATCH_NOTHING,
                                           WATCH_NOTHING, WATCH_SETTLED}));
        // Never written again: built once it has stood so for LOST_SECONDS
        std::vector<std::pair<double, SetLook>> polls;
        // The polls reach 2.4 seconds past the first, so LOST_SECONDS must stay below that or the
        // wait never ends within the table.
        for (int poll = 1; poll <= 25; poll++)
            polls.push_back({poll * 0.1, lost});
        std::vector<WatchEvent> events = Events(built, polls);
        size_t settled = std::find(events.begin(), events.end(), WATCH_SETTLED) - events.begin();
        // If nothing settled, the index equals the size, and the next line would read past the end
        // of polls.
        ASSERT_LT(settled, events.size());
        // The tolerance is half the step between polls, so being one poll early or late fails.
        EXPECT_NEAR(polls[settled].first - polls[0].first, LOST_SECONDS, 0.05);
    }
    // A file the build had gone or empty already is no cause to wait
    EXPECT_EQ(Events(gone, {{0.1, emptied}, {0.2, emptied}, {0.3, emptied}, {0.4, emptied}}),
              (std::vector<WatchEvent>{WATCH_CHANGED, WATCH_NOTHING, WATCH_NOTHING, WATCH_SETTLED}));
}

TEST(LiveWatch, EveryFileSavedIsNamedOnceAndAChangeUndoneBuildsNothing)
{
    const SetLook built = ReadUpdateFile(100, 1, 11);
    SetLook first = ReadUpdateFile(100, 1, 12);
    SetLook both = first;
    both.files[FILE_RENDER_VERTEX].content = 8;
    std::vector<std::string> names;
    // A second file joining the change is reported at once and starts the wait again from 0.3, so
    // it settles at 0.7 and not at 0.5.
    EXPECT_EQ(Events(built, {{0.1, first}, {0.3, both}, {0.4, both}, {0.5, both}, {0.7, both}}, &names),
              (std::vector<WatchEvent>{WATCH_CHANGED, WATCH_CHANGED, WATCH_NOTHING, WATCH_NOTHING, WATCH_SETTLED}));
    // The second report names just the file that joined; tfvs.fx is not repeated.
    EXPECT_EQ(names, (std::vector<std::string>{"tfvs.fx", "rendervs.fx"}));
    // Going back to the build's content still has to settle. It then ends in WATCH_UNCHANGED, said
    // once, so the caller learns that the change it was told of needs no build.
    EXPECT_EQ(Events(built, {{0.1, first}, {0.2, built}, {0.3, built}, {0.6, built}, {0.7, built}}),
              (std::vector<WatchEvent>{WATCH_CHANGED, WATCH_NOTHING, WATCH_NOTHING, WATCH_UNCHANGED, WATCH_NOTHING}));
}

TEST(LiveFolder, TheFolderIsFollowedByItsNameThroughDeletionAndRenaming)
{
    namespace fs = std::filesystem;
    fs::path base = fs::temp_directory_path() / ("live_folder_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::path folder = base / "set";
    // Clears what an interrupted run may have left under the same name, which would otherwise make
    // the renames below fail or mislead.
    fs::remove_all(base);
    fs::create_directories(folder);
    fs::path started = fs::current_path();
    // The working directory is the folder itself, not its name: it stays with the folder through a
    // rename. The states below come from comparing it with what the name leads to now.
    fs::current_path(folder);
    const std::string name = folder.string();
    EXPECT_EQ(LookAtFolder(name), FOLDER_HERE);
    fs::rename(folder, base / "away");
    EXPECT_EQ(LookAtFolder(name), FOLDER_GONE) << "renamed away";
    fs::rename(base / "away", folder);
    EXPECT_EQ(LookAtFolder(name), FOLDER_HERE) << "renamed back";
    fs::remove(folder);
    EXPECT_EQ(LookAtFolder(name), FOLDER_GONE) << "deleted";
    // The name exists again but leads to a new folder, while the process is still in the deleted
    // one. Finding the name is therefore not enough for FOLDER_HERE.
    fs::create_directory(folder);
    EXPECT_EQ(LookAtFolder(name), FOLDER_ELSEWHERE) << "made again: not the working directory yet";
    ASSERT_TRUE(EnterFolder(name));
    EXPECT_EQ(LookAtFolder(name), FOLDER_HERE) << "entered";
    // Leaves the folder before deleting it, so that later tests in this process do not start in a
    // directory that is gone.
    fs::current_path(started);
    fs::remove_all(base);
}

} // namespace
