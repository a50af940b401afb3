// One particle's run through the update stage, from the driver itself: the
// stage's instrumented copy run on that particle's state in buffers of its own,
// every statement that ran shown with its value, the outputs held against the
// real run's, and the first NaN or infinity named at the expression that made it.
// Then the draw's stages for the same particle: its vertex stage, and its
// geometry stage for its point, with what that emitted.
// zuna-check and zuna-live both inspect through it; zuna calls none of it.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "gl/gl_entry_points.h"
#include "particles/particle_buffers.h"
#include "particles/particle_states.h"
#include "sets/instrumented_stage.h"

// The records one run shows as lines; past it one line says the run was cut
const int INSPECT_SHOWN_RECORDS = 4096;
// The records a run is read for at most: the outputs, recorded last, lie past a
// long loop's records, and each one read is one more invocation of the copy
const int INSPECT_MOST_RECORDS = 1 << 18;

// One record as the copy's two captures give it
struct InspectRecord {
    // Into the stage's nodes
    int node = -1;
    // Records the whole run made
    int made = 0;
    // A matrix's column
    int piece = 0;
    // Call depth, 0 in main
    int depth = 0;
    uint32_t bits[4] = {};
};

// A build's update stage instrumented, and its copy on the driver once built;
// made once a build, run on any particle
struct InspectCopy {
    InstrumentedStage stage;
    // As lines and findings name the file ("galaxy/tfvs.fx")
    std::string file;
    GLuint program = 0;
    GLint vertex_id_location = -1;
    // GL_VERTEX_SHADER, or GL_GEOMETRY_SHADER for the draw's geometry stage
    GLenum kind = GL_VERTEX_SHADER;
    // One of the draw's stages: run as a draw pass, its outputs shown where they were recorded
    bool draw = false;
    // A geometry stage's copy: the vertex stage it runs after
    std::string vertex_text;
    // The copy's attribute at location i reads stream stream_at[i] (-1: none, as
    // the real program reads no stream there)
    int stream_at[STREAM_COUNT] = {-1, -1, -1};
    // The runner's own: the particle's state `capacity` times over, and the records
    GLuint inputs[STREAM_COUNT] = {};
    GLuint records[2] = {};
    int capacity = 0;
    bool built = false;
    // Empty while the stage can be inspected; else one line saying why not
    std::string why_not;
};

// The stage's text parsed and instrumented, no GL work: why_not says when it cannot be
void InstrumentCopy(InspectCopy* copy, const std::string& file, const char* text);
// The copy compiled and linked, its inputs matched by name to real_program's
// (0: taken as at the same locations); once, false with why_not
bool BuildInspectCopy(InspectCopy* copy, GLuint real_program);
void DeleteInspectCopy(InspectCopy* copy);

// What one inspect shows
struct ParticleInspect {
    int particle = 0;
    int frame = 0;
    // The statements as they ran, then the outputs, each "FILE:LINE:COL: text -> value"
    std::vector<std::string> lines;
    int records_made = 0;
    bool cut = false;
    // A geometry stage's: the EmitVertex() calls its run made
    int emitted = 0;
    // Every output recorded and the same bits as the real run's (false when not compared)
    bool outputs_equal = false;
    // The outputs as the copy's run gave them, those recorded
    bool output_recorded[STREAM_COUNT] = {};
    uint32_t outputs[STREAM_COUNT][PARTICLE_WORDS] = {};
    // The first value gone NaN or infinite from finite operands, at its expression
    bool non_finite = false;
    int line = 0;
    int column = 0;
    // "sqrt(d) is NaN for particle 1207 in frame 96: its argument d is -0.000310000003"
    std::string error;
    // Empty when it ran; else why no inspect was made
    std::string why_not;
};

// The records of a run as lines and its first non-finite value; real_outputs the
// real run's three streams for the particle at `frame` (null: not compared). The
// outputs' lines come last, or where they were recorded when in_place (what a
// geometry stage emitted, after each EmitVertex())
ParticleInspect DecodeInspect(const InstrumentedStage& stage, const std::string& file,
                              const std::vector<InspectRecord>& records,
                              const uint32_t (*real_outputs)[PARTICLE_WORDS], int particle, int frame,
                              bool in_place = false);
// The copy (built here when it is not yet) run on `particle` as the update of
// `frame` ran it: inputs is the state that update read for it, real_outputs what
// it wrote (null: not compared)
ParticleInspect InspectParticle(InspectCopy* copy, GLuint real_program, const uint32_t inputs[][PARTICLE_WORDS],
                                const uint32_t (*real_outputs)[PARTICLE_WORDS], int particle, int frame);
// "FILE:LINE:COL: error: ..." when a non-finite value was named; else ""
std::string InspectErrorLine(const std::string& file, const ParticleInspect& inspect);

// --- The draw's stages ---

// The draw's vertex stage and its geometry stage instrumented, made once a build
struct DrawCopies {
    InspectCopy vertex;
    InspectCopy geometry;
    bool has_geometry = false;
    bool instrumented = false;
};

// One of the draw's stages run for one particle
struct DrawStageInspect {
    // As lines name it ("galaxy/rendervs.fx")
    std::string file;
    GLenum kind = GL_VERTEX_SHADER;
    // Its lines; why_not when it was not run
    ParticleInspect inspect;
};

// Both stages' texts parsed and instrumented, no GL work (geometry_text null: the draw has none)
void InstrumentDraw(DrawCopies* copies, const std::string& vertex_file, const char* vertex_text,
                    const std::string& geometry_file, const char* geometry_text);
// Particle `particle` in the draw of `frame`: state is its streams as that draw
// reads them; the copies built here on first use, their inputs matched to
// real_draw's as the draw binds them. The vertex stage first, then the geometry
// stage's run for the particle's point
std::vector<DrawStageInspect> InspectDraw(DrawCopies* copies, GLuint real_draw, const uint32_t state[][PARTICLE_WORDS],
                                          int particle, int frame);
// A stage's heading, `head` first ("inspect"), then its lines and, as a note, its
// first non-finite value, if any; one line saying why when it was not run
std::vector<std::string> DrawStageLines(const DrawStageInspect& stage, const std::string& head);
void DeleteDrawCopies(DrawCopies* copies);
