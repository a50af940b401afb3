// zuna-check --report against the same check without it, over 120 frames of
// data/, each run as its own process from start-up to exit, side by side in rounds
// whose order alternates; then the size of a 600-frame report, and of one with
// 10,000 particles traced, and the time headless Chromium takes to open each and
// run its scripts.
//   report_bench PATH_TO_zuna-check DATA_DIR CHROMIUM
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_process.h"

static const int MIN_ROUNDS = 3;
static const int MAX_ROUNDS = 9;
static const int FRAMES = 120;
static const int LONG_FRAMES = 600;
// As many as made a page that Chromium had not laid out after 300 s, when each had its plots
static const int TRACED_PARTICLES = 10000;
static const double REPORT_GOAL = 1.10;
static const double SIZE_GOAL_MB = 3.0;
static const double OPEN_GOAL_MS = 1000.0;

// Chromium's flags as the tests give them, a profile of its own and, as root, no sandbox
static std::string Chromium(const std::string& chromium, const std::string& profile)
{
    return Quoted(chromium) +
           " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
           " --disable-component-update --disable-sync --user-data-dir=" +
           Quoted(profile) + (geteuid() == 0 ? " --no-sandbox" : "");
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: report_bench PATH_TO_zuna-check DATA_DIR CHROMIUM\n");
        return 2;
    }
    std::filesystem::path scratch = std::filesystem::temp_directory_path() / "zuna_report_bench";
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    std::string report = (scratch / "report.html").string();
    std::string check = Quoted(argv[1]) + " " + Quoted(argv[2]) + " --frames " + std::to_string(FRAMES);
    std::string reported = check + " --report " + Quoted(report);

    std::vector<double> plain_ms, report_ms, ratios;
    printf("round  order  check ms  check --report ms  ratio\n");
    for (int round = 0; round < MAX_ROUNDS; round++) {
        if (round >= MIN_ROUNDS && Settled(ratios, REPORT_GOAL))
            break;
        double plain = 0, with_report = 0;
        RunPairMs(round, check, reported, &plain, &with_report);
        if (plain < 0 || with_report < 0) {
            fprintf(stderr, "report_bench: a run failed\n");
            return 1;
        }
        plain_ms.push_back(plain);
        report_ms.push_back(with_report);
        ratios.push_back(with_report / plain);
        printf("%5d  %-5s  %8.0f  %17.0f  %5.3f\n", round + 1, PairOrder(round), plain, with_report,
               with_report / plain);
        fflush(stdout);
    }
    printf("\n");
    PrintFigure("zuna-check, 120 frames of data/ from start-up to exit", plain_ms);
    PrintFigure("zuna-check --report, the same 120 frames and the page", report_ms);
    PrintRatio("zuna-check --report over zuna-check", ratios, REPORT_GOAL);

    // One long run, and one of 10,000 particles traced: each page's size, and
    // Chromium opening it (scripts run, DOM dumped)
    std::string blank = (scratch / "blank.html").string();
    FILE* file = fopen(blank.c_str(), "w");
    fputs("<!DOCTYPE html><title>blank</title>\n", file);
    fclose(file);
    std::string traced;
    for (int particle = 0; particle < TRACED_PARTICLES; particle++) {
        if (particle > 0)
            traced += ',';
        traced += std::to_string(particle);
    }
    const struct {
        const char* what;
        std::string arguments;
    } pages[] = {{"the report of 600 frames", ""},
                 {"the report of 600 frames, 10,000 particles traced", " --trace " + traced}};
    for (const auto& page : pages) {
        std::string long_check = Quoted(argv[1]) + " " + Quoted(argv[2]) + " --frames " + std::to_string(LONG_FRAMES) +
                                 " --report " + Quoted(report) + page.arguments;
        if (RunMs(long_check) < 0) {
            fprintf(stderr, "report_bench: the %d-frame check failed (%s)\n", LONG_FRAMES, page.what);
            return 1;
        }
        double mb = std::filesystem::file_size(report) / (1024.0 * 1024.0);
        // The goal is the plain page's: the particles kept add their own series
        if (page.arguments.empty())
            printf("  %-78s %9.2f MB (goal under %.0f)\n", page.what, mb, SIZE_GOAL_MB);
        else
            printf("  %-78s %9.2f MB\n", page.what, mb);
        std::vector<double> open_ms, blank_ms;
        // Chromium's own start-up measured on a blank page beside it, and taken off
        for (int round = 0; round < 5; round++) {
            std::filesystem::remove_all(scratch / "profile");
            std::string browser = Chromium(argv[3], (scratch / "profile").string());
            blank_ms.push_back(RunMs(browser + " --dump-dom " + Quoted("file://" + blank)));
            std::filesystem::remove_all(scratch / "profile");
            open_ms.push_back(RunMs(browser + " --dump-dom " + Quoted("file://" + report)));
        }
        char opening[160];
        snprintf(opening, sizeof(opening), "headless Chromium: start, open %s, run its scripts, dump", page.what);
        PrintFigure(opening, open_ms);
        PrintFigure("headless Chromium: the same on a blank page", blank_ms);
        printf("  %-78s %9.1f ms (goal under %.0f)\n", "the report's own part: the medians' difference",
               Median(open_ms) - Median(blank_ms), OPEN_GOAL_MS);
    }
    std::filesystem::remove_all(scratch);
    return 0;
}
