// A recording double of Win32, WGL and GL. Each call is recorded as text, in
// order, and tests script what comes back.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "os.h"
#include "gl_entry_points.h"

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

// Every call, in order, e.g. "glBindBuffer(0x8892, 1)".
extern std::vector<std::string> fake_calls;
extern bool fake_recording;

// Script: messages added to the queue at the start of each drain (the first
// PeekMessageA after the previous drain ended), one batch per drain.
extern std::deque<std::vector<MSG>> fake_drain_batches;
extern std::deque<MSG> fake_queue;
extern int fake_drain_count;
// Called as each drain begins, before its batch is queued.
extern std::function<void()> fake_on_new_drain;
// Script: GetAsyncKeyState results, one per poll; 0 once used up.
extern std::deque<SHORT> fake_key_states;
extern int fake_key_polls;

extern bool fake_fail_window;
extern bool fake_fail_context;
extern std::set<std::string> fake_missing_entries;
extern std::vector<std::string> fake_requested_names;
extern bool fake_context_current;

// Script: info logs by object name (shaders and programs share the name space).
extern std::map<GLuint, std::string> fake_info_logs;
// Reported log length when it should differ from the log's size + 1.
extern std::map<GLuint, GLint> fake_info_log_lengths;
extern std::map<GLuint, GLsizei> fake_shader_log_buffer_sizes;
extern std::deque<GLenum> fake_errors;
// Names glCreateProgram returns; sequential names once used up.
extern std::deque<GLuint> fake_program_names;
// Buffer mappings that fail, counted from 0 in mapping order.
extern std::set<int> fake_failed_maps;
extern const unsigned char FAKE_STORE_FILL;

// Buffer stores by name, filled with FAKE_STORE_FILL when allocated.
extern std::map<GLuint, std::vector<unsigned char>> fake_stores;
extern std::map<GLuint, std::string> fake_shader_sources;
extern std::map<GLuint, std::vector<std::string>> fake_varyings;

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
extern FakeGlState fake_gl;

// The fake's function for a GL entry name, or null.
PROC FakeGlEntryPoint(const char* name);

// Resets the fake and the system's own globals to their values at process start.
void FakeReset();

// The recorded calls whose text starts with one of the prefixes.
std::vector<std::string> FakeCallsStartingWith(const std::vector<std::string>& prefixes);
