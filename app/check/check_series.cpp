/*
 * Gathers a run's figures into a FrameSeries while the frames go by, and writes them out as JSON
 * members. The figures are kept in parallel vectors whose entries belong together by index, so
 * what is added to one has to be added to its companions. The set's frames, the minimal set's
 * frames and the read-backs of the streams each have their own list of frame numbers to go by.
 * Frames and times are appended, but a read-back can also be put in between earlier ones, when
 * AddMadeFrameToSeries is given the frame a value was made in. SeriesJson reads it all at the end
 * and changes nothing.
 */
#include "app/check/check_series.h"

#include <math.h>
#include <stdio.h>

#include <string.h>

#include <algorithm>

#include "app/check/check_trace.h"
#include "gl/gl_window.h"
#include "particles/particle_states.h"
#include "sets/findings.h"
#include "shaders/shader_set.h"

static const char* const COMPONENT_NAMES[4] = {"x", "y", "z", "w"};

// The frames of the strip: the first, the last and evenly between
static bool InStrip(int frame, int frames)
{
    // A short run keeps every frame. Past this point there are more frames than places, so the
    // steps below are longer than one frame and no two places fall on the same frame.
    if (frames <= STRIP_FRAMES)
        return true;
    for (int i = 0; i < STRIP_FRAMES; i++)
        if (frame == 1 + (int)lround((double)i * (frames - 1) / (STRIP_FRAMES - 1)))
            return true;
    return false;
}

// The size is taken from the window and not from the picture, so each caller first checks that the
// picture has three bytes for every pixel of the window.
static FramePicture FullPicture(int frame, const std::vector<unsigned char>& picture)
{
    FramePicture kept;
    kept.frame = frame;
    kept.width = window_width;
    kept.height = window_height;
    kept.rgb = picture;
    return kept;
}

// Each small pixel the mean of the block of the picture under it
static FramePicture SmallPicture(int frame, const std::vector<unsigned char>& picture)
{
    FramePicture small;
    small.frame = frame;
    small.width = STRIP_WIDTH;
    small.height = STRIP_HEIGHT;
    small.rgb.resize((size_t)STRIP_WIDTH * STRIP_HEIGHT * 3);
    // Whole-number division: columns and rows left over when the window is not a multiple of the
    // strip's size are not read. The window must be at least as large as the small picture, or the
    // block has no pixels to take a mean of.
    const int block_x = window_width / STRIP_WIDTH, block_y = window_height / STRIP_HEIGHT;
    for (int y = 0; y < STRIP_HEIGHT; y++)
        for (int x = 0; x < STRIP_WIDTH; x++)
            for (int channel = 0; channel < 3; channel++) {
                unsigned sum = 0;
                for (int dy = 0; dy < block_y; dy++)
                    for (int dx = 0; dx < block_x; dx++)
                        sum += picture[((size_t)(y * block_y + dy) * window_width + x * block_x + dx) * 3 + channel];
                // The mean is rounded down: a sum of 1000 over a block of 4 by 3 gives 83.
                small.rgb[((size_t)y * STRIP_WIDTH + x) * 3 + channel] = (unsigned char)(sum / (block_x * block_y));
            }
    return small;
}

void AddFrameToSeries(FrameSeries* series, int frame, int frames, double update_ms, double draw_ms,
                      long long lit_pixels, const std::vector<unsigned char>& picture)
{
    // The figures are added before the picture is looked at, so a frame without a usable picture
    // still has its place in every list.
    series->frames.push_back(frame);
    series->update_ms.push_back(update_ms);
    series->draw_ms.push_back(draw_ms);
    // The picture holds three bytes a pixel, so 3000 bytes are 1000 pixels, and 250 lit ones give
    // 0.25. An empty picture gives 0 and avoids a division by zero.
    series->lit_share.push_back(picture.empty() ? 0 : (double)lit_pixels / (picture.size() / 3));
    if (picture.size() != (size_t)window_width * window_height * 3)
        return;
    // These tests are separate because one frame can be several things: in a run of one frame it
    // is the first, the last and part of the strip.
    if (frame == 1)
        series->first = FullPicture(frame, picture);
    if (frame == frames)
        series->last = FullPicture(frame, picture);
    if (InStrip(frame, frames))
        series->strip.push_back(SmallPicture(frame, picture));
}

// The minimal set has its own list of frames, so it may run a different number of them than the
// set without the two getting out of step.
void AddMinimalFrameToSeries(FrameSeries* series, int frame, double update_ms, double draw_ms)
{
    series->minimal_frames.push_back(frame);
    series->minimal_update_ms.push_back(update_ms);
    series->minimal_draw_ms.push_back(draw_ms);
}

// Processor times arrive by a call of their own. One has to go with each frame added, to the set's
// lists or, with minimal, to the minimal set's, for the times to line up with the frame numbers.
// Negative times are kept and become null in MsArray.
void AddCpuTimesToSeries(FrameSeries* series, bool minimal, double update_cpu_ms, double draw_cpu_ms)
{
    (minimal ? series->minimal_update_cpu_ms : series->update_cpu_ms).push_back(update_cpu_ms);
    (minimal ? series->minimal_draw_cpu_ms : series->draw_cpu_ms).push_back(draw_cpu_ms);
}

// A read-back's figures of every stream put in at `at`, the series kept in frame order
static void InsertReadBack(FrameSeries* series, size_t at, int frame, const StreamFigures figures[STREAM_COUNT])
{
    // The same position is used in every vector below, which is what keeps a frame's number, its
    // figures and its spread at one index.
    series->read_back_frames.insert(series->read_back_frames.begin() + at, frame);
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        const StreamFigures& read = figures[stream];
        for (int component = 0; component < 4; component++) {
            ComponentSeries* kept = &series->streams[stream][component];
            // A least above the most is how the figures show that no finite value was met. The
            // flag is stored beside them so that KnownArray can write null in their place.
            bool any = read.least[component] <= read.most[component];
            kept->least.insert(kept->least.begin() + at, read.least[component]);
            kept->most.insert(kept->most.begin() + at, read.most[component]);
            kept->mean.insert(kept->mean.begin() + at, read.mean[component]);
            kept->any_finite.insert(kept->any_finite.begin() + at, any);
            kept->non_finite.insert(kept->non_finite.begin() + at, read.non_finite[component]);
        }
        // Only the position stream has a spread, the distance between its least and most on each
        // axis: -3 to 5 gives 8. The -1 for no finite values cannot be mistaken for a real spread,
        // which is zero or more.
        if (stream == STREAM_POS)
            for (int axis = 0; axis < 3; axis++)
                series->spread[axis].insert(series->spread[axis].begin() + at,
                                            read.least[axis] <= read.most[axis]
                                                ? (double)read.most[axis] - read.least[axis]
                                                : -1);
    }
}

void AddReadBacksToSeries(FrameSeries* series, const StreamWatch& watch, const std::vector<unsigned char>& picture)
{
    // read_backs_taken remembers how much of the watch's history was already copied, so repeated
    // calls take only what is new. The length of read_back_frames would not do for this, as
    // AddMadeFrameToSeries adds entries there that are not in the history.
    for (size_t i = series->read_backs_taken; i < watch.history[0].size(); i++) {
        int frame = watch.history[0][i].frame;
        StreamFigures figures[STREAM_COUNT];
        bool first_bad = false;
        for (int stream = 0; stream < STREAM_COUNT; stream++) {
            figures[stream] = watch.history[stream][i];
            // A stream counts when it first went bad at this read-back and the frame that made the
            // value was not found. One such stream is enough.
            first_bad = first_bad || (watch.first_bad_frame[stream] == frame && !watch.made_found[stream]);
        }
        // New read-backs go at the end, which keeps the frames in order as long as they are later
        // than those already there.
        InsertReadBack(series, series->read_back_frames.size(), frame, figures);
        // Where the frame a value was made in is unknown, the read-back that met it; its
        // picture is the frame's only while the read-back is the frame's own
        if (first_bad && series->finding.rgb.empty() && !series->frames.empty() && series->frames.back() == frame &&
            picture.size() == (size_t)window_width * window_height * 3)
            series->finding = FullPicture(frame, picture);
    }
    series->read_backs_taken = watch.history[0].size();
}

void AddMadeFrameToSeries(FrameSeries* series, int frame, const StreamFigures figures[STREAM_COUNT],
                          const std::vector<unsigned char>& picture)
{
    size_t at = 0;
    // Finds the first kept frame that is not earlier than this one. With 10, 20 and 30 kept, frame
    // 15 goes in at index 1; frame 20 also stops at index 1, is found there already and is not
    // added twice.
    while (at < series->read_back_frames.size() && series->read_back_frames[at] < frame)
        at++;
    if (at == series->read_back_frames.size() || series->read_back_frames[at] != frame)
        InsertReadBack(series, at, frame, figures);
    // The earliest frame wins: a finding at frame 20 gives way to one at 15 but not to one at 25.
    if ((series->finding.rgb.empty() || series->finding.frame > frame) &&
        picture.size() == (size_t)window_width * window_height * 3)
        series->finding = FullPicture(frame, picture);
}

// Enough digits to give a float back as it was; null for what JSON cannot hold
static std::string Number(double value, bool known = true)
{
    if (!known || !isfinite(value))
        return "null";
    char text[32];
    snprintf(text, sizeof(text), "%.9g", value);
    return text;
}

template <typename T> static std::string Array(const std::vector<T>& values)
{
    std::string json = "[";
    for (size_t i = 0; i < values.size(); i++) {
        json += i == 0 ? "" : ",";
        json += Number((double)values[i]);
    }
    return json + "]";
}

// Times in ms, null where not measured
static std::string MsArray(const std::vector<double>& values)
{
    std::string json = "[";
    for (size_t i = 0; i < values.size(); i++) {
        json += i == 0 ? "" : ",";
        // A time of -1 is passed as not known, so Number writes null for it.
        json += Number(values[i], values[i] >= 0);
    }
    return json + "]";
}

// A figure of the finite values, null at a read-back that had none
static std::string KnownArray(const std::vector<double>& values, const std::vector<bool>& known)
{
    // Both vectors must be equally long; InsertReadBack sees to that by adding to them together.
    std::string json = "[";
    for (size_t i = 0; i < values.size(); i++) {
        json += i == 0 ? "" : ",";
        json += Number(values[i], known[i]);
    }
    return json + "]";
}

static std::string SpreadArray(const std::vector<double>& values)
{
    std::string json = "[";
    for (size_t i = 0; i < values.size(); i++) {
        json += i == 0 ? "" : ",";
        // Only the -1 of a read-back without finite values is negative, so testing the sign is
        // enough.
        json += Number(values[i], values[i] >= 0);
    }
    return json + "]";
}

void AddTracedToSeries(FrameSeries* series, const std::vector<int>& particles, int set)
{
    size_t kept = std::min(particles.size(), (size_t)SERIES_TRACED_MOST);
    // The first call makes one entry for each particle kept, and later calls with as many
    // particles only append. A change in their number starts the list afresh and drops the values
    // gathered so far.
    if (series->traced.size() != kept) {
        series->traced.assign(kept, TracedSeries());
        for (size_t i = 0; i < kept; i++)
            series->traced[i].particle = particles[i];
    }
    for (TracedSeries& traced : series->traced) {
        uint32_t bits[STREAM_COUNT][4];
        if (!ReadParticle(set, traced.particle, bits))
            continue;
        for (int stream = 0; stream < STREAM_COUNT; stream++) {
            float values[4];
            // The particle is read as raw bits. Copying them into floats keeps their pattern, NaN
            // included, where a conversion would turn the bits into a number.
            memcpy(values, bits[stream], sizeof(values));
            for (int component = 0; component < 4; component++)
                traced.values[stream][component].push_back(values[component]);
        }
    }
}

// [{"particle":7,"streams":{"nextpos":{"x":[...],...},...}},...]; NaN and infinity as null
static std::string TracedJson(const std::vector<TracedSeries>& traced)
{
    std::string json = "[";
    for (size_t i = 0; i < traced.size(); i++) {
        json += std::string(i == 0 ? "" : ",") + "{\"particle\":" + std::to_string(traced[i].particle) +
                ",\"streams\":{";
        for (int stream = 0; stream < STREAM_COUNT; stream++) {
            json += std::string(stream == 0 ? "" : ",") + "\"" + CAPTURE_NAMES[stream] + "\":{";
            for (int component = 0; component < 4; component++)
                json += std::string(component == 0 ? "" : ",") + "\"" + COMPONENT_NAMES[component] +
                        "\":" + Array(traced[i].values[stream][component]);
            json += "}";
        }
        json += "}}";
    }
    return json + "]";
}

// The limit named here is the constant that AddTracedToSeries cuts the list at, so the message and
// the cut stay the same if it is changed.
std::string TracedKeptText(int asked)
{
    return "the report and the JSON keep the first " + std::to_string(SERIES_TRACED_MOST) + " of the " +
           Grouped(asked) + " particles traced, as a page of them all would not open; --csv FILE writes every one";
}

// Returns bare members without braces around them; Closed in the report puts them into the series
// object.
std::string SeriesJson(const FrameSeries& series)
{
    std::string json = "\"frames\":" + Array(series.frames);
    json += ",\"update_ms\":" + Array(series.update_ms) + ",\"draw_ms\":" + Array(series.draw_ms);
    json += ",\"lit_share\":" + Array(series.lit_share);
    json += ",\"minimal_frames\":" + Array(series.minimal_frames);
    json += ",\"minimal_update_ms\":" + Array(series.minimal_update_ms);
    json += ",\"minimal_draw_ms\":" + Array(series.minimal_draw_ms);
    json += ",\"update_cpu_ms\":" + MsArray(series.update_cpu_ms) + ",\"draw_cpu_ms\":" + MsArray(series.draw_cpu_ms);
    json += ",\"minimal_update_cpu_ms\":" + MsArray(series.minimal_update_cpu_ms) +
            ",\"minimal_draw_cpu_ms\":" + MsArray(series.minimal_draw_cpu_ms);
    // These frame numbers are the axis for both the streams and the spread that follow, not the
    // frames at the top.
    json += ",\"read_back_frames\":" + Array(series.read_back_frames);
    json += ",\"streams\":{";
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        json += std::string(stream == 0 ? "" : ",") + "\"" + CAPTURE_NAMES[stream] + "\":{";
        for (int component = 0; component < 4; component++) {
            const ComponentSeries& kept = series.streams[stream][component];
            json += std::string(component == 0 ? "" : ",") + "\"" + COMPONENT_NAMES[component] + "\":{";
            json += "\"least\":" + KnownArray(kept.least, kept.any_finite);
            json += ",\"most\":" + KnownArray(kept.most, kept.any_finite);
            json += ",\"mean\":" + KnownArray(kept.mean, kept.any_finite);
            json += ",\"non_finite\":" + Array(kept.non_finite) + "}";
        }
        json += "}";
    }
    json += "},\"spread\":{\"x\":" + SpreadArray(series.spread[0]) + ",\"y\":" + SpreadArray(series.spread[1]) +
            ",\"z\":" + SpreadArray(series.spread[2]) + "}";
    json += ",\"traced\":" + TracedJson(series.traced) + ",\"traced_asked\":" + std::to_string(series.traced_asked);
    // The pictures are given by frame number alone, and their pixels stay out of the JSON. One
    // that was never kept has an empty rgb and is written as null.
    std::vector<int> strip;
    for (const FramePicture& picture : series.strip)
        strip.push_back(picture.frame);
    json += ",\"pictures\":{\"first\":" + Number(series.first.frame, !series.first.rgb.empty()) +
            ",\"finding\":" + Number(series.finding.frame, !series.finding.rgb.empty()) +
            ",\"last\":" + Number(series.last.frame, !series.last.rgb.empty()) + ",\"strip\":" + Array(strip) + "}";
    return json;
}
