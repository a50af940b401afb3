/*
 * Rebuilds the shader programs with their printed lines captured, reads GL buffers back as floats,
 * and supplies the main that runs the tests.
 */
#include "tests/support/real_gl.h"

#include <gtest/gtest.h>

#include "gl/gl_entry_points.h"
#include "shaders/program_builder.h"

std::string BuildPrograms()
{
    testing::internal::CaptureStdout();
    DeletePrograms();
    LoadPrograms();
    return testing::internal::GetCapturedStdout();
}

std::vector<float> ReadBuffer(GLuint buffer, int float_count)
{
    std::vector<float> values(float_count);
    // The read goes through GL_ARRAY_BUFFER, which is left at 0 afterwards, whatever was bound
    // before.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)float_count * 4, values.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return values;
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
