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

// The largest limit the environment may give: over eleven days in seconds, a
// tebibyte in MiB; a figure past it is a typing slip, not a limit
const double MOST_ENVIRONMENT_LIMIT = 1000000;

// The limit in the environment variable name into *value, which is left as it is
// when the variable is unset: a number above 0 and at most MOST_ENVIRONMENT_LIMIT,
// in unit ("seconds", "MiB"). Else one line on standard error naming the variable
// and its value, and false: the program then exits with BAD_ARGUMENTS_STATUS.
bool TakeEnvironmentLimit(const char* program, const char* name, const char* unit, double* value);

// "frame 3 of 60" on standard error, which tools/companion.sh reads for its progress
void PrintFrameProgress(int frame, int frames);
