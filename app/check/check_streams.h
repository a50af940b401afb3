// The checker's read-backs of the particle streams, and what they have seen.
#pragma once

#include <stdint.h>

#include <vector>

#include "particles/particle_buffers.h"

// Read the streams back every this many frames (and after the last): a read-back
// copies 48 MiB, and a value gone bad stays bad long enough to be seen
const int READ_BACK_EVERY = 10;
const double FLOAT_MAX = 3.4028235e38;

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
    std::vector<uint32_t> previous[STREAM_COUNT];
    std::vector<uint32_t> current;
    std::vector<bool> moved;
    bool changed = false;
    int first_bad_frame[STREAM_COUNT] = {};
    int bad_then[STREAM_COUNT] = {};
    int bad_now[STREAM_COUNT] = {};
    // The first particle met with NaN or infinity, its component, and the frame read before (0: the seed)
    int first_bad_particle[STREAM_COUNT] = {};
    int first_bad_component[STREAM_COUNT] = {};
    int frame_before_bad[STREAM_COUNT] = {};
};

// Reads one stream of a buffer set into words
void ReadStream(int set, int stream, std::vector<uint32_t>* words);
// Compares the set just written at frame with the last one read, stream by stream
void WatchStreams(int set, int frame, StreamWatch* watch);
