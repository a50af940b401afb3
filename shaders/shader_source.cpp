#include "shaders/shader_source.h"

#include <stdio.h>
#include <string.h>

#include <exception>
#include <filesystem>

// A UTF-8 byte-order mark, which editors on Windows write when asked for "UTF-8 with BOM".
static const char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";
static const size_t BYTE_ORDER_MARK_BYTES = 3;

// NOTE: "Cant Open File -> " and the lines below it are fixed output that
// authors' scripts read, like the lines of the program builder.
static const char CANT_OPEN[] = "Cant Open File -> ";
static const char CANT_READ_SIZE[] = "Cant Read File Size -> ";
static const char CANT_HOLD[] = "Cant Hold File In Memory -> ";

static void PrintProblem(const ShaderText& text, const char* name)
{
    if (text.problem != nullptr)
        printf("%s%s\n", text.problem, name);
}

ShaderText ReadShaderFile(const char* name)
{
    ShaderText text = ReadShaderText(name);
    PrintProblem(text, name);
    return text;
}

SetTexts ReadSetTexts()
{
    SetTexts texts;
    for (int file = 0; file < SET_FILE_COUNT; file++)
        texts.files[file] = ReadShaderText(SET_FILE_NAMES[file]);
    return texts;
}

void PrintReadProblems(const SetTexts& texts)
{
    for (int file = 0; file < SET_FILE_COUNT; file++)
        PrintProblem(texts.files[file], SET_FILE_NAMES[file]);
}

ShaderText ReadShaderText(const char* name)
{
    ShaderText text;

    // A directory, pipe or device under the name is no shader file: Windows refuses
    // to open one as a file, and reading one on Linux can hang or fake a size
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(name, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        text.problem = CANT_OPEN;
        return text;
    }

    FILE* file = fopen(name, "r");
    if (file == NULL) {
        text.problem = CANT_OPEN;
        return text;
    }

    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        size = ftell(file);
    if (size < 0) {
        text.problem = CANT_READ_SIZE;
        fclose(file);
        return text;
    }

    if (size > 0) {
        // One more byte than the file for the terminating zero; size_t holds any long + 1
        bool held = true;
        try {
            text.bytes.resize((size_t)size + 1, 0);
        } catch (const std::exception&) {
            held = false;
        }
        if (!held) {
            text.bytes.clear();
            text.problem = CANT_HOLD;
            fclose(file);
            return text;
        }
        // Text mode may turn CR LF into LF, so fewer bytes can arrive; the rest stay zero
        fseek(file, 0, SEEK_SET);
        size_t delivered = fread(text.bytes.data(), 1, (size_t)size, file);
        // A byte-order mark is never GLSL, and GL compilers refuse it: drop it, and nothing else
        if (delivered >= BYTE_ORDER_MARK_BYTES &&
            memcmp(text.bytes.data(), BYTE_ORDER_MARK, BYTE_ORDER_MARK_BYTES) == 0)
            memmove(text.bytes.data(), text.bytes.data() + BYTE_ORDER_MARK_BYTES,
                    delivered - BYTE_ORDER_MARK_BYTES + 1);
    }

    fclose(file);
    return text;
}
