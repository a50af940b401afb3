/*
 * Replays frames from a saved state to find where each stream first went non-finite. KeepState
 * puts one frame's streams into a spare GL buffer. FindMadeFrames later loads that buffer back
 * into a set, runs the updates again up to the last frame and reads all streams after each one.
 * NoteMadeFrames then moves the findings into the caller's StreamWatch. A copy must have been kept
 * first, or the search returns at once and leaves the results as they were handed in.
 */
#include "sets/made_frames.h"

#include "gl/companion_gl.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "particles/particle_states.h"

// A frame's state is in the set it wrote: frame f's in set f mod 2, the seed's in set 0
static int SetOf(int frame)
{
    return SetsOfFrame(frame).destination;
}

void KeepState(StateCopy* copy, int frame)
{
    // Without it nothing is kept, and a value is told where it was first seen
    if (glCopyBufferSubData == NULL)
        return;
    // The buffer is made on the first call only. Later calls overwrite its contents, so one
    // StateCopy holds one state, the latest.
    if (copy->buffer == 0) {
        glGenBuffers(1, &copy->buffer);
        glBindBuffer(GL_COPY_WRITE_BUFFER, copy->buffer);
        glBufferData(GL_COPY_WRITE_BUFFER, SET_STATE_BYTES, NULL, GL_STREAM_COPY);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
    CopyStateOut(SetOf(frame), copy->buffer);
    // Set together with the contents: the replay counts its updates from this number, so a
    // mismatch would run the wrong frames on the state.
    copy->frame = frame;
}

void DeleteStateCopy(StateCopy* copy)
{
    if (copy->buffer != 0)
        glDeleteBuffers(1, &copy->buffer);
    *copy = StateCopy();
}

// Every stream of the state in `set` read whole, at `frame`
static void ReadWhole(int set, int frame, std::vector<uint32_t>* words, StreamRead reads[STREAM_COUNT])
{
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        ReadStream(set, stream, words);
        StartStreamRead(&reads[stream], frame);
        ReadParticles(&reads[stream], stream, words->data(), 0, PARTICLE_COUNT, frame, false, nullptr);
    }
}

void FindMadeFrames(const StateCopy& copy, int last, const bool wanted[STREAM_COUNT],
                    const std::function<void(int frame)>& run_update, MadeFrame made[STREAM_COUNT])
{
    if (copy.buffer == 0)
        return;
    int copy_set = SetOf(copy.frame);
    // This overwrites whatever the set held. The sets get their later state back only because the
    // loop below runs the updates all the way to `last`, even when every wanted stream has been
    // found.
    CopyStateIn(copy.buffer, copy_set);
    std::vector<uint32_t> words;
    StreamRead reads[STREAM_COUNT];
    for (int frame = copy.frame; frame <= last; frame++) {
        int set = copy_set;
        // The copy's own frame is read without an update. With a copy of frame 120 and `last` 123,
        // the loop reads 120 as loaded, then runs and reads 121, 122 and 123.
        if (frame > copy.frame) {
            run_update(frame);
            set = SetOf(frame);
        }
        ReadWhole(set, frame, &words, reads);
        for (int stream = 0; stream < STREAM_COUNT; stream++) {
            if (!wanted[stream])
                continue;
            // Written on every pass and before the skip below, so after the loop it holds the
            // count at `last`, not the count at the frame found.
            made[stream].particles_at_last = reads[stream].bad;
            if (reads[stream].bad == 0 || made[stream].frame != 0)
                continue;
            made[stream].frame = frame;
            made[stream].carried = frame == copy.frame;
            made[stream].particles = reads[stream].bad;
            made[stream].first_particle = reads[stream].first_bad;
            made[stream].first_component = reads[stream].first_bad_component;
            // Until the next update the frame's source set still holds the state it read
            if (frame > copy.frame) {
                ReadParticle(SetsOfFrame(frame).source, made[stream].first_particle, made[stream].particle_before);
                ReadParticle(set, made[stream].first_particle, made[stream].particle_after);
                made[stream].particle_read = true;
            }
            // All streams are kept, wanted or not, so a finding in one stream can be set beside
            // the state of the others at the same frame.
            for (int each = 0; each < STREAM_COUNT; each++)
                made[stream].figures[each] = FinishedFigures(reads[each]);
        }
    }
}

int FrameBeforeMade(const MadeFrame& made)
{
    // A value made in frame 121 gives 120. One already in the copy of frame 120 gives 120 too, as
    // no earlier state was kept to go back to.
    return made.carried ? made.frame : made.frame - 1;
}

void NoteMadeFrames(const MadeFrame made[STREAM_COUNT], const bool wanted[STREAM_COUNT], int last,
                    StreamWatch* watch)
{
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        // Once a stream has been sought it stays marked so, even if a later call doesn't want it.
        // A stream sought but not found keeps the watch's earlier figures.
        watch->made_sought[stream] = watch->made_sought[stream] || wanted[stream];
        if (!wanted[stream] || made[stream].frame == 0)
            continue;
        watch->first_bad_frame[stream] = made[stream].frame;
        watch->made_found[stream] = true;
        watch->bad_carried[stream] = made[stream].carried;
        watch->bad_then[stream] = made[stream].particles;
        watch->first_bad_particle[stream] = made[stream].first_particle;
        watch->first_bad_component[stream] = made[stream].first_component;
        watch->frame_before_bad[stream] = FrameBeforeMade(made[stream]);
        watch->bad_now[stream] = made[stream].particles_at_last;
        watch->bad_now_frame[stream] = last;
    }
}
