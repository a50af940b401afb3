#include "app/png_file.h"

#include <stdio.h>

// stb writes through our callback, so its own file functions stay out
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

struct PngOutput {
    FILE* file;
    bool failed;
};

static void WritePngBytes(void* context, void* data, int size)
{
    PngOutput* output = (PngOutput*)context;
    if (fwrite(data, 1, (size_t)size, output->file) != (size_t)size)
        output->failed = true;
}

bool WriteRgbPng(const char* path, int width, int height, const unsigned char* rgb_bottom_first)
{
    PngOutput output = {fopen(path, "wb"), false};
    if (output.file == NULL)
        return false;

    // GL's rows run bottom first, a PNG's top first
    stbi_flip_vertically_on_write(1);
    if (stbi_write_png_to_func(WritePngBytes, &output, width, height, 3, rgb_bottom_first, width * 3) == 0)
        output.failed = true;
    // A full disk may only show when the buffered rest is written out
    if (fclose(output.file) != 0)
        output.failed = true;

    if (output.failed)
        remove(path);
    return !output.failed;
}
