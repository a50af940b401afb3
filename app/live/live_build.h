// Builds of the set while it runs: each build's findings in the compilers' form
// and its summary line, the programs of the last good build kept when a new one
// cannot run.
#pragma once

#include <string>

#include "app/set_contract.h"

// The set's folder as the user named it, for the findings' paths and the title
extern std::string shown_dir;
// The working directory, which is the set's folder, in full
extern std::string absolute_dir;
// Builds made so far, and the one whose programs run (0 before the first good one)
extern int build_number;
extern int good_build;
// What the running programs' build gave
extern SetBuild good_set_build;

// Reads the four files and builds both programs as zuna does, its lines held
// back, then prints the findings. A build whose programs cannot run (they do not
// link, or the update does not capture the three vec4 streams) is deleted and
// the last good programs are put back; its summary line is printed at once.
// A good one replaces them, and its summary waits for SummaryFrameDone.
void BuildKeepingLastGood();

// After each frame: once a good build has run a few frames, its summary line
// with the primitives drawn and the passes' times
void SummaryFrameDone(unsigned primitives_drawn, bool primitives_counted);
// Whether the frame about to run should count the draw's primitives for a summary
bool SummaryWanted();
// A finding line of the running build, printed at once: the state's NaN check
void PrintFinding(const Finding& finding);
