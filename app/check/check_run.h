// One run of zuna-check, owned by its main and passed down: what it checks,
// what it has found and the programs it built.
#pragma once

#include <mutex>
#include <string>

#include "app/check/check_guard_state.h"
#include "app/check/check_inspect_state.h"
#include "app/check/check_summary.h"
#include "app/check/check_trace.h"
#include "sets/findings.h"
#include "sets/set_reading.h"
#include "shaders/program_builder.h"

struct CheckRun {
    // Held while the run writes its summary, its findings or its set's texts, and
    // never over GL work, so that another thread can report them whole
    std::timed_mutex mutex;
    // The set's folder in full, which is the working directory
    std::string absolute_dir;
    CheckSummary summary;
    Findings findings;
    ShaderSetTexts set;
    // Whether the set's texts are read, and no build changes them
    bool set_read = false;
    SetPrograms programs;
    // The particles whose streams go to a CSV file every frame
    CheckTrace trace;
    // The particle --inspect asks for, the update stage's instrumented copy, the non-finite values inspected
    CheckInspect inspect;
    CheckGuard guard;
};
