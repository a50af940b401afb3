// The guard's state, a part of its run: its limits and files, the report's
// claim, an end handed to its thread, and the progress lines' figures. Apart from
// the guard's functions so that the run can hold it whole.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// The time left is estimated from the last frames', not the first's (which builds)
const int FRAMES_ESTIMATED_FROM = 10;

// The progress lines' figures, written by the frames and read by the guard's thread
struct CheckProgress {
    std::mutex mutex;
    // Seconds on GlClockSeconds' clock
    double last_line = 0;
    double frame_ended[FRAMES_ESTIMATED_FROM + 1] = {};
    int frames_done = 0;
    int frames_total = 0;
};

// The guard's part of its run
struct CheckGuard {
    bool json = false;
    // --report's file, empty without one
    std::string report_path;
    // The set's folder and frames as asked, for a report that cannot read the summary
    std::string dir;
    int frames_asked = 0;
    // The files of each program as the lines name them ("data/tfvs.fx")
    std::string update_files;
    std::string draw_files;
    // The limit of every pass, and of the build and the first frame
    double pass_limit = 0;
    double first_limit = 0;
    // Whether ZUNA_TIME_LIMIT set the limits, or a test the pass's
    bool limit_given = false;
    bool limit_from_test = false;
    // The limit the watchdog runs with now
    double watchdog_limit = 0;
    std::atomic_flag report_claimed = ATOMIC_FLAG_INIT;
    // Ctrl+C or SIGTERM while a report was under way, which is finished whole first
    std::atomic<const char*> signal_in_report{nullptr};
    // An end the supervision saw on the thread that failed, for the guard's own
    // thread to report: the line, written before the flag is raised
    char end_said[512] = {};
    std::atomic<bool> end_handed{false};
    CheckProgress progress;
    std::condition_variable progress_stop;
    bool progress_stopping = false;
    std::thread progress_thread;
};
