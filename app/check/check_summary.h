// What zuna-check's summary reports, filled as the check goes.
#pragma once

#include <string>
#include <vector>

#include "app/set_contract.h"

struct NonFiniteStream {
    std::string stream;
    int first_frame = 0;
    int particles_then = 0;
    int particles_at_end = 0;
};

struct CheckSummary {
    std::string dir;
    SetBuild build;
    int frames_asked = 0;
    int frames_run = 0;
    // Empty when the frames ran; else why they did not
    std::string frames_skipped;
    double never_moved_share = 0;
    bool update_changed = false;
    std::vector<NonFiniteStream> non_finite;
    std::vector<unsigned> primitives;
    int picture_frame = 0;
    double lit_share = 0;
    // Negative when there was no frame before the last to compare with
    double changed_share = -1;
};
