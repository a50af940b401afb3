// What the programs beside zuna share of the command line: whole numbers,
// exit statuses and the progress line on standard error.
#pragma once

#include <string>
#include <vector>

// Success is 0 and a failure 1, as for any command
const int FAILURE_STATUS = 1;
const int BAD_ARGUMENTS_STATUS = 2;

// The one form a number is given in: decimal digits, with a point and digits after
// it where a fraction may be (decimals above 0); no sign, space, hexadecimal or
// exponent. "" when text is such a number of at most `decimals` places past the
// point (places of 0 beyond are taken), else why not ("has a space", "is finer than 0.1", ...)
std::string WhyNotPlainNumber(const std::string& text, int decimals);

// The largest whole number an option takes, an int's
const int MOST_WHOLE_NUMBER = 2147483647;

// text as a whole number from least to most into *value; else why not, naming the
// argument and its range ("N must be a whole number from 1 to 2147483647: '0' is less than 1")
std::string ParseWholeNumber(const char* name, const char* text, int least, int most, int* value);

// An option met again among those *given so far (which it joins): why it is refused; else ""
std::string OptionGivenTwice(const std::string& option, std::vector<std::string>* given);

// "PROGRAM: problem; usage" on standard error; the status for bad arguments
int RefuseArguments(const char* program, const std::string& problem, const char* usage);

// The largest limit the environment may give: over eleven days in seconds, a
// tebibyte in MiB; a figure past it is a typing slip, not a limit
const double MOST_ENVIRONMENT_LIMIT = 1000000;

// The limit in the environment variable name into *value, which is left as it is
// when the variable is unset: a plain number in unit ("seconds", in tenths, the
// finest step the watches look at; "MiB", whole) from that step to
// MOST_ENVIRONMENT_LIMIT. Else one line on standard error naming the variable, its
// value, why and the range, and false: the program then exits with BAD_ARGUMENTS_STATUS.
bool TakeEnvironmentLimit(const char* program, const char* name, const char* unit, double* value);

// A limit as given ("0.5", "10", "1000000"), and a figure measured against it in
// as many places, so that "after 0 s" is never said of a limit of 0.5
std::string LimitFigure(double limit);
std::string FigureLike(double value, double limit);

// "frame 3 of 60" on standard error, which tools/companion.sh reads for its progress
void PrintFrameProgress(int frame, int frames);
