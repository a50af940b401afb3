// Writing a picture as an 8-bit RGB PNG file.
#pragma once

// Writes width x height RGB pixels, given bottom row first as GL reads them, as a
// PNG with its top row first. False if the file cannot be written whole; a part
// written is removed.
bool WriteRgbPng(const char* path, int width, int height, const unsigned char* rgb_bottom_first);
