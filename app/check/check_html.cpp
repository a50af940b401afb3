/*
 * Builds the report page as one string and puts it on disk in two steps. PageHtml joins the
 * verdict, findings, pictures and plots, each made by a helper that returns a piece of HTML, then
 * adds the run's JSON and the scripts inline. Text from the run goes through Html before it enters
 * the markup, and the JSON goes through ScriptSafe instead. WriteHtmlReport writes the page to a
 * part file beside the target and renames it, so a failed write leaves an earlier report as it
 * was. WhyReportCannotBeWritten tries that same part file beforehand.
 */
#include "app/check/check_html.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <filesystem>

#include <stb_image_write.h>

#include "app/check/check_report.h"
#include "app/check/check_report_assets.h"
#include "app/output_file.h"
#include "sets/glsl_text.h"
#include "sets/utf8_path.h"

// Lines of the file shown on either side of a finding's
static const int EXCERPT_LINES = 3;
// Points of one pixel stay points at this quality, with the chroma whole, and a
// picture stays under 1.5 MB; PNG makes 2 MB of one
static const int JPEG_QUALITY = 95;

// Beside the target and not in a temporary folder, so that the final rename stays within one
// folder.
static std::string PartPath(const std::string& path)
{
    return path + ".part";
}

std::string WhyReportCannotBeWritten(const std::string& path, std::string* target)
{
    // Asked before anything is opened, as the trial below would otherwise be made beside a
    // device's name.
    if (!DeviceNamed(path).empty())
        return "it is a device, not a file";
    std::string why = WhyOutputRefused(path, target);
    if (!why.empty())
        return why;
    // The part file is where the page is written first, so it is the one tried; one
    // left by a run ended early is written over, but never anything else of that name
    std::string part = PartPath(*target);
    std::error_code error;
    // symlink_status does not follow a link, so a link of the part file's name counts as no
    // regular file and is refused, not written through to what it points at.
    std::filesystem::file_status part_status = std::filesystem::symlink_status(Utf8Path(part), error);
    if (std::filesystem::exists(part_status) && !std::filesystem::is_regular_file(part_status))
        return part + " is there, and is no file of a page";
    // Opening for writing is itself the test of the right to create a file here. It also empties a
    // part file left by an earlier run.
    FILE* file = fopen(part.c_str(), "wb");
    if (file == NULL)
        return strerror(errno);
    // Closed before it is removed, since Windows does not delete a file that is still open.
    fclose(file);
    remove(part.c_str());
    return "";
}

// Escapes text for element content and for attributes in double quotes. A single quote passes
// unchanged, so an attribute holding this text must not be delimited by one.
static std::string Html(const std::string& text)
{
    std::string html;
    // The bytes are made valid UTF-8 first, as the page declares that charset. The escaped
    // characters are all ASCII, so going byte by byte cannot split a longer character.
    for (char c : ValidUtf8(text)) {
        if (c == '&')
            html += "&amp;";
        else if (c == '<')
            html += "&lt;";
        else if (c == '>')
            html += "&gt;";
        else if (c == '"')
            html += "&quot;";
        else
            html += c;
    }
    return html;
}

static int LineCount(const char* text)
{
    // A newline at the very end starts no further line: "a\nb\n" counts 1 for the text and 1 for
    // the newline before b, so 2. Empty text has 0 lines.
    int lines = *text == 0 ? 0 : 1;
    for (const char* at = text; *at != 0; at++)
        lines += *at == '\n' && at[1] != 0;
    return lines;
}

// The finding's line with the word (or the character) at its column marked
static std::string MarkedLine(const std::string& line, int column)
{
    if (column < 1)
        return Html(line);
    // Columns count from 1. A column past the end is held to the line's length, which leaves the
    // mark empty and keeps substr in range.
    size_t start = std::min((size_t)column - 1, line.size());
    size_t end = start;
    while (end < line.size() && IsNameCharacter(line[end]))
        end++;
    // No name starts here, so the single character is marked, such as an operator. With a name, as
    // in "a = foo;" at column 5, start is 4 and end 7, which marks foo.
    if (end == start && end < line.size())
        end++;
    return Html(line.substr(0, start)) + "<mark>" + Html(line.substr(start, end - start)) + "</mark>" +
           Html(line.substr(end));
}

// The file's own text around the finding's line, or "" where it has none
static std::string Excerpt(const Finding& finding, const ShaderSetTexts* set)
{
    if (set == nullptr || finding.line == NO_LINE)
        return "";
    // Stays null when the finding names something other than a file of the set, such as the folder
    // itself; the finding is then shown without an excerpt.
    const char* text = nullptr;
    for (int file = 0; file < SET_FILE_COUNT; file++)
        if (PathInSet(set->dir, file) == finding.file)
            text = set->Text(file);
    if (text == nullptr)
        return "";
    int last = std::min(LineCount(text), finding.line + EXCERPT_LINES);
    std::string html = "<pre class=\"excerpt\">";
    for (int line = std::max(1, finding.line - EXCERPT_LINES); line <= last; line++) {
        bool marked = line == finding.line;
        std::string source = SourceLine(text, line);
        html += std::string("<span class=\"line") + (marked ? " marked" : "") + "\" data-line=\"" +
                std::to_string(line) + "\"><span class=\"number\">" + std::to_string(line) + "</span>" +
                (marked ? MarkedLine(source, finding.column) : Html(source)) + "</span>\n";
    }
    return html + "</pre>";
}

static std::string FindingsHtml(const Findings& findings, const ShaderSetTexts* set)
{
    if (findings.empty())
        return "<p class=\"none\">No finding.</p>";
    std::string html;
    for (const Finding& finding : findings) {
        // A missing line or column becomes an empty attribute, so that NO_LINE's value never
        // reaches the page. The severity doubles as a CSS class.
        html += "<div class=\"finding " + Html(finding.severity) + "\" data-file=\"" + Html(finding.file) +
                "\" data-line=\"" + (finding.line == NO_LINE ? "" : std::to_string(finding.line)) +
                "\" data-column=\"" + (finding.column == NO_LINE ? "" : std::to_string(finding.column)) + "\">";
        html += "<p class=\"where\">" + Html(ShownOnTerminal(FindingLine(finding))) + "</p>";
        html += Excerpt(finding, set) + "</div>\n";
    }
    return html;
}

// The write callback for stb_image_write, which hands over the JPEG in several pieces; each must
// be appended to the ones before.
static void AppendBytes(void* context, void* data, int size)
{
    ((std::string*)context)->append((const char*)data, (size_t)size);
}

static std::string Base64(const std::string& bytes)
{
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t at = 0; at < bytes.size(); at += 3) {
        // The cast to unsigned char matters: where char is signed, a byte of 0x80 or more would be
        // sign-extended and spill over the other bits of the chunk.
        unsigned chunk = (unsigned char)bytes[at] << 16;
        if (at + 1 < bytes.size())
            chunk |= (unsigned char)bytes[at + 1] << 8;
        if (at + 2 < bytes.size())
            chunk |= (unsigned char)bytes[at + 2];
        text += DIGITS[(chunk >> 18) & 63];
        text += DIGITS[(chunk >> 12) & 63];
        // Bytes missing from the last group of three are padded with '='. The two bytes "Ma" give
        // the chunk 0x4D6100, whose digits 19, 22 and 4 make "TWE=".
        text += at + 1 < bytes.size() ? DIGITS[(chunk >> 6) & 63] : '=';
        text += at + 2 < bytes.size() ? DIGITS[chunk & 63] : '=';
    }
    return text;
}

static std::string PictureTag(const FramePicture& picture, const char* kind, const std::string& caption)
{
    // JPEG: a PNG of a million points is over a megabyte a picture
    std::string jpeg;
    // GL's rows run bottom first, a JPEG's top first
    stbi_flip_vertically_on_write(1);
    // The 3 is the components of a pixel, so rgb must hold width * height * 3 bytes, row after row
    // without padding.
    stbi_write_jpg_to_func(AppendBytes, &jpeg, picture.width, picture.height, 3, picture.rgb.data(), JPEG_QUALITY);
    return std::string("<figure class=\"") + kind + "\"><img alt=\"frame " + std::to_string(picture.frame) +
           "\" data-frame=\"" + std::to_string(picture.frame) + "\" src=\"data:image/jpeg;base64," + Base64(jpeg) +
           "\"><figcaption>" + Html(caption) + "</figcaption></figure>";
}

static std::string PicturesHtml(const FrameSeries& series)
{
    if (series.frames.empty())
        return "<p class=\"none\">No frame ran, so there is no picture.</p>";
    std::string html = "<p class=\"hint\">A click shows a picture at full size.</p><div class=\"pictures\">";
    // A picture that was not taken has empty rgb and is left out here, as its size and frame would
    // mean nothing.
    if (!series.first.rgb.empty())
        html += PictureTag(series.first, "picture", "frame 1");
    if (!series.finding.rgb.empty())
        html += PictureTag(series.finding, "picture",
                           "frame " + std::to_string(series.finding.frame) + ", the first to hold NaN or infinity");
    // In a run of one frame the last is also the first, already shown above.
    if (!series.last.rgb.empty() && series.last.frame != 1)
        html += PictureTag(series.last, "picture", "frame " + std::to_string(series.last.frame) + ", the last");
    html += "</div>";
    if (series.finding.rgb.empty())
        html += "<p class=\"hint\">No stream went non-finite: the findings on the picture are the last frame's.</p>";
    html += "<div class=\"strip\">";
    for (const FramePicture& picture : series.strip)
        html += PictureTag(picture, "small", std::to_string(picture.frame));
    return html + "</div>";
}

static std::string Plural(int count, const char* one, const char* many)
{
    // The number is also kept in data-count, apart from the wording. 1 takes the singular and 0
    // the plural, as in "0 errors".
    return "<span class=\"count\" data-count=\"" + std::to_string(count) + "\">" + std::to_string(count) + "</span> " +
           (count == 1 ? one : many);
}

static std::string VerdictHtml(const CheckSummary& summary, const Findings& findings)
{
    // Errors alone decide the verdict, as they do the exit status in Finish; a run with warnings
    // still passes.
    int errors = ErrorCount(findings);
    std::string html = std::string("<header id=\"verdict\" class=\"") + (errors == 0 ? "passes" : "fails") + "\">";
    html += "<h1>zuna-check: " + Html(summary.dir) + "</h1>";
    html += "<p class=\"counts\"><span id=\"errors\">" + Plural(errors, "error", "errors") +
            "</span>, <span id=\"warnings\">" + Plural(WarningCount(findings), "warning", "warnings") +
            "</span>, <span id=\"frames-run\">" + std::to_string(summary.frames_run) +
            "</span> of <span id=\"frames-asked\">" + std::to_string(summary.frames_asked) + "</span> frames run</p>";
    html += "<p>GL: " + Html(summary.build.renderer) + "; " + Html(summary.build.gl_version) + "; GLSL " +
            Html(summary.build.glsl_version) + "</p>";
    if (!summary.frames_skipped.empty())
        html += "<p class=\"skipped\">Frames not run: " + Html(summary.frames_skipped) + "</p>";
    if (!summary.ended_early.empty())
        html += "<p class=\"skipped\">Ended early: " + Html(summary.ended_early) + "</p>";
    return html + "</header>";
}

// A clause said on a line of its own, as a sentence of the page
static std::string Sentence(std::string clause)
{
    // toupper is undefined for a negative char, hence the cast to unsigned char.
    if (!clause.empty())
        clause[0] = (char)toupper((unsigned char)clause[0]);
    return clause + ".";
}

// The JSON inside a script element: no "<" may end it early, and "\u003c" reads back as "<"
static std::string ScriptSafe(const std::string& json)
{
    std::string safe;
    for (char c : json)
        safe += c == '<' ? std::string("\\u003c") : std::string(1, c);
    return safe;
}

static std::string PageHtml(const CheckSummary& summary, const Findings& findings, const ShaderSetTexts* set)
{
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>zuna-check: " +
                       Html(summary.dir) + "</title>\n";
    html += std::string("<style>") + REPORT_UPLOT_CSS + "</style>\n<style>" + REPORT_PAGE_CSS + "</style>\n";
    html += "</head><body>\n" + VerdictHtml(summary, findings);
    html += "\n<section id=\"findings\"><h2>Findings</h2>\n" + FindingsHtml(findings, set) + "</section>\n";
    html += "<section id=\"frames\"><h2>Frames</h2>" + PicturesHtml(summary.series) + "</section>\n";
    html += "<section id=\"plots\"><h2>Over the frames</h2><div id=\"plot-list\"></div>";
    // Three cases: nothing traced gets a hint on how to trace, more particles than the series
    // keeps gets a note on which were kept, and a number in between needs no text.
    if (summary.series.traced_asked == 0)
        html += "<p class=\"hint\">No particle traced: --trace I,J plots their streams here.</p>";
    else if (summary.series.traced_asked > SERIES_TRACED_MOST)
        html += "<p class=\"hint\" id=\"traced-kept\">" + Html(Sentence(TracedKeptText(summary.series.traced_asked))) +
                "</p>";
    html += "</section>\n";
    html += "<script type=\"application/json\" id=\"check-data\">" + ScriptSafe(CheckJson(summary, findings)) +
            "</script>\n";
    // Inline scripts run in the order they stand, so the plot list, the JSON and uPlot must all
    // come before the page's own script, which goes last.
    html += std::string("<script>/*\n") + REPORT_UPLOT_LICENSE + "*/\n" + REPORT_UPLOT_JS + "</script>\n";
    html += std::string("<script>") + REPORT_PAGE_JS + "</script>\n";
    html += "<footer><details><summary>Plots drawn with uPlot " + std::string(ZUNA_UPLOT_VERSION) +
            ", under its licence</summary><pre>" + Html(REPORT_UPLOT_LICENSE) + "</pre></details></footer>\n";
    return html + "</body></html>\n";
}

std::string WriteHtmlReport(const std::string& path, const CheckSummary& summary, const Findings& findings,
                            const ShaderSetTexts* set)
{
    std::string page = PageHtml(summary, findings, set);
    std::string part = PartPath(path);
    FILE* file = fopen(part.c_str(), "wb");
    if (file == NULL)
        return part + ": " + strerror(errno);
    // A short write is only noted here, so that the file is still closed before it is removed.
    bool written = fwrite(page.data(), 1, page.size(), file) == page.size();
    // A full disk may only show when the buffered rest is written out
    written = fclose(file) == 0 && written;
    if (!written) {
        remove(part.c_str());
        return part + ": the page could not be written whole";
    }
    std::error_code error;
    // The rename replaces a report already at path. Should it fail, the part file is removed and
    // the earlier report stays.
    std::filesystem::rename(Utf8Path(part), Utf8Path(path), error);
    if (error) {
        remove(part.c_str());
        return path + ": " + error.message();
    }
    return "";
}
