#include "app/stdout_capture.h"

#include <stdio.h>
#include <unistd.h>

#include <filesystem>
#include <random>

// NOTE: zuna's code prints with printf, so the descriptor under stdout is what
// is swapped: a scratch file in the system's temporary folder takes the lines,
// the same way under glibc and Windows' C runtime.
static int saved_stdout = -1;
static FILE* capture_file = NULL;
static std::filesystem::path capture_path;

void BeginStdoutCapture()
{
    fflush(stdout);
    std::error_code error;
    std::random_device random;
    capture_path = std::filesystem::temp_directory_path(error) / ("zuna-check-" + std::to_string(random()) + ".txt");
    capture_file = fopen(capture_path.string().c_str(), "w+b");
    if (capture_file == NULL)
        return;
    saved_stdout = dup(1);
    dup2(fileno(capture_file), 1);
}

std::string EndStdoutCapture()
{
    std::string text;
    if (capture_file == NULL)
        return text;
    fflush(stdout);
    dup2(saved_stdout, 1);
    close(saved_stdout);
    saved_stdout = -1;
    fseek(capture_file, 0, SEEK_SET);
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof(buffer), capture_file)) > 0)
        text.append(buffer, got);
    fclose(capture_file);
    capture_file = NULL;
    std::error_code error;
    std::filesystem::remove(capture_path, error);
    // Windows' text mode writes CR LF
    std::string lines;
    for (char c : text)
        if (c != '\r')
            lines += c;
    return lines;
}
