// A recording double of Win32, WGL and GL. Each call is recorded as text, in
// order, and tests script what comes back.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gl/gl_entry_points.h"
// The particle buffers themselves: the tests name them to script and read the fake
#include "particles/particle_store.h"
#include "platform/os.h"

// Handles the fake gives out.
extern const HWND FAKE_HWND;
extern const HDC FAKE_HDC;
extern const HGLRC FAKE_HGLRC;
extern const HINSTANCE FAKE_HINSTANCE;
extern const HICON FAKE_HICON;
extern const HCURSOR FAKE_HCURSOR;
extern const HGDIOBJ FAKE_BLACK_BRUSH;
extern const LRESULT FAKE_DEF_RESULT; // what DefWindowProcA returns
extern const int FAKE_PIXEL_FORMAT;

// The GL state the passes leave behind.
struct FakeGlState {
    GLuint program;
    GLuint array_buffer;
    bool attrib_enabled[16];
    GLuint attrib_buffer[16];
    GLuint feedback_binding[16];
    GLuint feedback_buffer;
    bool rasterizer_discard;
    bool feedback_active;
    bool query_active;
};

extern const unsigned char FAKE_STORE_FILL;

// An output, input or uniform as the fake reports it to the companions.
struct FakeVariable {
    std::string name;
    GLenum type;
    GLint size;
    GLint location;
};

// A geometry stage's layout as glGetProgramiv reports it.
struct FakeGeometryLayout {
    GLint input;
    GLint output;
    GLint max_vertices;
};

// The byte glReadPixels gives for channel `channel` of the pixel at column x, row y (rows bottom first).
unsigned char FakePixelByte(int x, int y, int channel);

// Everything the fake records and everything tests script, reset as one.
struct FakeState {
    // Every call, in order, e.g. "glBindBuffer(0x8892, 1)".
    std::vector<std::string> calls;
    bool recording = true;
    // Script: called with each call as it is recorded, as a driver would run it.
    std::function<void(const std::string& call)> on_call;

    // Script: messages added to the queue at the start of each drain (the first
    // PeekMessageA after the previous drain ended), one batch per drain.
    std::deque<std::vector<MSG>> drain_batches;
    std::deque<MSG> queue;
    int drain_count = 0;
    // Called as each drain begins, before its batch is queued.
    std::function<void()> on_new_drain;
    // Script: GetAsyncKeyState results, one per poll; 0 once used up.
    std::deque<SHORT> key_states;
    int key_polls = 0;

    bool fail_window = false;
    bool fail_context = false;
    std::set<std::string> missing_entries;
    std::vector<std::string> requested_names;
    bool context_current = false;

    // Script: info logs by object name (shaders and programs share the name space).
    std::map<GLuint, std::string> info_logs;
    // Reported log length when it should differ from the log's size + 1.
    std::map<GLuint, GLint> info_log_lengths;
    std::map<GLuint, GLsizei> shader_log_buffer_sizes;
    // Script: a driver that copies a log up to the last byte of the buffer,
    // leaving no terminator when the log fills it.
    bool logs_fill_buffer = false;
    std::deque<GLenum> errors;
    // Names glCreateProgram returns; sequential names once used up.
    std::deque<GLuint> program_names;
    // Programs whose GL_LINK_STATUS is GL_FALSE; every other one linked.
    std::set<GLuint> unlinked_programs;
    // Buffer mappings that fail, counted from 0 in mapping order.
    std::set<int> failed_maps;

    // Buffer stores by name, filled with FAKE_STORE_FILL when allocated.
    std::map<GLuint, std::vector<unsigned char>> stores;
    // glGetBufferSubData calls for bytes past their store's end, which read nothing.
    int reads_past_store = 0;
    std::map<GLuint, std::string> shader_sources;
    std::map<GLuint, std::vector<std::string>> varyings;
    FakeGlState gl = {};

    // What GL tells the companions of shaders and programs.
    // Script: glGetString's answers by name.
    std::map<GLenum, std::string> gl_strings = {{0x1F01, "fake renderer"}, {0x1F02, "4.5 fake"}, {0x8B8C, "4.50 fake"}};
    // Script: glGetIntegerv's answers by name.
    std::map<GLenum, GLint> gl_integers;
    // Script: shaders whose GL_COMPILE_STATUS is GL_FALSE; every other one compiled.
    std::set<GLuint> uncompiled_shaders;
    // Script: what a program captures, where it is not what glTransformFeedbackVaryings
    // asked for, each as a vec4.
    std::map<GLuint, std::vector<FakeVariable>> captured;
    // Script: a program's active inputs, uniforms and geometry stage.
    std::map<GLuint, std::vector<FakeVariable>> inputs;
    std::map<GLuint, std::vector<FakeVariable>> uniforms;
    std::map<GLuint, FakeGeometryLayout> geometry_layouts;
    // Kept from the calls: each shader's type and each program's shaders.
    std::map<GLuint, GLenum> shader_types;
    std::map<GLuint, std::vector<GLuint>> attached_shaders;

    // The fake's own bookkeeping.
    bool drain_open = false;
    WNDCLASSEXA registered_class = {};
    bool class_registered = false;
    GLuint next_name = 1;
    int map_count = 0;
    GLint pack_alignment = 4;
};
extern FakeState fake;

// A message to the fake's window, to queue in a drain.
MSG FakeMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0);

// The fake's function for a GL entry name, or null.
PROC FakeGlEntryPoint(const char* name);
// The same for the entries only the companions load or call, or null.
PROC FakeCompanionGlEntryPoint(const char* name);
// What the program captures: the script, or what was asked for as vec4s.
std::vector<FakeVariable> FakeCapturedOutputs(GLuint program);

// Resets the fake and the system's own globals to their values at process start.
void FakeReset();
// The same, then a current context with the entry points loaded and no call recorded yet.
void FakeResetWithGlContext();

// The recorded calls whose text starts with one of the prefixes.
std::vector<std::string> FakeCallsStartingWith(const std::vector<std::string>& prefixes);
