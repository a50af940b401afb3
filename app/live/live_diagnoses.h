// What zuna-check finds in the frames, found in zuna-live's frames as they run,
// from the checker's own code: NaN and infinity, growth and convergence,
// particles that never move, a draw that emits nothing, a black, frozen, nearly
// empty, off-screen or partly wrong picture, and a geometry stage that emits for
// a share of the points the build before it emitted for. Each kind is reported once a build, on the line
// of its cause, and counted into the build's errors and warnings.
#pragma once

#include "app/live/live_session.h"
#include "sets/findings.h"

// Looked at afresh from the state as it is now: a new good build, R, a jump in
// time; after R (or with keep_reported false) a kind is reported again if it
// comes back
void StartDiagnoses(LiveSession* session, bool keep_reported);
// The copies of clean states the frames a value went bad in are made again from, deleted
void EndDiagnoses(LiveDiagnoses* diagnoses);
// Whether the update about to run is one whose picture is read and whose draw
// is counted: two updates running, after the first round of the state's slices
// and every 30 updates from then
bool DiagnosisPictured(const LiveSession& session);
// Before the picture is presented, on a pictured frame
void ReadDiagnosisPicture(LiveSession* session);
// After the later of two pictured frames is presented, its draw made again
// into the back buffer, which the next frame clears: the pixels it writes
void DrawDiagnosisWritten(LiveSession* session, int drawn_set);
// Findings of a frame: those on the state itself, which the particles carry
// into later frames and builds, and the rest
struct FrameFindings {
    Findings state;
    // The expressions that made a value of the state non-finite, from an inspect
    // of the update that made it
    Findings expressions;
    Findings frames;
};
// After an update's frame is presented, when the GL is done with it: the next
// slice of the state just written read, the draw's counts taken once ready, and
// the findings of kinds not yet reported this build
// (counts_wanted: taken at once, the summary needing them)
void DiagnoseFrame(LiveSession* session, int written_set, bool pictured, bool counts_wanted, FrameFindings* found);
// Prints each finding, the particles' hint under those on the state, and counts them
void PrintDiagnoses(LiveSession* session, const FrameFindings& found);
// The hint under a finding on the state
std::string StateHint(const LiveDiagnoses& diagnoses);
