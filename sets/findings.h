// Findings on a shader set, each printed in the form compilers use:
// FILE:LINE:COL: SEVERITY: text.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

const int NO_LINE = 0;

struct Finding {
    std::string file;
    int line = NO_LINE;
    // Zero where the driver gives no column
    int column = NO_LINE;
    // "error" or "warning"
    std::string severity;
    std::string text;
};

// A run's findings, in the order they were found
typedef std::vector<Finding> Findings;

void AddFinding(Findings* findings, const std::string& file, int line, int column, const char* severity,
                const std::string& text);
int ErrorCount(const Findings& findings);
int WarningCount(const Findings& findings);

// 1234567 as "1,234,567"
std::string Grouped(long long count);
// "1 particle", "1,048,576 particles"
std::string CountOf(long long count, const char* one, const char* many);
// "12.3 ms": value with `places` decimals, and the unit after it
std::string Decimal(double value, int places, const char* unit = "");
// A float by its bits, alike on every build: nine digits give it back, a NaN is
// "nan" or "-nan" by its sign bit, an infinity "inf" or "-inf"
std::string FloatText(uint32_t bits);
// One finding as a line, without its line break
std::string FindingLine(const Finding& finding);

// text with every byte that is not UTF-8 replaced by U+FFFD, for a JSON parser
std::string ValidUtf8(const std::string& text);
// text for a terminal: control characters (a log's escape sequences, a tab) and
// bytes that are not UTF-8 written as \xNN, \t, ...; the rest as it is
std::string ShownOnTerminal(const std::string& text);
// One finding as a line for a terminal, as every companion prints it: a driver's
// bytes shown, never sent as they are
std::string ShownFindingLine(const Finding& finding);
