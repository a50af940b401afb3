// zuna-check against zuna-snapshot over the same 120 frames of data/, each run
// as its own process from start-up to exit, side by side in rounds whose order
// alternates: what the checker's read-backs, queries and scans add to zuna's frames.
//   check_bench PATH_TO_zuna-check PATH_TO_zuna-snapshot DATA_DIR
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_process.h"

static const int MIN_ROUNDS = 5;
static const int MAX_ROUNDS = 15;
static const int FRAMES = 120;
static const double CHECK_GOAL = 1.25;

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: check_bench PATH_TO_zuna-check PATH_TO_zuna-snapshot DATA_DIR\n");
        return 2;
    }
    std::string picture = (std::filesystem::temp_directory_path() / "zuna_check_bench.png").string();
    std::string check = Quoted(argv[1]) + " " + Quoted(argv[3]) + " --frames " + std::to_string(FRAMES);
    std::string snapshot =
        Quoted(argv[2]) + " " + Quoted(argv[3]) + " " + std::to_string(FRAMES) + " " + Quoted(picture);

    std::vector<double> check_ms, snapshot_ms, ratios;
    printf("round  order  zuna-check ms  zuna-snapshot ms  ratio\n");
    for (int round = 0; round < MAX_ROUNDS; round++) {
        if (round >= MIN_ROUNDS && Settled(ratios, CHECK_GOAL))
            break;
        double checked = 0, snapped = 0;
        RunPairMs(round, check, snapshot, &checked, &snapped);
        if (checked < 0 || snapped < 0) {
            fprintf(stderr, "check_bench: a run failed (zuna-check %s, zuna-snapshot %s)\n",
                    checked < 0 ? "failed" : "ran", snapped < 0 ? "failed" : "ran");
            return 1;
        }
        check_ms.push_back(checked);
        snapshot_ms.push_back(snapped);
        ratios.push_back(checked / snapped);
        printf("%5d  %-5s  %13.0f  %16.0f  %5.3f\n", round + 1, PairOrder(round), checked, snapped,
               checked / snapped);
        fflush(stdout);
    }
    std::filesystem::remove(picture);
    printf("\n");
    PrintFigure("zuna-check, 120 frames of data/ from start-up to exit", check_ms);
    PrintFigure("zuna-snapshot, the same 120 frames and one PNG", snapshot_ms);
    PrintRatio("zuna-check over zuna-snapshot", ratios, CHECK_GOAL);
    return 0;
}
