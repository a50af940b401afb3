// zuna-check: builds a shader set in DIR as zuna does, checks the programs
// against what zuna needs, runs zuna's first N frames watching the particles and
// the picture, and prints what is wrong as FILE:LINE:COL: SEVERITY: text.
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <charconv>
#include <filesystem>
#include <string>

#include "app/check_capture.h"
#include "app/check_contract.h"
#include "app/check_dynamics.h"
#include "app/check_findings.h"
#include "app/check_gl.h"
#include "app/start_up.h"
#include "gl/gl_window.h"
#include "shaders/program_builder.h"

static const int BAD_ARGUMENTS_STATUS = 2;
// Ten seconds of zuna's frames at 60 a second
static const int DEFAULT_FRAMES = 600;
static const char USAGE[] = "usage: zuna-check DIR [--frames N] [--json]";

struct CheckRequest {
    std::string dir;
    int frames = DEFAULT_FRAMES;
    bool json = false;
};

// A whole number from 1 to INT_MAX, or why the text is not one
static std::string ParseFrames(const char* text, int* count)
{
    const char* end = text + strlen(text);
    long long value = 0;
    std::from_chars_result result = std::from_chars(text, end, value);
    if (result.ptr == text || result.ptr != end)
        return std::string("N is not a whole number: '") + text + "'";
    bool beyond_long_long = result.ec == std::errc::result_out_of_range;
    if (text[0] == '-' || (!beyond_long_long && value < 1))
        return std::string("N is less than 1: ") + text;
    if (beyond_long_long || value > INT_MAX)
        return std::string("N is too large for an int: ") + text;
    *count = (int)value;
    return "";
}

static std::string TakeArguments(int argc, char** argv, CheckRequest* request)
{
    bool have_dir = false;
    for (int i = 1; i < argc; i++) {
        std::string argument = argv[i];
        if (argument == "--json") {
            request->json = true;
        } else if (argument == "--frames") {
            if (i + 1 >= argc)
                return "--frames needs N";
            std::string problem = ParseFrames(argv[++i], &request->frames);
            if (!problem.empty())
                return problem;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return "unknown option " + argument;
        } else if (have_dir) {
            return "one DIR only, and '" + argument + "' is a second";
        } else {
            request->dir = argument;
            have_dir = true;
        }
    }
    if (!have_dir)
        return "DIR is needed";
    std::error_code error;
    if (!std::filesystem::is_directory(request->dir, error))
        return "DIR is not a directory: " + request->dir;
    return "";
}

static int Finish(const CheckRequest& request, const CheckSummary& summary)
{
    if (request.json)
        PrintJson(summary);
    else
        PrintText(summary);
    return ErrorCount() == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    // Check the arguments before any window or GL work
    CheckRequest request;
    std::string problem = TakeArguments(argc, argv, &request);
    if (!problem.empty()) {
        fprintf(stderr, "zuna-check: %s; %s\n", problem.c_str(), USAGE);
        return BAD_ARGUMENTS_STATUS;
    }
    CheckSummary summary;
    summary.dir = request.dir;
    summary.frames_asked = request.frames;
    std::error_code error;
    std::string absolute_dir = std::filesystem::absolute(request.dir, error).string();
    std::filesystem::current_path(request.dir, error);
    if (error) {
        fprintf(stderr, "zuna-check: DIR cannot be made the working directory: %s; %s\n", request.dir.c_str(), USAGE);
        return BAD_ARGUMENTS_STATUS;
    }

    // zuna's start-up; its one line on a failure becomes the finding
    GlWindow gl_window = {};
    BeginStdoutCapture();
    int start_status = StartUp(&gl_window);
    std::string start_lines = EndStdoutCapture();
    if (start_status != 0) {
        while (!start_lines.empty() && start_lines.back() == '\n')
            start_lines.pop_back();
        AddFinding(request.dir, NO_LINE, NO_LINE, "error", "zuna cannot start here: " + start_lines);
        summary.dynamics_skipped = "zuna did not start";
        return Finish(request, summary);
    }
    const char* missing = LoadCheckGlFunctions();
    if (missing != NULL) {
        AddFinding(request.dir, NO_LINE, NO_LINE, "error", std::string("the GL offers no ") + missing);
        summary.dynamics_skipped = "the checker's GL functions are missing";
        ShutDown(&gl_window);
        return Finish(request, summary);
    }
    CheckGlRequirement(&summary);

    // The files, then the two programs built as zuna builds them on its first frame
    SetFiles files;
    files.dir = request.dir;
    ReadSetFiles(&files, absolute_dir);
    BeginStdoutCapture();
    DeletePrograms();
    LoadPrograms();
    EndStdoutCapture();
    if (CheckPrograms(files, &summary))
        RunCheckedFrames(&gl_window, &summary);

    ShutDown(&gl_window);
    return Finish(request, summary);
}
