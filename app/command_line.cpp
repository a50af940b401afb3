/*
 * Turns arguments and environment values into checked numbers, and reports on standard error,
 * leaving standard output to the program's results. The caller's value is written only once the
 * whole text has passed.
 */
#include "app/command_line.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <stdlib.h>

#include <charconv>

#include "sets/findings.h"

std::string ParseWholeNumber(const char* name, const char* text, int* count)
{
    const char* end = text + strlen(text);
    long long value = 0;
    std::from_chars_result result = std::from_chars(text, end, value);
    // On overflow from_chars still moves ptr past the digits but leaves value at 0, so
    // 99999999999999999999 passes here and is caught by ec below.
    if (result.ptr == text || result.ptr != end)
        return std::string(name) + " is not a whole number: '" + text + "'";
    bool beyond_long_long = result.ec == std::errc::result_out_of_range;
    // The sign comes from the text, since value says nothing after an overflow:
    // -99999999999999999999 is less than 1, not too large.
    if (text[0] == '-' || (!beyond_long_long && value < 1))
        return std::string(name) + " is less than 1: " + text;
    if (beyond_long_long || value > INT_MAX)
        return std::string(name) + " is too large for an int: " + text;
    *count = (int)value;
    return "";
}

int RefuseArguments(const char* program, const std::string& problem, const char* usage)
{
    fprintf(stderr, "%s: %s; %s\n", program, problem.c_str(), usage);
    return BAD_ARGUMENTS_STATUS;
}

bool TakeEnvironmentLimit(const char* program, const char* name, const char* unit, double* value)
{
    const char* text = getenv(name);
    if (text == NULL)
        return true;
    // strtod stops at the first character it cannot use, so end exposes trailing text such as the
    // s in "5s".
    char* end = NULL;
    double given = strtod(text, &end);
    // Not NaN, which no comparison holds
    bool number = *text != 0 && end != text && *end == 0 && given > 0 && given <= MOST_ENVIRONMENT_LIMIT;
    if (number) {
        *value = given;
        return true;
    }
    fprintf(stderr, "%s: %s='%s' is no limit: give a number of %s above 0 and at most %.0f\n", program, name,
            ShownOnTerminal(text).c_str(), unit, MOST_ENVIRONMENT_LIMIT);
    return false;
}

void PrintFrameProgress(int frame, int frames)
{
    fprintf(stderr, "frame %d of %d\n", frame, frames);
}
