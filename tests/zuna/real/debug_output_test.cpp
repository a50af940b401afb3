// GL debug output on Mesa: a known error reaches the callback, then 100 frames of
// the shipped set with one rebuild report nothing of medium or high severity.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "gl/gl_entry_points.h"
#include "particles/particle_passes.h"
#include "shaders/program_builder.h"
#include "tests/support/real_gl.h"

namespace {

// The debug-output enumerants, with the OpenGL registry's values.
const GLenum GL_DEBUG_OUTPUT = 0x92E0;
const GLenum GL_DEBUG_OUTPUT_SYNCHRONOUS = 0x8242;
const GLenum GL_DONT_CARE = 0x1100;
const GLenum GL_DEBUG_SOURCE_API = 0x8246;
const GLenum GL_DEBUG_TYPE_ERROR = 0x824C;
const GLenum GL_DEBUG_SEVERITY_HIGH = 0x9146;
const GLenum GL_DEBUG_SEVERITY_MEDIUM = 0x9147;
const GLenum GL_DEBUG_SEVERITY_LOW = 0x9148;
const GLenum GL_DEBUG_SEVERITY_NOTIFICATION = 0x826B;
const GLenum GL_INVALID_ENUM = 0x0500;
// No buffer target has this value
const GLenum BOGUS_BUFFER_TARGET = 0xBAD;

typedef void(APIENTRY* DebugProc)(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                  const GLchar* message, const void* user_param);

// NOTE: the 58 entries of gl_entry_points.h are fixed, so the two functions this
// test needs are fetched here, beside them, and named like the table's members.
struct DebugEntryPoints {
    void(APIENTRY* glDebugMessageCallback)(DebugProc callback, const void* user_param);
    void(APIENTRY* glDebugMessageControl)(GLenum source, GLenum type, GLenum severity, GLsizei count,
                                          const GLuint* ids, GLboolean enabled);
};

DebugEntryPoints debug_entry_points;

struct DebugMessage {
    GLenum source;
    GLenum type;
    GLuint id;
    GLenum severity;
    std::string text;
};

std::vector<DebugMessage> debug_messages;

void APIENTRY KeepDebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                               const GLchar* message, const void*)
{
    std::string text = length >= 0 ? std::string(message, (size_t)length) : std::string(message);
    debug_messages.push_back(DebugMessage{source, type, id, severity, text});
}

const char* SeverityName(GLenum severity)
{
    switch (severity) {
    case GL_DEBUG_SEVERITY_HIGH:
        return "high";
    case GL_DEBUG_SEVERITY_MEDIUM:
        return "medium";
    case GL_DEBUG_SEVERITY_LOW:
        return "low";
    case GL_DEBUG_SEVERITY_NOTIFICATION:
        return "notification";
    }
    return "unknown";
}

bool IsSerious(GLenum severity)
{
    return severity == GL_DEBUG_SEVERITY_HIGH || severity == GL_DEBUG_SEVERITY_MEDIUM;
}

void PrintMessages(const char* when)
{
    printf("debug output %s: %zu messages\n", when, debug_messages.size());
    for (const DebugMessage& message : debug_messages)
        printf("  [%s] source 0x%04X type 0x%04X id %u: %s\n", SeverityName(message.severity), message.source,
               message.type, message.id, message.text.c_str());
}

template <typename Entry> void Fetch(Entry* entry, const char* name)
{
    *entry = reinterpret_cast<Entry>(reinterpret_cast<void (*)(void)>(wglGetProcAddress(name)));
}

struct DebugOutputTest : testing::Test {
    void SetUp() override
    {
        gl_window = &StartRealGl();
        Fetch(&debug_entry_points.glDebugMessageCallback, "glDebugMessageCallback");
        Fetch(&debug_entry_points.glDebugMessageControl, "glDebugMessageControl");
        ASSERT_NE(debug_entry_points.glDebugMessageCallback, nullptr);
        ASSERT_NE(debug_entry_points.glDebugMessageControl, nullptr);
        // The callback runs inside the call that caused the message, so each one is
        // seen before the next GL call; every message is let through, low ones too
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        debug_entry_points.glDebugMessageCallback(KeepDebugMessage, NULL);
        debug_entry_points.glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, NULL, GL_TRUE);
        debug_messages.clear();
    }

    void TearDown() override
    {
        // The context is shared with the other real-GL tests: leave it as it was
        EndRealRun();
        debug_entry_points.glDebugMessageCallback(NULL, NULL);
        glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDisable(GL_DEBUG_OUTPUT);
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    GlWindow* gl_window = nullptr;
};

TEST_F(DebugOutputTest, BogusBufferTargetIsReportedAsAHighSeverityApiError)
{
    glBindBuffer(BOGUS_BUFFER_TARGET, 0);
    PrintMessages("after glBindBuffer(0xBAD, 0)");
    EXPECT_EQ(glGetError(), GL_INVALID_ENUM);
    ASSERT_EQ(debug_messages.size(), 1u);
    EXPECT_EQ(debug_messages[0].source, GL_DEBUG_SOURCE_API);
    EXPECT_EQ(debug_messages[0].type, GL_DEBUG_TYPE_ERROR);
    EXPECT_EQ(debug_messages[0].severity, GL_DEBUG_SEVERITY_HIGH);
    EXPECT_NE(debug_messages[0].text.find("glBindBuffer"), std::string::npos);
}

TEST_F(DebugOutputTest, ShippedSetOverHundredFramesAndARebuildReportsNothingOfMediumOrHighSeverity)
{
    // First prove that this context reports at all, so silence below means something
    glBindBuffer(BOGUS_BUFFER_TARGET, 0);
    ASSERT_EQ(glGetError(), GL_INVALID_ENUM);
    ASSERT_FALSE(debug_messages.empty()) << "the callback never ran: debug output is off in this context";
    debug_messages.clear();

    SeedRealRun();
    BuildPrograms();
    const int FRAME_COUNT = 100;
    const int REBUILD_FRAME = 50;
    int frame_index = 1;
    for (int frame = 1; frame <= FRAME_COUNT; frame++) {
        if (frame == REBUILD_FRAME)
            BuildPrograms();
        RenderFrame(frame_index);
        frame_index = NextFrameIndex(frame_index);
        gl_window->Present();
    }
    glFinish();
    PrintMessages("over 100 frames and a rebuild");
    for (const DebugMessage& message : debug_messages)
        EXPECT_FALSE(IsSerious(message.severity)) << SeverityName(message.severity) << ": " << message.text;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

} // namespace
