// The four files of a set watched for a save: each poll looks at their kind,
// size and last-write time, and a change is built only once the files have
// stood still for a while, so that an editor's two-step write or save by rename
// never gives a build of half a file.
#pragma once

#include <stdint.h>

#include <string>

#include "shaders/shader_set.h"

// A change is built once no poll has seen the files change for this long, and
// over at least this many polls
const double SETTLE_SECONDS = 0.3;
const int SETTLE_POLLS = 2;
// Files still changing after this long are said to keep changing, once
const double BUSY_SECONDS = 3.0;

// A file that is there and not regular is known by its type, so a folder that
// turns into a pipe is a change
enum LookKind { LOOK_GONE, LOOK_REGULAR, LOOK_NOT_REGULAR, LOOK_UNKNOWN };

// What a poll sees of one file
struct FileLook {
    LookKind kind = LOOK_GONE;
    int type = 0;
    uintmax_t size = 0;
    long long written = 0;
    bool operator==(const FileLook&) const = default;
};

struct SetLook {
    FileLook files[SET_FILE_COUNT];
    bool operator==(const SetLook&) const = default;
};

// The four files in the working directory, through the standard library
SetLook LookAtSet();

enum WatchEvent {
    WATCH_NOTHING,
    // A change seen while the files stood still: names the files
    WATCH_CHANGED,
    // The files have stood still since the change: build now
    WATCH_SETTLED,
    // Still changing BUSY_SECONDS after the change was first seen
    WATCH_BUSY,
};

struct SetWatch {
    // The look the last build was made from, then each poll's
    SetLook built;
    SetLook last;
    bool pending = false;
    double first_change_at = 0;
    double last_change_at = 0;
    int still_polls = 0;
    bool said_busy = false;
};

// Starts watching from the look a build was just made from
void WatchFrom(SetWatch* watch, const SetLook& look);
// One poll at now_seconds (any steady clock). On WATCH_CHANGED and WATCH_BUSY
// the changed files' names go in *names, "tfvs.fx, rendergs.fx".
WatchEvent WatchPoll(SetWatch* watch, const SetLook& now, double now_seconds, std::string* names);
