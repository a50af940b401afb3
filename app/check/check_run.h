// One run of zuna-check, owned by its main and passed down: what it checks,
// what it has found and the programs it built.
#pragma once

#include <string>

#include "app/check/check_summary.h"
#include "app/check/check_trace.h"
#include "sets/findings.h"
#include "sets/set_reading.h"
#include "shaders/program_builder.h"

struct CheckRun {
    // The set's folder in full, which is the working directory
    std::string absolute_dir;
    CheckSummary summary;
    Findings findings;
    ShaderSetTexts set;
    SetPrograms programs;
    // The particles whose streams go to a CSV file every frame
    CheckTrace trace;
};
