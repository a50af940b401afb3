// The four files of a set watched for a save: each poll looks at their kind,
// size, last-write time and content, and a change is built only once the files
// have stood still for a while, so that an editor's two-step write or save by
// rename never gives a build of half a file. The folder itself is followed too.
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
// A file the last build read that is now gone or empty is given this long for
// the editor to write it again before it is built
const double LOST_SECONDS = 2.0;
// Files up to this size are compared by content, so a touch is no change and a
// save is seen whatever the resolution of the file times (Wine's is coarse)
const uintmax_t CONTENT_LOOK_BYTES = 4 << 20;

// A file that is there and not regular is known by its type, so a folder that
// turns into a pipe is a change
enum LookKind { LOOK_GONE, LOOK_REGULAR, LOOK_NOT_REGULAR, LOOK_UNKNOWN };

// What a poll sees of one file
struct FileLook {
    LookKind kind = LOOK_GONE;
    int type = 0;
    uintmax_t size = 0;
    long long written = 0;
    // A hash of the bytes, when they were read (up to CONTENT_LOOK_BYTES); then the time is not compared
    bool content_read = false;
    uint64_t content = 0;
};

struct SetLook {
    FileLook files[SET_FILE_COUNT];
};
// Whether two looks show the same file: by content where both read it
bool SameFile(const FileLook& a, const FileLook& b);
bool SameSet(const SetLook& a, const SetLook& b);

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
    // The files named as saved have stood still as the last build read them: nothing to build
    WATCH_UNCHANGED,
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
    // The files named since the change began, so each is said once
    bool named[SET_FILE_COUNT] = {};
    // The folder was seen gone and not yet back
    bool folder_gone = false;
};

// Starts watching from the look a build was just made from
void WatchFrom(SetWatch* watch, const SetLook& look);
// One poll at now_seconds (any steady clock). On WATCH_CHANGED the files
// changed and not yet named go in *names, "tfvs.fx, rendergs.fx"; on WATCH_BUSY
// all those changed.
WatchEvent WatchPoll(SetWatch* watch, const SetLook& now, double now_seconds, std::string* names);

enum FolderLook {
    FOLDER_HERE,
    // Nothing under the folder's name
    FOLDER_GONE,
    // A folder under its name that is not the working directory: made again, or renamed back
    FOLDER_ELSEWHERE,
};
// The set's folder by its full name, beside the working directory
FolderLook LookAtFolder(const std::string& absolute_dir);
// The working directory made the folder of that name again; false if it cannot be
bool EnterFolder(const std::string& absolute_dir);
// The folder followed by its name, each poll: while it is gone (said once) false
// and nothing is built; once a folder of that name is there again (said so) it is
// the working directory
bool FollowFolder(const std::string& absolute_dir, SetWatch* watch);
