#include "gl/back_buffer.h"

void ReadBackBufferRgb(unsigned char* rgb)
{
    // Rows packed tight: three bytes a pixel need not fill the default 4-byte alignment
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The read buffer of a double-buffered context is the back buffer unless told otherwise
    glReadPixels(0, 0, window_width, window_height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
}
