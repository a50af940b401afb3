/*
 * Builds findings, counts them by severity and renders each as one line of text, with helpers that
 * write numbers and clean up bytes. FindingLine joins the fields as they are; ShownFindingLine
 * passes that result through ShownOnTerminal. ValidUtf8 and ShownOnTerminal walk their text the
 * same way, asking Utf8Length at each position whether to copy a whole sequence or to replace what
 * stands there.
 */
#include "sets/findings.h"

#include <stdio.h>
#include <string.h>

void AddFinding(Findings* findings, const std::string& file, int line, int column, const char* severity,
                const std::string& text)
{
    Finding finding;
    finding.file = file;
    finding.line = line;
    // A column means nothing without its line, so it is dropped when there is none.
    finding.column = line == NO_LINE ? NO_LINE : column;
    finding.severity = severity;
    finding.text = text;
    findings->push_back(finding);
}

// Matches the severity's exact text, so a finding with another severity enters neither count.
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
        // A comma goes before a digit when a multiple of three digits remain, but not right after
        // the minus sign: -123456 gives "-123,456", not "-,123,456".
        if (i > 0 && digits[i - 1] != '-' && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string CountOf(long long count, const char* one, const char* many)
{
    return Grouped(count) + " " + (count == 1 ? one : many);
}

std::string Decimal(double value, int places, const char* unit)
{
    char text[64];
    snprintf(text, sizeof(text), "%.*f%s", places, value, unit);
    return text;
}

std::string FloatText(uint32_t bits)
{
    const char* sign = (bits & 0x80000000u) != 0 ? "-" : "";
    // The C libraries differ on NaN ("-nan", "nan", "-nan(ind)"), so neither prints it
    if ((bits & 0x7F800000u) == 0x7F800000u)
        return std::string(sign) + ((bits & 0x007FFFFFu) != 0 ? "nan" : "inf");
    // Finite from here on, and printf writes the sign itself: 0x3DCCCCCD gives "0.100000001".
    float value;
    memcpy(&value, &bits, sizeof(value));
    char text[32];
    snprintf(text, sizeof(text), "%.9g", value);
    return text;
}

// The length of the UTF-8 sequence at text[at], 0 when the bytes there are not one
static size_t Utf8Length(const std::string& text, size_t at)
{
    unsigned char lead = (unsigned char)text[at];
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    // The mask keeps the lead byte's payload bits, five, four or three for lengths 2 to 4: C3 A9
    // gives 3, then 3 << 6 | 0x29 = 0xE9.
    unsigned code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; i++) {
        unsigned char next = (unsigned char)text[at + i];
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and past U+10FFFF are not UTF-8
    static const unsigned LEAST[] = {0, 0, 0x80, 0x800, 0x10000};
    // LEAST is indexed by length: C0 AF decodes to 0x2F, below the 0x80 that two bytes must reach,
    // so it is refused.
    if (code < LEAST[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

std::string ValidUtf8(const std::string& text)
{
    std::string valid;
    for (size_t at = 0; at < text.size();) {
        size_t length = Utf8Length(text, at);
        if (length == 0) {
            valid += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a valid character after a broken sequence survives: E2
            // 82 41 becomes two U+FFFD and "A".
            at++;
        } else {
            valid.append(text, at, length);
            at += length;
        }
    }
    return valid;
}

std::string ShownOnTerminal(const std::string& text)
{
    std::string shown;
    for (size_t at = 0; at < text.size();) {
        size_t length = Utf8Length(text, at);
        unsigned char c = (unsigned char)text[at];
        // U+0080 to U+009F are the 8-bit controls, CSI among them
        bool c1_control = length == 2 && c == 0xC2 && (unsigned char)text[at + 1] < 0xA0;
        if (length == 0 || c < 0x20 || c == 0x7F || c1_control) {
            char escaped[8];
            if (c == '\t')
                snprintf(escaped, sizeof(escaped), "\\t");
            else if (c1_control)
                snprintf(escaped, sizeof(escaped), "\\u%04X", (unsigned char)text[at + 1]);
            else
                snprintf(escaped, sizeof(escaped), "\\x%02X", c);
            shown += escaped;
            // A C1 control is two bytes written as one escape, so both are passed. A line break
            // becomes \x0A, which keeps the result on one line.
            at += c1_control ? 2 : 1;
        } else {
            shown.append(text, at, length);
            at += length;
        }
    }
    return shown;
}

std::string ShownFindingLine(const Finding& finding)
{
    // Escaping the joined line covers the file name as well as the message.
    return ShownOnTerminal(FindingLine(finding));
}
