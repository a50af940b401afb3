#include "sets/driver_logs.h"

#include <string.h>

#include <regex>
#include <vector>

#include "sets/glsl_text.h"
#include "sets/log_places.h"

static std::vector<std::string> LogLines(const std::string& log)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// A line or column number as the driver wrote it; one too large to be real is none
static int Number(const std::string& digits)
{
    return digits.size() > 9 ? NO_LINE : std::stoi(digits);
}

// "error", "warning", or the fallback when the word names neither
static const char* Severity(const std::string& word, const char* fallback)
{
    std::string lower;
    for (char c : word)
        lower += (char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "error")
        return "error";
    if (lower == "warning")
        return "warning";
    return fallback;
}

int FileColumn(const char* text, int line, int preprocessed_column)
{
    std::string source = SourceLine(text, line);
    int column = 0;
    size_t at = 0;
    while (at < source.size()) {
        size_t blank_end = at;
        for (;;) {
            if (blank_end < source.size() && (source[blank_end] == ' ' || source[blank_end] == '\t')) {
                blank_end++;
            } else if (source.compare(blank_end, 2, "/*") == 0) {
                size_t close = source.find("*/", blank_end + 2);
                blank_end = close == std::string::npos ? source.size() : close + 2;
            } else if (source.compare(blank_end, 2, "//") == 0) {
                blank_end = source.size();
            } else {
                break;
            }
        }
        column++;
        if (column == preprocessed_column)
            return (int)at + 1;
        at = blank_end > at ? blank_end : at + 1;
    }
    // Just past the line's last column, as on a line of blanks: the file's line end
    if (!source.empty() && column + 1 == preprocessed_column)
        return (int)source.size() + 1;
    // Further past the end, or a line we cannot see: the driver's own figure
    return preprocessed_column;
}

// Whether a line of the text, a byte-order mark and blanks before it left out, is a #version directive
static bool HasVersionLine(const char* text)
{
    static const std::regex VERSION(R"(^(?:\xEF\xBB\xBF)?[ \t]*#[ \t]*version\b.*)");
    for (const std::string& line : LogLines(text))
        if (std::regex_match(line, VERSION))
            return true;
    return false;
}

// Where the driver's line and column are in the file: the line #line numbered so, or
// for a message given no line (Mesa's 0:0(0)) the place of what it quotes
static TextPlace MessagePlace(const char* text, int line, int column, const std::string& message)
{
    TextPlace place;
    if (line != NO_LINE || column != NO_LINE)
        place.line = FileLine(text, line, message);
    if (place.line == NO_LINE)
        return QuotedPlace(text, message);
    place.column = column == NO_LINE ? NO_LINE : FileColumn(text, place.line, column);
    return place;
}

void TranslateCompileLog(Findings* findings, const std::string& file, const char* text, const std::string& log,
                         bool compiled)
{
    const char* fallback = compiled ? "warning" : "error";
    // Without the line GLSL reads the file as version 1.10, and every in, out and
    // layout after it is a syntax error of its own
    if (!compiled && text != NULL && !HasVersionLine(text)) {
        AddFinding(findings, file, 1, NO_LINE, "error",
                   "no #version line: GLSL reads the file as version 1.10, which knows no in, out or layout; "
                   "start it with #version 330, as zuna's sets do");
        return;
    }
    // Mesa: "0:12(5): error: text", also "preprocessor error:"; a message's further
    // lines (a call's candidates) indented, at its place
    static const std::regex MESA(R"(^\s*\d+:(\d+)\((\d+)\):\s*(?:(\w+) )?(error|warning)\s*: ?(\s*)(.*)$)",
                                 std::regex::icase);
    // "ERROR: 0:12: text" and "WARNING: 0:12: text"
    static const std::regex PREFIXED(R"(^\s*(error|warning)\s*:\s*\d+:(\d+)\s*:\s*(.*)$)", std::regex::icase);
    // "0(12) : error C1008: text"
    static const std::regex CODED(R"(^\s*\d+\((\d+)\)\s*:\s*(error|warning)\s+(\w+)\s*:\s*(.*)$)", std::regex::icase);
    // The Mesa message that further lines join, and the place it was given
    bool joins = false;
    std::string joined_place;
    for (const std::string& line : LogLines(log)) {
        std::smatch match;
        bool mesa = std::regex_match(line, match, MESA);
        std::string mesa_place = mesa ? match[1].str() + "(" + match[2].str() + ")" : "";
        if (mesa && joins && match[5].length() > 0 && mesa_place == joined_place) {
            std::string& text_so_far = findings->back().text;
            text_so_far += (!text_so_far.empty() && text_so_far.back() == ':' ? " " : "; ") + match[6].str();
            continue;
        }
        joins = mesa;
        joined_place = mesa_place;
        if (mesa) {
            std::string message = match[6].str();
            if (match[3].matched)
                message = match[3].str() + ": " + message;
            TextPlace place = MessagePlace(text, Number(match[1].str()), Number(match[2].str()), message);
            AddFinding(findings, file, place.line, place.column, Severity(match[4].str(), fallback), message);
        } else if (std::regex_match(line, match, PREFIXED)) {
            TextPlace place = MessagePlace(text, Number(match[2].str()), NO_LINE, match[3].str());
            AddFinding(findings, file, place.line, place.column, Severity(match[1].str(), fallback), match[3].str());
        } else if (std::regex_match(line, match, CODED)) {
            std::string message = match[3].str() + ": " + match[4].str();
            TextPlace place = MessagePlace(text, Number(match[1].str()), NO_LINE, match[4].str());
            AddFinding(findings, file, place.line, place.column, Severity(match[2].str(), fallback), message);
        } else {
            AddFinding(findings, file, NO_LINE, NO_LINE, fallback, line);
        }
    }
}

// Where the name the message gives (`name', 'name', "name", the word after varying,
// block, input, output or uniform, or a built-in's gl_ name, as a redeclared block's)
// is declared, searching first the file of the stage the message names first;
// line NO_LINE when nowhere
static TextPlace DeclarationNamed(const std::string& message, const std::vector<LinkedFile>& files, std::string* path)
{
    static const std::regex QUOTED(R"([`'"]([A-Za-z_][A-Za-z0-9_]*)['"])");
    static const std::regex AFTER_WORD(R"(\b(?:varying|block|input|output|uniform|variable)s? (?=([A-Za-z_][A-Za-z0-9_]*)))");
    static const std::regex BUILT_IN(R"(\b(gl_[A-Za-z0-9_]+))");
    std::vector<std::string> names;
    for (const std::regex* form : {&QUOTED, &AFTER_WORD, &BUILT_IN})
        for (std::sregex_iterator it(message.begin(), message.end(), *form), end; it != end; ++it)
            names.push_back((*it)[1].str());
    std::vector<const LinkedFile*> order;
    size_t first_at = std::string::npos;
    for (const LinkedFile& file : files) {
        size_t at = FindWord(message, file.stage);
        if (at < first_at) {
            first_at = at;
            order.insert(order.begin(), &file);
        } else {
            order.push_back(&file);
        }
    }
    // GLSL before 1.30 declares a stage's inputs and outputs with attribute and varying
    static const char* const QUALIFIERS[] = {"in", "out", "uniform", "varying", "attribute"};
    for (const std::string& name : names) {
        // Of GL's own names a text declares only a built-in block it redeclares: a
        // member of one, as gl_in's gl_ClipDistance, is not what the message means
        bool built_in_block = name == "gl_PerVertex" || name == "gl_PerFragment";
        if (IsGlslWord(name) || (name.compare(0, 3, "gl_") == 0 && !built_in_block))
            continue;
        for (const LinkedFile* file : order) {
            for (const char* qualifier : QUALIFIERS) {
                TextPlace declaration = FindVariableDeclaration(file->text, qualifier, name);
                if (declaration.line != NO_LINE) {
                    *path = file->path;
                    return declaration;
                }
            }
        }
    }
    return TextPlace();
}

void TranslateLinkLog(Findings* findings, const std::string& location, const std::string& what, const std::string& log,
                      bool linked, const std::vector<LinkedFile>& files)
{
    const char* fallback = linked ? "warning" : "error";
    static const std::regex SEVERED(R"(^\s*(error|warning)\s*:\s*(.*)$)", std::regex::icase);
    // Mesa runs one message into the next without a line break
    static const std::regex RUN_ON(R"(([^\s:])((?:error|warning): ))");
    // Mesa breaks a message before its closing full stop, and repeats it for each stage
    static const std::regex TAIL(R"(^[^A-Za-z0-9]+$)");
    std::vector<std::pair<const char*, std::string>> messages;
    for (const std::string& line : LogLines(std::regex_replace(log, RUN_ON, "$1\n$2"))) {
        std::smatch match;
        if (std::regex_match(line, TAIL) && !messages.empty())
            messages.back().second += line;
        else if (std::regex_match(line, match, SEVERED))
            messages.push_back({Severity(match[1].str(), fallback), match[2].str()});
        else
            messages.push_back({fallback, line});
    }
    for (size_t i = 0; i < messages.size(); i++) {
        bool repeated = false;
        for (size_t j = 0; j < i; j++)
            repeated = repeated || messages[j] == messages[i];
        if (repeated)
            continue;
        std::string path;
        TextPlace declaration = DeclarationNamed(messages[i].second, files, &path);
        if (declaration.line != NO_LINE)
            AddFinding(findings, path, declaration.line, declaration.column, messages[i].first,
                       what + ": " + messages[i].second);
        else
            AddFinding(findings, location, NO_LINE, NO_LINE, messages[i].first, what + ": " + messages[i].second);
    }
}
