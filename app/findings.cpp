/*
 * Collects findings in a list the caller owns, counts them by severity and formats them for
 * printing. Severity is matched as exact text, so another spelling would count as neither error
 * nor warning.
 */
#include "app/findings.h"

void AddFinding(Findings* findings, const std::string& file, int line, int column, const char* severity,
                const std::string& text)
{
    Finding finding;
    finding.file = file;
    finding.line = line;
    // A column without a line is dropped, which FindingLine relies on when it nests the two.
    finding.column = line == NO_LINE ? NO_LINE : column;
    finding.severity = severity;
    finding.text = text;
    findings->push_back(finding);
}

static int CountOf(const Findings& findings, const char* severity)
{
    int count = 0;
    for (const Finding& finding : findings)
        count += finding.severity == severity;
    return count;
}

int ErrorCount(const Findings& findings)
{
    return CountOf(findings, "error");
}

int WarningCount(const Findings& findings)
{
    return CountOf(findings, "warning");
}

std::string FindingLine(const Finding& finding)
{
    std::string line = finding.file;
    if (finding.line != NO_LINE) {
        line += ':';
        line += std::to_string(finding.line);
        if (finding.column != NO_LINE) {
            line += ':';
            line += std::to_string(finding.column);
        }
    }
    return line + ": " + finding.severity + ": " + finding.text;
}

std::string Grouped(long long count)
{
    std::string digits = std::to_string(count);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); i++) {
        // A comma goes in where the characters left are a multiple of three: 1234567 gets one at i
        // = 1 and i = 4. The '-' test keeps -123456 from becoming -,123,456.
        if (i > 0 && digits[i - 1] != '-' && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}
