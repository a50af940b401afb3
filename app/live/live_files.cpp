#include "app/live/live_files.h"

#include <filesystem>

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
    if (error)
        look.size = 0;
    std::filesystem::file_time_type written = std::filesystem::last_write_time(name, error);
    look.written = error ? 0 : (long long)written.time_since_epoch().count();
    return look;
}

SetLook LookAtSet()
{
    SetLook look;
    for (int file = 0; file < SET_FILE_COUNT; file++)
        look.files[file] = LookAtFile(SET_FILE_NAMES[file]);
    return look;
}

void WatchFrom(SetWatch* watch, const SetLook& look)
{
    watch->built = look;
    watch->last = look;
    watch->pending = false;
    watch->still_polls = 0;
    watch->said_busy = false;
}

static std::string ChangedNames(const SetLook& before, const SetLook& now)
{
    std::string names;
    for (int file = 0; file < SET_FILE_COUNT; file++)
        if (!(before.files[file] == now.files[file]))
            names += (names.empty() ? "" : ", ") + std::string(SET_FILE_NAMES[file]);
    return names;
}

WatchEvent WatchPoll(SetWatch* watch, const SetLook& now, double now_seconds, std::string* names)
{
    bool moved = !(now == watch->last);
    watch->last = now;
    if (moved) {
        watch->last_change_at = now_seconds;
        watch->still_polls = 0;
        if (!watch->pending) {
            watch->pending = true;
            watch->first_change_at = now_seconds;
            watch->said_busy = false;
            *names = ChangedNames(watch->built, now);
            return WATCH_CHANGED;
        }
    } else if (watch->pending) {
        watch->still_polls++;
    }
    if (!watch->pending)
        return WATCH_NOTHING;
    if (watch->still_polls >= SETTLE_POLLS && now_seconds - watch->last_change_at >= SETTLE_SECONDS) {
        watch->pending = false;
        return WATCH_SETTLED;
    }
    if (!watch->said_busy && now_seconds - watch->first_change_at >= BUSY_SECONDS) {
        watch->said_busy = true;
        *names = ChangedNames(watch->built, now);
        return WATCH_BUSY;
    }
    return WATCH_NOTHING;
}
