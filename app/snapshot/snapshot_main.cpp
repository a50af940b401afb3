// zuna-snapshot: zuna's start-up and first N frames from the shader files in DIR,
// then frame N's picture as a PNG; or, given K, every K-th frame into numbered files.
#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/main_window.h"
#include "app/output_file.h"
#include "app/png_file.h"
#include "app/run_supervision.h"
#include "app/start_up.h"
#include "sets/utf8_path.h"
#include "gl/back_buffer.h"
#include "gl/gl_entry_points.h"
#include "gl/gl_window.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "shaders/program_builder.h"

static const int NO_NUMBER = -1;
static const char USAGE[] =
    "usage: zuna-snapshot DIR N OUT.png, or zuna-snapshot DIR N PATTERN K for frames K, 2K, ... "
    "up to N, each numbered where PATTERN has %d or %0Wd";

// What the command line asks for, with the output path made absolute.
struct SnapshotRequest {
    std::string dir;
    int frames = 0;
    // Frames from one picture to the next; N in the one-picture form
    int every = 0;
    // The output path, or its parts around the frame number
    std::string before;
    int number_width = NO_NUMBER;
    std::string after;
};

static std::string FramePath(const SnapshotRequest& request, int frame)
{
    if (request.number_width == NO_NUMBER)
        return request.before;
    char number[16];
    snprintf(number, sizeof(number), "%0*d", request.number_width, frame);
    return request.before + number + request.after;
}

// Splits PATTERN around its one "%d" or "%0Wd" (W from 1 to 9), or says why it cannot
static std::string ParsePattern(const std::string& pattern, SnapshotRequest* request)
{
    const std::string problem = "PATTERN needs one %d or %0Wd and no other %: '" + pattern + "'";
    size_t percent = pattern.find('%');
    if (percent == std::string::npos || pattern.find('%', percent + 1) != std::string::npos)
        return problem;
    size_t at = percent + 1;
    int width = 0;
    if (at + 1 < pattern.size() && pattern[at] == '0' && pattern[at + 1] >= '1' && pattern[at + 1] <= '9') {
        width = pattern[at + 1] - '0';
        at += 2;
    }
    if (at >= pattern.size() || pattern[at] != 'd')
        return problem;
    request->before = pattern.substr(0, percent);
    request->number_width = width;
    request->after = pattern.substr(at + 1);
    return "";
}

// The file holds a PNG whatever it is called, so a name that says otherwise is refused
static bool EndsInPng(const std::string& path)
{
    std::string extension = Utf8String(Utf8Path(path).extension());
    const char PNG[] = ".png";
    if (extension.size() != strlen(PNG))
        return false;
    for (size_t i = 0; i < extension.size(); i++) {
        if (tolower((unsigned char)extension[i]) != PNG[i])
            return false;
    }
    return true;
}

// Whether a file can be made at path, without harm to one already there: "" if so,
// else the system's reason
static std::string WhyFileCannotBeCreated(const std::string& path)
{
    if (!DeviceNamed(path).empty())
        return "it is a device, not a file";
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(Utf8Path(path), error);
    bool existed = std::filesystem::exists(status);
    // A directory is no file, and opening a pipe or a device could block
    if (std::filesystem::is_directory(status))
        return strerror(EISDIR);
    // A missing folder in the system's words, as this program has always said it
    std::filesystem::path folder = Utf8Path(path).parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        return strerror(ENOENT);
    // As the checker's outputs: only a regular file the user may write, or none yet
    std::string target;
    std::string refused = WhyOutputRefused(path, &target);
    if (!refused.empty())
        return refused;
    FILE* file = fopen(path.c_str(), "ab");
    if (file == NULL)
        return strerror(errno);
    fclose(file);
    if (!existed)
        remove(path.c_str());
    return "";
}

// Reads and checks the arguments, then makes DIR the working directory; says why not otherwise
static std::string TakeArguments(int argc, char** argv, SnapshotRequest* request)
{
    if (argc < 4)
        return "too few arguments";
    if (argc > 5)
        return "too many arguments";
    std::string problem = ParseWholeNumber("N", argv[2], 1, MOST_WHOLE_NUMBER, &request->frames);
    if (!problem.empty())
        return problem;
    request->every = request->frames;
    if (argc == 5) {
        problem = ParseWholeNumber("K", argv[4], 1, MOST_WHOLE_NUMBER, &request->every);
        if (!problem.empty())
            return problem;
        if (request->every > request->frames)
            return std::string("K is more than N: ") + argv[4] + " > " + argv[2];
        problem = ParsePattern(argv[3], request);
        if (!problem.empty())
            return problem;
        if (!EndsInPng(argv[3]))
            return std::string("PATTERN does not end in .png: '") + argv[3] + "'";
    } else {
        if (!EndsInPng(argv[3]))
            return std::string("OUT does not end in .png: '") + argv[3] + "'";
        request->before = argv[3];
    }

    request->dir = argv[1];
    std::error_code error;
    if (std::string device = DeviceNamed(request->dir); !device.empty())
        return "DIR is the device " + device + ", not a folder: " + request->dir;
    if (!std::filesystem::is_directory(Utf8Path(request->dir), error))
        return "DIR is not a directory: " + request->dir;

    // The output is named from where the program was started, before DIR becomes the working directory
    std::filesystem::path started_in = std::filesystem::current_path(error);
    if (error)
        return "the working directory cannot be told";
    request->before = Utf8String(started_in / Utf8Path(request->before));
    std::string first_path = FramePath(*request, request->every);
    std::string why = WhyFileCannotBeCreated(first_path);
    if (!why.empty())
        return (argc == 5 ? "PATTERN's first file cannot be created: " : "OUT cannot be created: ") + first_path + ": " +
               why;

    std::filesystem::current_path(Utf8Path(request->dir), error);
    if (error)
        return "DIR cannot be made the working directory: " + request->dir;
    return "";
}

// The programs of the build just made that did not link, by name and files; "" if both did.
// zuna never asks, so a set that does not link draws a black or a stale screen.
static std::string UnlinkedPrograms(const SetPrograms& built)
{
    const GLuint programs[SET_PROGRAM_COUNT] = {built.update, built.draw};
    std::string unlinked;
    for (int i = 0; i < SET_PROGRAM_COUNT; i++) {
        GLint linked = GL_FALSE;
        // Name 0 is no program: GL made none
        if (programs[i] != 0)
            glGetProgramiv(programs[i], GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE)
            unlinked += std::string(unlinked.empty() ? "" : " and ") + SET_PROGRAMS[i].label;
    }
    return unlinked;
}

int main(int argc, char** argv)
{
    // NOTE: the Windows build's standard error, piped, came a few kilobytes at a
    // time under Wine, and the progress lines with it; each is a script's to read now
    setvbuf(stderr, NULL, _IONBF, 0);
    // Check the arguments before any window or GL work
    SnapshotRequest request;
    std::string problem = TakeArguments(argc, argv, &request);
    if (!problem.empty())
        return RefuseArguments("zuna-snapshot", problem, USAGE);
    if (!TakeSupervisionLimits("zuna-snapshot"))
        return BAD_ARGUMENTS_STATUS;

    // Start-up is main's, with the same failure lines
    GlWindow gl_window = {};
    int start_status = StartUp(&gl_window);
    if (start_status != 0)
        return start_status;
    // A crash, a hang or a driver that takes all memory is reported, not left silent
    SuperviseRun("zuna-snapshot");

    // The frames of main's loop, without F5 and without quitting: a quit message
    // only counts once frame N is done, and then the run ends anyway
    std::vector<unsigned char> pixels(BACK_BUFFER_RGB_BYTES);
    int status = 0;
    DrainMessageQueue();
    int frame_index = 1;
    for (int done = 0; done < request.frames && status == 0; done++) {
        int frame = done + 1;
        // Build on the first frame, and again while GL gave no update program, as main does
        if (NeedsBuild(LoadedPrograms())) {
            DeletePrograms();
            LoadPrograms();
            // A build without an update program is made again on the next frame, so only a kept one counts
            SetPrograms built = LoadedPrograms();
            std::string unlinked = !NeedsBuild(built) ? UnlinkedPrograms(built) : "";
            if (!unlinked.empty()) {
                fprintf(stderr, "zuna-snapshot: %s did not link, so no picture is written; zuna-check %s tells why\n",
                        unlinked.c_str(), request.dir.c_str());
                // Frames written while GL gave no update program show no set
                for (int written = request.every; written < frame; written += request.every)
                    remove(FramePath(request, written).c_str());
                status = FAILURE_STATUS;
                break;
            }
        }
        RenderFrame(frame_index);
        frame_index = NextFrameIndex(frame_index);

        // After presenting, the back buffer's content is undefined
        if (frame % request.every == 0) {
            ReadBackBufferRgb(pixels.data());
            std::string path = FramePath(request, frame);
            if (!WriteRgbPng(path.c_str(), window_width, window_height, pixels.data())) {
                printf("Cant Write PNG -> %s\n", path.c_str());
                status = FAILURE_STATUS;
            }
        }
        gl_window.Present();
        DrainMessageQueue();
        PrintFrameProgress(frame, request.frames);
    }

    ShutDown(&gl_window);
    return status;
}
