#include "shader_source.h"

#include <stdio.h>

#include <filesystem>
#include <exception>

ShaderText ReadShaderFile(const char* name)
{
    ShaderText text;

    // A directory, pipe or device under the name is no shader file: Windows refuses
    // to open one as a file, and reading one on Linux can hang or fake a size
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(name, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        printf("Cant Open File -> %s\n", name);
        return text;
    }

    FILE* file = fopen(name, "r");
    if (file == NULL) {
        printf("Cant Open File -> %s\n", name);
        return text;
    }

    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        size = ftell(file);
    if (size < 0) {
        printf("Cant Read File Size -> %s\n", name);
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
            printf("Cant Hold File In Memory -> %s\n", name);
            fclose(file);
            return text;
        }
        // Text mode may turn CR LF into LF, so fewer bytes can arrive; the rest stay zero
        fseek(file, 0, SEEK_SET);
        size_t delivered = fread(text.bytes.data(), 1, (size_t)size, file);
        (void)delivered;
    }

    fclose(file);
    return text;
}
