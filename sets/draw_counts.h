// What the stages of the draw passed on, counted by queries around it.
#pragma once

#include <vector>

#include "gl/companion_gl.h"

// What the stages of the draw passed on at a frame
struct DrawCounts {
    unsigned primitives = 0;
    unsigned samples_passed = 0;
    // Where the driver offers pipeline statistics
    bool statistics = false;
    unsigned clipping_in = 0;
    unsigned clipping_out = 0;
    unsigned fragments = 0;
};

// Where a picture's pixels of one kind lie: how many, and their spread along
// their two principal axes (standard deviations, in pixels)
struct PixelSpread {
    long long pixels = 0;
    double major = 0;
    double minor = 0;
};

// The draw's counting queries: the primitives, the samples and, where the driver
// offers pipeline statistics, the clipper's and the fragment stage's
struct DrawQueries {
    bool statistics = false;
    GLuint primitives = 0;
    GLuint samples = 0;
    GLuint clipping_in = 0;
    GLuint clipping_out = 0;
    GLuint fragments = 0;
};

// The queries made, pipeline statistics asked for where the driver offers them;
// and deleted
void StartDrawQueries(DrawQueries* queries);
void EndDrawQueries(const DrawQueries& queries);
// Begun or ended together around the draw
void BeginDrawCounts(const DrawQueries& queries);
void EndDrawCounts(const DrawQueries& queries);
// Whether the last of them has its result, so reading waits for nothing
bool DrawCountsReady(const DrawQueries& queries);
// The counts, once the GL has them
DrawCounts ReadDrawCounts(const DrawQueries& queries);

// program's draw of set made again on a white frame, every fragment it writes
// turning its pixel black whatever its colour, read into picture: the pixels it
// writes. The frame is left cleared as any other starts.
void DrawWrittenPixels(GLuint program, int set, std::vector<unsigned char>* picture);
// The pixels a draw wrote, from its picture made by DrawWrittenPixels
PixelSpread WrittenPixels(const std::vector<unsigned char>& written_picture);
