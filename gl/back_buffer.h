// Reading the frame just drawn from the back buffer, before it is presented.
#pragma once

#include "gl/gl_window.h"

const int BACK_BUFFER_RGB_BYTES = window_width * window_height * 3;

// The whole back buffer as 8-bit RGB, BACK_BUFFER_RGB_BYTES bytes, rows bottom first as GL gives them.
void ReadBackBufferRgb(unsigned char* rgb);
