// Why frames went wrong, from what their read-backs, queries and pictures
// showed, and where in the set's text the cause lies: zuna-check's findings on
// the frames it ran, and zuna-live's on the frames it draws.
#pragma once

#include <string>
#include <vector>

#include "gl/gl_window.h"
#include "sets/draw_counts.h"
#include "sets/findings.h"
#include "sets/set_reading.h"
#include "sets/stream_watch.h"

const int PIXELS = window_width * window_height;

// What the frames looked at showed, beside the streams' read-backs
struct FramesSeen {
    // The set's folder as the user named it, for the findings' paths
    std::string dir;
    bool has_geometry = false;
    // Updates run, and of how many frames the draw's primitives were counted
    int frames_run = 0;
    int counted_frames = 0;
    bool any_primitive = false;
    // The last picture looked at: its frame, its lit pixels, the share changed
    // since the frame before it (negative: no picture of that frame) and its draw
    int picture_frame = 0;
    long long lit_pixels = 0;
    double lit_share = 0;
    double changed_share = -1;
    DrawCounts last_draw;
    // The pixels the same draw writes, whatever their colour (pixels 0 and
    // measured false: not drawn again)
    bool written_measured = false;
    PixelSpread written;
    // The primitives a point an earlier build's geometry stage emitted a few
    // frames before this one came, on the same particles (negative: none)
    int earlier_build = 0;
    double earlier_primitives_a_point = -1;
    // The share of particles that never moved over the frames their reads span
    double never_moved_share = 0;
    int frames_watched = 0;
};

// Pixels of an RGB picture bright enough to show, and pixels that differ
long long LitPixels(const std::vector<unsigned char>& picture);
long long ChangedPixels(const std::vector<unsigned char>& picture, const std::vector<unsigned char>& before);

// The state's findings stand on the line of tfvs.fx that writes the stream last;
// the picture's on the line that writes what caused it.
// NaN or infinity in a stream, from the first read-back that met it
void ReportNonFinite(const FramesSeen& seen, const ShaderSetTexts& set, const StreamWatch& watch, Findings* findings);
// Growth without bound, and convergence to one value, over the read-backs
void ReportTrends(const FramesSeen& seen, const ShaderSetTexts& set, const StreamWatch& watch, Findings* findings);
// No particle moved in any read-back
void ReportNeverMoved(const FramesSeen& seen, const ShaderSetTexts& set, const StreamWatch& watch,
                      Findings* findings);
// No primitive in any frame counted
void ReportNoPrimitive(const FramesSeen& seen, const ShaderSetTexts& set, Findings* findings);
// The last picture: black and why, standing still; points collapsed onto a line
// or a point, mostly or partly clipped, nearly empty, mostly black; a geometry
// stage that emits for a share of the points an earlier build's emitted for
void ReportPicture(const FramesSeen& seen, const ShaderSetTexts& set, const StreamWatch& watch, Findings* findings);
// All of them, in that order
void ReportFrameCauses(const FramesSeen& seen, const ShaderSetTexts& set, const StreamWatch& watch,
                       Findings* findings);

// "; first met at particle 1,234, nextpos.y: zuna-live DIR --at 29 --trace 1234"
std::string GoThereText(const std::string& dir, int particle, const char* stream, int component, int frame_before);
