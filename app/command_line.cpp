/*
 * Checks numbers given as text, on the command line or in environment variables, and words the
 * refusals. One strict test of the spelling serves both the whole-number arguments and the limits,
 * and only text that passes it is converted and held against its range. Reasons travel as strings:
 * an empty one means accepted, any other is the end of a sentence the caller begins. The remaining
 * functions catch repeated options and print usage errors, limits and progress.
 */
#include "app/command_line.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>

#include "sets/findings.h"

// The tests run from the most telling reason to the most general, so "0x1F" is called hexadecimal
// before its x can fail the digit test. Leading zeros pass.
std::string WhyNotPlainNumber(const std::string& text, int decimals)
{
    if (text.empty())
        return "is empty";
    for (char c : text)
        if (isspace((unsigned char)c))
            return "has a space";
    if (text[0] == '+' || text[0] == '-')
        return "has a sign";
    if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return "is hexadecimal";
    size_t point = text.find('.');
    if (point != std::string::npos && decimals == 0)
        return "has a point";
    if (point != std::string::npos && (point == 0 || point + 1 == text.size()))
        return "needs a digit on each side of its point";
    size_t whole_end = point == std::string::npos ? text.size() : point;
    bool digits = true;
    // A second point fails here, since only the first one's place is exempt.
    for (size_t i = 0; i < text.size() && digits; i++)
        digits = i == point || isdigit((unsigned char)text[i]);
    if (!digits) {
        bool exponent = text.find_first_of("eE") != std::string::npos && isdigit((unsigned char)text[0]);
        return exponent ? "has an exponent" : "is not written in digits";
    }
    // Zeros past the allowed places lose nothing and pass: with decimals 1, "2.50" is accepted and
    // "2.55" is finer than 0.1. A point with decimals 0 has already returned, so decimals - 1 is
    // not negative here.
    for (size_t i = whole_end + 1 + decimals; point != std::string::npos && i < text.size(); i++)
        if (text[i] != '0')
            return "is finer than 0." + std::string(decimals - 1, '0') + "1";
    return "";
}

// *value is written only on success, so a default set by the caller survives a refusal. With least
// 0, "-5" is less than 0, while "-0" has a sign.
std::string ParseWholeNumber(const char* name, const char* text, int least, int most, int* value)
{
    std::string given = text;
    std::string range = std::string(name) + " must be a whole number from " + std::to_string(least) + " to " +
                        std::to_string(most) + ": '" + ShownOnTerminal(given) + "' ";
    // A minus before plain digits is a number below the range, as a reader means it
    bool negative = least >= 0 && given.size() > 1 && given[0] == '-' &&
                    WhyNotPlainNumber(given.substr(1), 0).empty() &&
                    given.find_first_not_of("0", 1) != std::string::npos;
    if (negative)
        return range + "is less than " + std::to_string(least);
    std::string why = WhyNotPlainNumber(given, 0);
    if (!why.empty())
        return range + why;
    long long number = 0;
    std::from_chars_result result = std::from_chars(given.data(), given.data() + given.size(), number);
    // The error code is tested too, because from_chars leaves number at 0 when the digits overflow
    // a long long.
    if (result.ec == std::errc::result_out_of_range || number > most)
        return range + "is more than " + std::to_string(most);
    if (number < least)
        return range + "is less than " + std::to_string(least);
    *value = (int)number;
    return "";
}

std::string OptionGivenTwice(const std::string& option, std::vector<std::string>* given)
{
    for (const std::string& before : *given)
        if (before == option)
            return option + " is given twice; give it once";
    given->push_back(option);
    return "";
}

int RefuseArguments(const char* program, const std::string& problem, const char* usage)
{
    fprintf(stderr, "%s: %s; %s\n", program, problem.c_str(), usage);
    return BAD_ARGUMENTS_STATUS;
}

// The places past the point a limit in unit may have: seconds in tenths, as the
// watches look every 0.1 s; MiB whole
static int UnitDecimals(const char* unit)
{
    return strcmp(unit, "seconds") == 0 ? 1 : 0;
}

// An unset variable is no failure: it returns true and leaves *value as the caller set it.
bool TakeEnvironmentLimit(const char* program, const char* name, const char* unit, double* value)
{
    const char* text = getenv(name);
    if (text == NULL)
        return true;
    int decimals = UnitDecimals(unit);
    double least = decimals == 0 ? 1 : 0.1;
    std::string why = WhyNotPlainNumber(text, decimals);
    double given = 0;
    if (why.empty()) {
        // Digits only by now: each place read, so no locale's point and no rounding of a long text
        std::string digits = text;
        size_t point = digits.find('.');
        // Stopping once past the limit keeps a very long run of digits from growing given without
        // bound.
        for (size_t i = 0; i < digits.size() && given <= MOST_ENVIRONMENT_LIMIT; i++) {
            if (i == point)
                break;
            given = given * 10 + (digits[i] - '0');
        }
        // One place is enough, as finer digits were refused unless zero: "2.5" gives 2 + 5 / 10.0.
        if (point != std::string::npos && decimals > 0 && point + 1 < digits.size())
            given += (digits[point + 1] - '0') / 10.0;
        if (given > MOST_ENVIRONMENT_LIMIT)
            why = "is more than " + LimitFigure(MOST_ENVIRONMENT_LIMIT);
        else if (given < least)
            why = "is less than " + LimitFigure(least);
    }
    if (why.empty()) {
        *value = given;
        return true;
    }
    fprintf(stderr, "%s: %s='%s' is no limit: it %s; give %s from %s to %s%s\n", program, name,
            ShownOnTerminal(text).c_str(), why.c_str(), unit, LimitFigure(least).c_str(),
            LimitFigure(MOST_ENVIRONMENT_LIMIT).c_str(), decimals == 0 ? ", whole" : ", in tenths at the finest");
    return false;
}

std::string LimitFigure(double limit)
{
    return FigureLike(limit, limit);
}

// The limit alone decides the places, so both figures read alike: 12.34 prints as "12" beside 30
// and as "12.3" beside 2.5.
std::string FigureLike(double value, double limit)
{
    char text[64];
    snprintf(text, sizeof(text), limit == (double)(long long)limit ? "%.0f" : "%.1f", value);
    return text;
}

void PrintFrameProgress(int frame, int frames)
{
    fprintf(stderr, "frame %d of %d\n", frame, frames);
}
