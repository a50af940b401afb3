// The figures of every frame of a check, kept for --json's series and the HTML report.
#pragma once

#include <string>
#include <vector>

#include "sets/stream_watch.h"

// Small frames across the run in the report's strip, and their size
const int STRIP_FRAMES = 12;
const int STRIP_WIDTH = 160;
const int STRIP_HEIGHT = 90;

// One stream's component over the read-backs; least, most and mean are of its
// finite values, and the flag says whether there were any
struct ComponentSeries {
    std::vector<double> least, most, mean;
    std::vector<bool> any_finite;
    std::vector<int> non_finite;
};

// A picture as GL reads it: RGB, rows bottom first; empty when not taken
struct FramePicture {
    int frame = 0;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

// The traced particles the series keeps, the first asked: a page of 10,000 kept
// held 30,000 plots that a browser never laid out, and its JSON grows with each
// particle and frame; the CSV has every particle traced
const int SERIES_TRACED_MOST = 16;

// A traced particle's streams at every frame run, as floats
struct TracedSeries {
    int particle = 0;
    std::vector<double> values[STREAM_COUNT][4];
};

struct FrameSeries {
    // Kept only when asked for: each frame's picture is then read back
    bool wanted = false;
    std::vector<int> frames;
    std::vector<double> update_ms, draw_ms, lit_share;
    // The frames a minimal set's frame ran beside, and its times
    std::vector<int> minimal_frames;
    std::vector<double> minimal_update_ms, minimal_draw_ms;
    // The process's processor time over each pass, the set's and the minimal set's
    // (negative where not measured)
    std::vector<double> update_cpu_ms, draw_cpu_ms, minimal_update_cpu_ms, minimal_draw_cpu_ms;
    // The frames the streams were read back at, with the frame each stream's first
    // non-finite value was made in, made again; and the watch's read-backs taken
    std::vector<int> read_back_frames;
    size_t read_backs_taken = 0;
    ComponentSeries streams[STREAM_COUNT][4];
    // The positions' extent in x, y and z
    std::vector<double> spread[3];
    // The first SERIES_TRACED_MOST particles --trace follows, in the order asked, of traced_asked
    std::vector<TracedSeries> traced;
    int traced_asked = 0;
    FramePicture first, finding, last;
    std::vector<FramePicture> strip;
};

// A frame's times and picture (the last frame's is kept by the caller's summary)
void AddFrameToSeries(FrameSeries* series, int frame, int frames, double update_ms, double draw_ms,
                      long long lit_pixels, const std::vector<unsigned char>& picture);
void AddMinimalFrameToSeries(FrameSeries* series, int frame, double update_ms, double draw_ms);
// The processor times of the frame, or of the minimal set's frame, just added
void AddCpuTimesToSeries(FrameSeries* series, bool minimal, double update_cpu_ms, double draw_cpu_ms);
// The read-backs the watch has made since the last call
void AddReadBacksToSeries(FrameSeries* series, const StreamWatch& watch, const std::vector<unsigned char>& picture);
// The streams at the frame a non-finite value was first made in, found by making
// the frames again, among the read-backs; the first keeps its picture as the finding's
void AddMadeFrameToSeries(FrameSeries* series, int frame, const StreamFigures figures[STREAM_COUNT],
                          const std::vector<unsigned char>& picture);
// The streams in `set`, the state of the frame just run, of the first
// SERIES_TRACED_MOST particles traced
void AddTracedToSeries(FrameSeries* series, const std::vector<int>& particles, int set);
// What the report and the JSON keep of `asked` particles traced, past SERIES_TRACED_MOST
std::string TracedKeptText(int asked);
// The series as the members of one JSON object, each an array
std::string SeriesJson(const FrameSeries& series);
