/*
 * Drives the window record and the entry point loader against a fake of Windows and OpenGL that
 * logs calls as text, then compares that log with literal lists. The fake is one global, reset
 * before each test, so a test sees its own calls alone and clears the log between steps where it
 * needs to. Attaching a window makes a context current before the loader runs; tests that run the
 * loader directly mark a context current themselves.
 */
#include <gtest/gtest.h>

#include "gl/gl_entry_points.h"
#include "gl/gl_window.h"
#include "tests/support/fake/fake.h"

namespace {

struct GlWindowTest : testing::Test {
    void SetUp() override { FakeReset(); }
};

// The pixel format request as the bytes of the record, field by field.
const char* const PIXEL_FORMAT_BYTES = "2800"     // nSize 40
                                       "0100"     // nVersion 1
                                       "25000000" // dwFlags double buffer | draw to window | support OpenGL
                                       "00"       // iPixelType RGBA
                                       "20"       // cColorBits 32
                                       "000000000000"
                                       "08" // cAlphaBits 8
                                       "00"
                                       "0000000000"
                                       "10" // cDepthBits 16
                                       "00" // cStencilBits
                                       "00" // cAuxBuffers
                                       "00" // iLayerType main plane
                                       "00" // bReserved
                                       "000000000000000000000000";

TEST_F(GlWindowTest, AttachTakesTheDcSetsTheFormatMakesTheContextCurrentThenLoads)
{
    // Only the window handle is given, so the DC and the context checked below must have been
    // stored by Attach.
    GlWindow gl_window = {FAKE_HWND, NULL, NULL};
    gl_window.Attach();

    EXPECT_EQ(gl_window.hwnd, FAKE_HWND);
    EXPECT_EQ(gl_window.hdc, FAKE_HDC);
    EXPECT_EQ(gl_window.hglrc, FAKE_HGLRC);
    // Five window calls plus the first lookup, which shows that loading starts after the context
    // is current. The format record is 40 bytes, so each request carries 80 hex digits, low byte
    // first: 40 reads 2800.
    std::vector<std::string> expected = {
        "GetDC(0x1001)",
        std::string("ChoosePixelFormat(0x2002, ") + PIXEL_FORMAT_BYTES + ")",
        std::string("SetPixelFormat(0x2002, 7, ") + PIXEL_FORMAT_BYTES + ")",
        "wglCreateContext(0x2002)",
        "wglMakeCurrent(0x2002, 0x3003)",
        "wglGetProcAddress(glActiveTexture)",
    };
    // Fatal on purpose: with a shorter log, begin() + 6 on the next line would run past the end.
    ASSERT_GE(fake.calls.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(fake.calls.begin(), fake.calls.begin() + expected.size()), expected);
    // 5 window calls and 58 lookups make 63, so an extra or repeated call fails even when the
    // start of the log matches.
    EXPECT_EQ(fake.calls.size(), 5u + 58u);
}

TEST_F(GlWindowTest, PresentSwapsTheMainPlane)
{
    GlWindow gl_window = {FAKE_HWND, FAKE_HDC, FAKE_HGLRC};
    gl_window.Present();
    EXPECT_EQ(fake.calls, std::vector<std::string>{"wglSwapLayerBuffers(0x2002, 1)"});
}

// Release is the last use of the window: the handle it deleted stays in the
// record, stale, and nothing reads it after.
TEST_F(GlWindowTest, ReleaseDeletesTheContextOnlyWhenThereIsOneAndKeepsTheStaleHandle)
{
    GlWindow with_context = {FAKE_HWND, FAKE_HDC, FAKE_HGLRC};
    with_context.Release();
    EXPECT_EQ(fake.calls, std::vector<std::string>{"wglDeleteContext(0x3003)"});
    EXPECT_EQ(with_context.hglrc, FAKE_HGLRC) << "the deleted context's handle, kept";

    fake.calls.clear();
    // The DC stays set, so the null context alone decides that nothing is called.
    GlWindow without_context = {FAKE_HWND, FAKE_HDC, NULL};
    without_context.Release();
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(GlWindowTest, AllFiftyEightEntriesAreRequestedByExactNameInLoadOrder)
{
    // Byte order puts capitals before small letters, which is why glGenVertexArrays comes ahead of
    // glGenerateMipmap. The seven names from glGenQueries on follow in an order of their own, so
    // sorting the whole list would break the comparison.
    const std::vector<std::string> load_order = {
        "glActiveTexture",
        "glAttachShader",
        "glBeginTransformFeedback",
        "glBindAttribLocation",
        "glBindBuffer",
        "glBindBufferBase",
        "glBindFramebuffer",
        "glBindRenderbuffer",
        "glBindVertexArray",
        "glBlitFramebuffer",
        "glBufferData",
        "glCheckFramebufferStatus",
        "glCompileShader",
        "glCreateProgram",
        "glCreateShader",
        "glDeleteBuffers",
        "glDeleteProgram",
        "glDeleteShader",
        "glDisableVertexAttribArray",
        "glDrawBuffers",
        "glEnableVertexAttribArray",
        "glEndTransformFeedback",
        "glFramebufferRenderbuffer",
        "glFramebufferTexture",
        "glFramebufferTexture2D",
        "glGenBuffers",
        "glGenFramebuffers",
        "glGenRenderbuffers",
        "glGenVertexArrays",
        "glGenerateMipmap",
        "glGetAttribLocation",
        "glGetBufferSubData",
        "glGetProgramInfoLog",
        "glGetShaderInfoLog",
        "glGetUniformLocation",
        "glLinkProgram",
        "glMapBuffer",
        "glProgramUniform1i",
        "glRenderbufferStorage",
        "glRenderbufferStorageMultisample",
        "glShaderSource",
        "glTexImage2DMultisample",
        "glTexImage3D",
        "glTransformFeedbackVaryings",
        "glUniform1f",
        "glUniform1i",
        "glUniform4fv",
        "glUniformMatrix4fv",
        "glUnmapBuffer",
        "glUseProgram",
        "glVertexAttribPointer",
        "glGenQueries",
        "glDeleteQueries",
        "glGetQueryObjectuiv",
        "glBeginQuery",
        "glEndQuery",
        "glGetShaderiv",
        "glGetProgramiv",
    };
    ASSERT_EQ(load_order.size(), 58u);
    // The first 51 stand in byte order of their names
    EXPECT_TRUE(std::is_sorted(load_order.begin(), load_order.begin() + 51));

    fake.context_current = true;
    LoadGlEntryPoints();
    EXPECT_EQ(fake.requested_names, load_order);
    EXPECT_EQ(GL_ENTRY_POINT_COUNT, 58);
    EXPECT_EQ(FirstMissingGlEntryPoint(), nullptr);
    // Every entry landed in its own slot: calling it records its own name
    fake.calls.clear();
    // Samples positions 1, 32 and 5 of the list; a shifted table would log a neighbour's name. The
    // fake logs arguments for glBindBuffer but not for the other two.
    glActiveTexture(0);
    glGetBufferSubData(0, 0, 0, NULL);
    glBindBuffer(GL_ARRAY_BUFFER, 9);
    EXPECT_EQ(fake.calls,
              (std::vector<std::string>{"glActiveTexture()", "glGetBufferSubData()", "glBindBuffer(0x8892, 9)"}));
}

TEST_F(GlWindowTest, ThirtyOneEntriesAreCalledAndOnlyTheyAreChecked)
{
    int called = 0;
    for (int i = 0; i < GL_ENTRY_POINT_COUNT; i++)
        called += GL_ENTRY_POINT_CALLED[i] ? 1 : 0;
    EXPECT_EQ(called, 31);

    fake.context_current = true;
    // glActiveTexture is null after this load, yet the check reports nothing: an entry not flagged
    // in GL_ENTRY_POINT_CALLED may be absent without counting as missing.
    fake.missing_entries = {"glActiveTexture", "glBlitFramebuffer", "glUniform4fv"};
    LoadGlEntryPoints();
    EXPECT_EQ(glActiveTexture, nullptr);
    EXPECT_EQ(FirstMissingGlEntryPoint(), nullptr);

    // The answer follows load order, not the order given here: glMapBuffer is at position 37,
    // ahead of glUniform1f at 45 and glGetProgramiv at 58.
    fake.missing_entries = {"glUniform1f", "glMapBuffer", "glGetProgramiv"};
    LoadGlEntryPoints();
    EXPECT_STREQ(FirstMissingGlEntryPoint(), "glMapBuffer");
}

} // namespace
