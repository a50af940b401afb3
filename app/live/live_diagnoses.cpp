#include "app/live/live_diagnoses.h"

#include <stdio.h>
#include <string.h>

#include "app/frame_watchdog.h"
#include "app/live/live_finding_line.h"
#include "app/live/live_history.h"
#include "app/live/live_inspect.h"
#include "app/live/live_passes.h"
#include "gl/back_buffer.h"
#include "gl/gl_work.h"
#include "particles/particle_passes.h"
#include "particles/particle_states.h"

// Two updates running are pictured once the first round of slices is in (so a
// picture's causes can name the positions), and again every this many updates:
// two read-backs of the back buffer in 30 frames
static const int PICTURE_EVERY = 30;
static const int PICTURED_AT = READ_BACK_EVERY;
// An earlier build's figures stand for the particles a new build takes over when
// counted this many frames before it at most: its last picture, every 30
static const int EMITTED_JUST_BEFORE = PICTURE_EVERY + PICTURED_AT;

static bool SameText(const ShaderSetTexts& one, const ShaderSetTexts& other, int file)
{
    const char* text = one.Text(file);
    const char* other_text = other.Text(file);
    return text != NULL && other_text != NULL && strcmp(text, other_text) == 0;
}

void EndDiagnoses(LiveDiagnoses* diagnoses)
{
    for (StateCopy& copy : diagnoses->copies)
        DeleteStateCopy(&copy);
}

void StartDiagnoses(LiveSession* session, bool keep_reported)
{
    LiveDiagnoses* diagnoses = &session->diagnoses;
    const LiveBuild& good = session->builds.good;
    bool new_build = diagnoses->build != good.number;
    diagnoses->build = good.number;
    diagnoses->updates = 0;
    diagnoses->start_frame = session->frames_run;
    // The seed is no build's: what the particles then carry this build made
    diagnoses->from_seed = session->frames_run == 0;
    const std::vector<int>& makers = session->history.frame_builds;
    diagnoses->earlier_build = false;
    diagnoses->only_earlier_builds = false;
    if ((int)makers.size() > session->frames_run && session->frames_run > 0) {
        diagnoses->only_earlier_builds = true;
        for (int frame = 1; frame <= session->frames_run; frame++) {
            diagnoses->earlier_build = diagnoses->earlier_build || makers[frame] != session->builds.good.number;
            diagnoses->only_earlier_builds = diagnoses->only_earlier_builds && makers[frame] != session->builds.good.number;
        }
    } else if (session->frames_run > 0) {
        // Without the history, only whether a good build came before this one
        diagnoses->earlier_build = session->builds.previous.number != 0;
    }
    StartStreamWatch(&diagnoses->watch);
    diagnoses->inspected.clear();
    KeepState(&diagnoses->copies[0], session->frames_run);
    diagnoses->copies[1].frame = -1;
    diagnoses->slice = 0;
    diagnoses->rounds = 0;
    diagnoses->before_frame = -1;
    diagnoses->picture_frame = -1;
    diagnoses->written_frame = -1;
    // A build that comes on the particles an earlier one just drew, with the same
    // update, is held to its geometry stage's primitives a point (a new update
    // moves the particles, which the draw may cull); R and a jump in time start afresh
    bool just_drawn = new_build && diagnoses->emitted_frame >= 0 &&
                      diagnoses->emitted_build == session->builds.previous.number &&
                      SameText(session->builds.previous.texts, session->builds.good.texts, FILE_UPDATE_VERTEX) &&
                      session->frames_run - diagnoses->emitted_frame >= 0 &&
                      session->frames_run - diagnoses->emitted_frame <= EMITTED_JUST_BEFORE;
    diagnoses->seen.earlier_build = just_drawn ? diagnoses->emitted_build : 0;
    diagnoses->seen.earlier_primitives_a_point = just_drawn ? diagnoses->emitted_a_point : -1;
    if (!new_build)
        diagnoses->emitted_frame = -1;
    diagnoses->counts_pending = false;
    diagnoses->counted_frames = 0;
    diagnoses->any_primitive = false;
    if (new_build || !keep_reported) {
        diagnoses->named_frame = -1;
        diagnoses->named_particle = NO_PARTICLE;
        diagnoses->named_place.clear();
        diagnoses->reported.clear();
        diagnoses->errors = ErrorCount(good.findings);
        diagnoses->warnings = WarningCount(good.findings);
    }
}

bool DiagnosisPictured(const LiveSession& session)
{
    int update = session.diagnoses.updates + 1;
    if (session.diagnoses.build != session.builds.good.number || update < PICTURED_AT - 1)
        return false;
    int at = (update - PICTURED_AT + 1) % PICTURE_EVERY;
    return at == 0 || at == 1;
}

void ReadDiagnosisPicture(LiveSession* session)
{
    LiveDiagnoses* diagnoses = &session->diagnoses;
    // The earlier of the two as the picture before
    diagnoses->before.swap(diagnoses->picture);
    diagnoses->before_frame = diagnoses->picture_frame;
    diagnoses->picture.resize(BACK_BUFFER_RGB_BYTES);
    ReadBackBufferRgb(diagnoses->picture.data());
    diagnoses->picture_frame = session->frames_run;
}

void DrawDiagnosisWritten(LiveSession* session, int drawn_set)
{
    LiveDiagnoses* diagnoses = &session->diagnoses;
    if (diagnoses->picture_frame != session->frames_run || diagnoses->before_frame != diagnoses->picture_frame - 1)
        return;
    DrawWrittenPixels(session->builds.good.programs.draw, drawn_set, &diagnoses->written_picture);
    diagnoses->written = WrittenPixels(diagnoses->written_picture);
    diagnoses->written_frame = session->frames_run;
}

// The set's folder, the build's geometry stage and the updates watched
static void FillSeen(const LiveSession& session, FramesSeen* seen)
{
    const LiveDiagnoses& diagnoses = session.diagnoses;
    seen->dir = session.shown_dir;
    seen->has_geometry = session.builds.good.set_build.has_geometry;
    seen->frames_run = session.frames_run;
    // Each particle's reads are READ_BACK_EVERY updates apart: the first round is read against nothing
    seen->frames_watched = (diagnoses.rounds - 1) * READ_BACK_EVERY;
    int never_moved = 0;
    for (bool moved : diagnoses.watch.moved)
        never_moved += !moved;
    seen->never_moved_share = (double)never_moved / PARTICLE_COUNT;
}

// A stream gone bad in a slice: the frames since the older copy made again, each read whole
static bool FindWhereMade(LiveSession* session)
{
    LiveDiagnoses* diagnoses = &session->diagnoses;
    bool wanted[STREAM_COUNT] = {}, any = false;
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        wanted[stream] = diagnoses->reads[stream].bad > 0 && diagnoses->watch.first_bad_frame[stream] == 0 &&
                         !diagnoses->watch.made_sought[stream];
        any = any || wanted[stream];
    }
    const StateCopy& older = diagnoses->copies[1].frame >= 0 && diagnoses->copies[1].frame < diagnoses->copies[0].frame
                                 ? diagnoses->copies[1]
                                 : diagnoses->copies[0];
    if (!any || older.buffer == 0)
        return false;
    MadeFrame made[STREAM_COUNT];
    FindMadeFrames(older, session->frames_run, wanted, [&](int frame) {
        SayGlFrame(frame, GL_WORK_UPDATE_PASS, session->builds.good.number, older.frame);
        WatchdogDoing(UpdateDoing());
        RunSimulationPass(session->builds.good.programs.update, SetsOfFrame(frame));
        WatchdogDoing(NULL);
    }, made);
    NoteMadeFrames(made, wanted, session->frames_run, &diagnoses->watch);
    InspectWhereMade(session, made, wanted);
    return true;
}

// The next slice of each stream in the set just written; after the last of a
// round, the streams' figures for the round. True when the figures are new: a
// round done, or the frame a value went bad in found.
static bool ReadSlice(LiveSession* session, int written_set)
{
    LiveDiagnoses* diagnoses = &session->diagnoses;
    int slice = diagnoses->slice;
    int first = (int)((long long)PARTICLE_COUNT * slice / READ_BACK_EVERY);
    int count = (int)((long long)PARTICLE_COUNT * (slice + 1) / READ_BACK_EVERY) - first;
    diagnoses->words.resize((size_t)count * FLOATS_A_PARTICLE);
    bool first_round = diagnoses->rounds == 0;
    int frame_before = first_round ? diagnoses->start_frame : diagnoses->slice_frames[slice];
    if (slice == 0) {
        // The round's first frame kept in place of the older copy
        StateCopy* older = diagnoses->copies[1].frame < diagnoses->copies[0].frame ? &diagnoses->copies[1]
                                                                                 : &diagnoses->copies[0];
        KeepState(older, session->frames_run);
    }
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        if (slice == 0)
            StartStreamRead(&diagnoses->reads[stream], session->frames_run);
        // The frame is presented, so the GL is done writing the set: the read waits for nothing
        ReadStreamRange(written_set, stream, first, count, diagnoses->words.data());
        ReadParticles(&diagnoses->reads[stream], stream, diagnoses->words.data(), first, count, frame_before,
                      !first_round, &diagnoses->watch);
    }
    bool found = FindWhereMade(session);
    diagnoses->slice_frames[slice] = session->frames_run;
    diagnoses->slice = (slice + 1) % READ_BACK_EVERY;
    if (diagnoses->slice != 0)
        return found;
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        // The round's figures are of the frame its last slice was read at
        diagnoses->reads[stream].figures.frame = session->frames_run;
        EndStreamRead(&diagnoses->reads[stream], stream, &diagnoses->watch);
    }
    diagnoses->rounds++;
    return true;
}

// The pictured frame's draw counts, once in
static bool TakeCounts(LiveSession* session, bool must)
{
    LiveDiagnoses* diagnoses = &session->diagnoses;
    if (!diagnoses->counts_pending || (!must && !DrawCountsReady(diagnoses->queries)))
        return false;
    diagnoses->counts_pending = false;
    diagnoses->seen.last_draw = ReadDrawCounts(diagnoses->queries);
    diagnoses->counted_frames++;
    diagnoses->any_primitive = diagnoses->any_primitive || diagnoses->seen.last_draw.primitives != 0;
    return true;
}

// "nextpos holds NaN or infinity", "the picture at frame  is black": a finding's
// kind, its figures and the file its cause points at left out
static std::string Kind(const Finding& finding)
{
    std::string text = finding.text.substr(0, finding.text.find(':'));
    std::string kind = finding.severity + "|";
    for (char c : text)
        if (c < '0' || c > '9')
            kind += c;
    return kind;
}

// Those of kinds not yet reported this build
static void AddNew(LiveDiagnoses* diagnoses, const Findings& findings, Findings* found)
{
    for (const Finding& finding : findings)
        if (diagnoses->reported.insert(Kind(finding)).second)
            found->push_back(finding);
}

void DiagnoseFrame(LiveSession* session, int written_set, bool pictured, bool counts_wanted, FrameFindings* found)
{
    LiveDiagnoses* diagnoses = &session->diagnoses;
    diagnoses->updates++;
    FramesSeen* seen = &diagnoses->seen;
    if (ReadSlice(session, written_set)) {
        FillSeen(*session, seen);
        Findings state, frames;
        ReportNonFinite(*seen, session->builds.good.texts, diagnoses->watch, &state);
        ReportTrends(*seen, session->builds.good.texts, diagnoses->watch, &state);
        if (diagnoses->rounds >= 2)
            ReportNeverMoved(*seen, session->builds.good.texts, diagnoses->watch, &frames);
        AddNew(diagnoses, state, &found->state);
        AddNew(diagnoses, diagnoses->inspected, &found->expressions);
        diagnoses->inspected.clear();
        AddNew(diagnoses, frames, &found->frames);
    }
    if (pictured)
        diagnoses->counts_pending = true;
    // The later of two pictured updates running, its counts in: the picture's causes
    bool counted = TakeCounts(session, counts_wanted);
    if (!counted || diagnoses->picture_frame != session->frames_run ||
        diagnoses->before_frame != diagnoses->picture_frame - 1)
        return;
    FillSeen(*session, seen);
    seen->counted_frames = diagnoses->counted_frames;
    seen->any_primitive = diagnoses->any_primitive;
    long long lit = LitPixels(diagnoses->picture);
    seen->picture_frame = diagnoses->picture_frame;
    seen->lit_pixels = lit;
    seen->lit_share = (double)lit / PIXELS;
    seen->changed_share = (double)ChangedPixels(diagnoses->picture, diagnoses->before) / PIXELS;
    seen->written_measured = diagnoses->written_frame == diagnoses->picture_frame;
    seen->written = diagnoses->written;
    Findings frames;
    diagnoses->emitted_a_point = (double)seen->last_draw.primitives / PARTICLE_COUNT;
    diagnoses->emitted_build = diagnoses->build;
    diagnoses->emitted_frame = diagnoses->picture_frame;
    ReportNoPrimitive(*seen, session->builds.good.texts, &frames);
    ReportPicture(*seen, session->builds.good.texts, diagnoses->watch, &frames);
    AddNew(diagnoses, frames, &found->frames);
}

std::string StateHint(const LiveDiagnoses& diagnoses)
{
    const std::string restart = "; R restarts from the seed";
    bool carried = false, made_here = false;
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        if (!diagnoses.watch.made_found[stream])
            continue;
        carried = carried || diagnoses.watch.bad_carried[stream];
        made_here = made_here || !diagnoses.watch.bad_carried[stream];
    }
    // The seed is no build's: what the particles then carry this build made
    if (diagnoses.from_seed || (made_here && !carried))
        return "the particles carry it" + restart;
    if (!diagnoses.earlier_build)
        return carried ? "the particles carry it from before frame " + std::to_string(diagnoses.start_frame) + restart
                       : "the particles carry it" + restart;
    if (carried && diagnoses.only_earlier_builds)
        return "the particles carry it from before build " + std::to_string(diagnoses.build) + restart;
    return "the particles carry it, maybe from before build " + std::to_string(diagnoses.build) + restart;
}

// The first finding of the build that names a frame, for F
static void NoteFrameNamed(LiveDiagnoses* diagnoses, const Finding& finding)
{
    int frame = 0, particle = NO_PARTICLE;
    if (diagnoses->named_frame >= 0 || !FrameNamed(finding, &frame, &particle))
        return;
    diagnoses->named_frame = frame;
    diagnoses->named_particle = particle;
    diagnoses->named_place = ShownOnTerminal(finding.file) + ":" + std::to_string(finding.line) + ":" +
                             std::to_string(finding.column);
}

static void Count(LiveDiagnoses* diagnoses, const Finding& finding)
{
    if (finding.severity == "error")
        diagnoses->errors++;
    else
        diagnoses->warnings++;
}

void PrintDiagnoses(LiveSession* session, const FrameFindings& found)
{
    LiveDiagnoses* diagnoses = &session->diagnoses;
    for (const Finding& finding : found.state) {
        PrintFinding(finding);
        printf("%s\n", StateHint(*diagnoses).c_str());
        Count(diagnoses, finding);
        NoteFrameNamed(diagnoses, finding);
    }
    for (const Finding& finding : found.expressions) {
        PrintFinding(finding);
        Count(diagnoses, finding);
        NoteFrameNamed(diagnoses, finding);
    }
    for (const Finding& finding : found.frames) {
        PrintFinding(finding);
        Count(diagnoses, finding);
        NoteFrameNamed(diagnoses, finding);
    }
}
