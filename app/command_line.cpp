#include "app/command_line.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <charconv>

std::string ParseWholeNumber(const char* name, const char* text, int* count)
{
    const char* end = text + strlen(text);
    long long value = 0;
    std::from_chars_result result = std::from_chars(text, end, value);
    if (result.ptr == text || result.ptr != end)
        return std::string(name) + " is not a whole number: '" + text + "'";
    bool beyond_long_long = result.ec == std::errc::result_out_of_range;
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

void PrintFrameProgress(int frame, int frames)
{
    fprintf(stderr, "frame %d of %d\n", frame, frames);
}
