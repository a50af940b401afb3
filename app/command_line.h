// What the programs beside zuna share of the command line: whole numbers,
// exit statuses and the progress line on standard error.
#pragma once

#include <string>

// Success is 0 and a failure 1, as for any command
const int FAILURE_STATUS = 1;
const int BAD_ARGUMENTS_STATUS = 2;

// text as a whole number from 1 to INT_MAX into *count; else why not, naming the
// argument by name ("N is less than 1: 0")
std::string ParseWholeNumber(const char* name, const char* text, int* count);

// "PROGRAM: problem; usage" on standard error; the status for bad arguments
int RefuseArguments(const char* program, const std::string& problem, const char* usage);

// "frame 3 of 60" on standard error, which tools/companion.sh reads for its progress
void PrintFrameProgress(int frame, int frames);
