/*
 * Tells when the set's files have changed and come to rest, so that a build need not start on a
 * half-written save. LookAtSet takes a snapshot through names relative to the working directory,
 * which FollowFolder brings back to the set's folder when it has moved. WatchPoll compares each
 * snapshot with the previous one to see movement, and with the built one to see what differs. The
 * built snapshot changes only in WatchFrom, which also clears the names already told.
 */
#include "app/live/live_files.h"

#include <stdio.h>

#include <filesystem>

#include "sets/utf8_path.h"

// FNV-1a over the file's bytes; false if it cannot be read whole
static bool HashFile(const char* name, uintmax_t size, uint64_t* hash)
{
    FILE* file = fopen(name, "rb");
    if (file == NULL)
        return false;
    uint64_t value = 14695981039346656037ull;
    unsigned char buffer[16384];
    uintmax_t total = 0;
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) {
        for (size_t at = 0; at < got; at++)
            value = (value ^ buffer[at]) * 1099511628211ull;
        total += got;
    }
    fclose(file);
    *hash = value;
    // A file that grew or shrank after its size was taken, or a read that broke off, gives another
    // total, and its hash is then not used.
    return total == size;
}

static FileLook LookAtFile(const char* name)
{
    FileLook look;
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(name, error);
    if (!std::filesystem::exists(status)) {
        // A folder that cannot be searched gives an error with no status: not the same as gone
        look.kind = status.type() == std::filesystem::file_type::not_found || !error ? LOOK_GONE : LOOK_UNKNOWN;
        return look;
    }
    // A directory or a pipe is never read: its kind is the whole look
    look.kind = std::filesystem::is_regular_file(status) ? LOOK_REGULAR : LOOK_NOT_REGULAR;
    look.type = (int)status.type();
    if (look.kind != LOOK_REGULAR)
        return look;
    look.size = std::filesystem::file_size(name, error);
    // The file can vanish between the calls, and a failed file_size returns the largest value, not
    // 0.
    if (error)
        look.size = 0;
    std::filesystem::file_time_type written = std::filesystem::last_write_time(name, error);
    look.written = error ? 0 : (long long)written.time_since_epoch().count();
    // Up to this size the bytes decide, so a save that changes nothing is no change; a larger file
    // is judged by size and write time.
    if (look.size <= CONTENT_LOOK_BYTES)
        look.content_read = HashFile(name, look.size, &look.content);
    return look;
}

SetLook LookAtSet()
{
    SetLook look;
    for (int file = 0; file < SET_FILE_COUNT; file++)
        look.files[file] = LookAtFile(SET_FILE_NAMES[file]);
    return look;
}

bool SameFile(const FileLook& a, const FileLook& b)
{
    // Once content_read is known to be equal, one look's flag tells for both which of the two
    // comparisons applies.
    if (a.kind != b.kind || a.type != b.type || a.size != b.size || a.content_read != b.content_read)
        return false;
    return a.content_read ? a.content == b.content : a.written == b.written;
}

bool SameSet(const SetLook& a, const SetLook& b)
{
    for (int file = 0; file < SET_FILE_COUNT; file++)
        if (!SameFile(a.files[file], b.files[file]))
            return false;
    return true;
}

void WatchFrom(SetWatch* watch, const SetLook& look)
{
    watch->built = look;
    watch->last = look;
    watch->pending = false;
    watch->still_polls = 0;
    watch->said_busy = false;
    for (bool& named : watch->named)
        named = false;
}

// The files that differ from the build, those already named left out unless all are wanted
static std::string ChangedNames(SetWatch* watch, const SetLook& now, bool all)
{
    std::string names;
    for (int file = 0; file < SET_FILE_COUNT; file++) {
        if (SameFile(watch->built.files[file], now.files[file]) || (watch->named[file] && !all))
            continue;
        watch->named[file] = true;
        names += (names.empty() ? "" : ", ") + std::string(SET_FILE_NAMES[file]);
    }
    return names;
}

// A file the build read that is gone or empty now: an editor between its two steps, perhaps
static bool LostSince(const SetLook& built, const SetLook& now)
{
    for (int file = 0; file < SET_FILE_COUNT; file++) {
        const FileLook& before = built.files[file];
        const FileLook& after = now.files[file];
        bool had = before.kind == LOOK_REGULAR && before.size > 0;
        // Only gone or empty counts as lost: a file whose look failed, or one replaced by a
        // directory, does not.
        if (had && (after.kind == LOOK_GONE || (after.kind == LOOK_REGULAR && after.size == 0)))
            return true;
    }
    return false;
}

WatchEvent WatchPoll(SetWatch* watch, const SetLook& now, double now_seconds, std::string* names)
{
    // Compared with the last poll, not the build: a file that differs from the build but has
    // stopped changing counts as still.
    bool moved = !SameSet(now, watch->last);
    watch->last = now;
    if (moved) {
        watch->last_change_at = now_seconds;
        watch->still_polls = 0;
        if (!watch->pending) {
            watch->pending = true;
            // Set once for a run of changes and used for the busy notice, while last_change_at
            // restarts at each move and is used for settling.
            watch->first_change_at = now_seconds;
            watch->said_busy = false;
        }
        *names = ChangedNames(watch, now, false);
        if (!names->empty())
            return WATCH_CHANGED;
    } else if (watch->pending) {
        watch->still_polls++;
    }
    if (!watch->pending)
        return WATCH_NOTHING;
    double still_for = now_seconds - watch->last_change_at;
    // Both are needed: polls far apart could pass the time with a single still look, and quick
    // ones could pass the count too soon. With a built file gone or empty, the wait lasts until
    // LOST_SECONDS, or until the file has content again.
    if (watch->still_polls >= SETTLE_POLLS && still_for >= SETTLE_SECONDS &&
        (still_for >= LOST_SECONDS || !LostSince(watch->built, now))) {
        watch->pending = false;
        if (SameSet(now, watch->built)) {
            // Back as built: said only if a file was named as saved
            bool said = false;
            // Cleared so that the next change to the same file is named again, since no build
            // follows to do it through WatchFrom.
            for (bool& named : watch->named) {
                said = said || named;
                named = false;
            }
            return said ? WATCH_UNCHANGED : WATCH_NOTHING;
        }
        return WATCH_SETTLED;
    }
    // Reached while changes go on or have not yet settled; said_busy keeps it to one notice for
    // each run of changes.
    if (!watch->said_busy && now_seconds - watch->first_change_at >= BUSY_SECONDS) {
        *names = ChangedNames(watch, now, true);
        // Changing, but as built at this poll: nothing to name yet
        watch->said_busy = !names->empty();
        if (watch->said_busy)
            return WATCH_BUSY;
    }
    return WATCH_NOTHING;
}

FolderLook LookAtFolder(const std::string& absolute_dir)
{
    std::error_code error;
    std::filesystem::path folder = Utf8Path(absolute_dir);
    if (!std::filesystem::is_directory(folder, error))
        return FOLDER_GONE;
    // A working directory deleted, or renamed away, is no longer the folder of that name
    bool here = std::filesystem::equivalent(folder, std::filesystem::path("."), error);
    // A comparison that fails counts as elsewhere, so FollowFolder tries to enter the folder
    // again.
    return here && !error ? FOLDER_HERE : FOLDER_ELSEWHERE;
}

bool EnterFolder(const std::string& absolute_dir)
{
    std::error_code error;
    std::filesystem::current_path(Utf8Path(absolute_dir), error);
    return !error;
}

bool FollowFolder(const std::string& absolute_dir, SetWatch* watch)
{
    FolderLook folder = LookAtFolder(absolute_dir);
    if (folder == FOLDER_GONE) {
        // The flag keeps the message to the first call that finds the folder gone, however often
        // this is polled.
        if (!watch->folder_gone)
            printf("zuna-live: the folder %s is gone; nothing is built until it is back\n", absolute_dir.c_str());
        watch->folder_gone = true;
        return false;
    }
    // A folder deleted and made again under the same name is another directory, so it must be
    // entered anew. If that fails, folder_gone stays as it was, and the message that it is back
    // waits for a call that gets in.
    if (folder == FOLDER_ELSEWHERE && !EnterFolder(absolute_dir))
        return false;
    if (watch->folder_gone)
        printf("zuna-live: the folder %s is back\n", absolute_dir.c_str());
    watch->folder_gone = false;
    return true;
}
