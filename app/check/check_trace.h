// Particles followed by the checker: every frame's three streams of the
// particles asked for, as CSV.
#pragma once

#include <stdio.h>

#include <string>
#include <vector>

struct CheckTrace {
    std::vector<int> particles;
    std::string csv_path;
    FILE* csv = NULL;
    // A write or a flush failed (a full disk): the file holds fewer rows than the frames run
    bool cut_short = false;
};

// "5,17" into *particles, each once; else why not
std::string ParseParticleList(const char* text, std::vector<int>* particles);
// The file opened and its header written; else why not
std::string OpenTraceCsv(CheckTrace* trace);
// A row a particle and stream for the state in `set` at frame (0 the seed)
void WriteTraceRows(CheckTrace* trace, int frame, int set);
// "" when every row was written and the file closed whole, else the line that says not
std::string CloseTraceCsv(CheckTrace* trace);
