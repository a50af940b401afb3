// What read-backs of the particle streams show: each stream's figures, the
// particles that moved, the first NaN or infinity met. A read-back is made of
// slices, so that it can be read all at once or a part a frame.
#pragma once

#include <stdint.h>

#include <vector>

#include "particles/particle_buffers.h"

// Every particle is read once every this many frames: the checker reads the
// streams whole at every tenth, zuna-live a tenth of them a frame
const int READ_BACK_EVERY = 10;
const double FLOAT_MAX = 3.4028235e38;
const int FLOATS_A_PARTICLE = 4;

// A read-back's figures of one stream, its finite values only
struct StreamFigures {
    int frame = 0;
    double largest = 0;
    float least[4] = {};
    float most[4] = {};
    bool any_finite = false;
    // Each component's mean over its finite values, and how many were not finite
    double mean[4] = {};
    int non_finite[4] = {};
    // Where the largest magnitude is: the first particle met with it, and its component
    int largest_particle = 0;
    int largest_component = 0;
};

// What the read-backs have seen so far
struct StreamWatch {
    std::vector<StreamFigures> history[STREAM_COUNT];
    // The words last read of each stream, every particle
    std::vector<uint32_t> previous[STREAM_COUNT];
    std::vector<uint32_t> current;
    std::vector<bool> moved;
    bool changed = false;
    // The first frame a stream held NaN or infinity in (0: none met), the particles
    // holding it then, and at bad_now_frame, the last frame counted whole
    int first_bad_frame[STREAM_COUNT] = {};
    int bad_then[STREAM_COUNT] = {};
    int bad_now[STREAM_COUNT] = {};
    int bad_now_frame[STREAM_COUNT] = {};
    // Whether first_bad_frame is where it was made (the frames since a clean state
    // made again), whether that state held it already, so it was made then or
    // before, and whether the frames were made again for it at all
    bool made_found[STREAM_COUNT] = {};
    bool made_sought[STREAM_COUNT] = {};
    bool bad_carried[STREAM_COUNT] = {};
    // The first particle met with NaN or infinity, its component, and the frame
    // before, which the go-there command starts at (0: the seed)
    int first_bad_particle[STREAM_COUNT] = {};
    int first_bad_component[STREAM_COUNT] = {};
    int frame_before_bad[STREAM_COUNT] = {};
};

// One read-back of a stream while its slices come in
struct StreamRead {
    StreamFigures figures;
    double sum[FLOATS_A_PARTICLE] = {};
    int bad = 0;
    int first_bad = -1;
    int first_bad_component = 0;
    int frame_before_bad = 0;
};

// A watch with nothing read yet, every particle unmoved; the words last read
// are left to a first read of every particle
void StartStreamWatch(StreamWatch* watch);
void StartStreamRead(StreamRead* read, int frame);
// Particles first to first + count - 1 of stream, their words in now, against the
// words last read of them in watch->previous (unless they were never read:
// against_previous false), which then take their place; frame_before is the
// frame those were read at (0: the seed). Without a watch, only the figures.
void ReadParticles(StreamRead* read, int stream, const uint32_t* now, int first, int count, int frame_before,
                   bool against_previous, StreamWatch* watch);
// The read-back done: its figures in the stream's history
void EndStreamRead(StreamRead* read, int stream, StreamWatch* watch);
// The read-back's figures, its means worked out, kept nowhere
StreamFigures FinishedFigures(const StreamRead& read);

// Reads one stream of a buffer set into words
void ReadStream(int set, int stream, std::vector<uint32_t>* words);
// The set just written at frame read whole, stream by stream, against the last read-back
void WatchStreams(int set, int frame, StreamWatch* watch);
