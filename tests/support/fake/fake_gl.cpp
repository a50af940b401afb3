// The fake's GL side: the OpenGL 1.1 exports and the 58 run-time entries.
#include <string.h>

#include "tests/support/fake/fake.h"
#include "particles/particle_buffers.h"

// Defined in fake_win32.cpp. Entries that hand out names call it after choosing them, so that the
// recorded text can show the new names.
void Record(const char* format, ...);
// Defined in fake_companion_gl.cpp; it answers the program parameters that Fake_glGetProgramiv
// does not answer itself.
void FakeCompanionProgramParameter(GLuint program, GLenum pname, GLint* params);
// GL_SHADER_TYPE, which only the companions ask for
static const GLenum FAKE_GL_SHADER_TYPE = 0x8B4F;

// glBufferData fills a store with this byte whatever data it is given, so bytes nobody has written
// since can be told from zeros.
const unsigned char FAKE_STORE_FILL = 0xA5;

// Names in a recorded call, separated by one space.
static void AppendName(std::string& names, const std::string& name)
{
    // The separator goes in front of every name but the first, so the list has no space at either
    // end.
    if (!names.empty())
        names += ' ';
    names += name;
}

unsigned char FakePixelByte(int x, int y, int channel)
{
    // The sum wraps at 256. Pixel (2, 1), channel 1 gives 6 + 7 + 101 = 114; pixel (20, 10),
    // channel 2 gives 60 + 70 + 202 = 332, kept as 76.
    return (unsigned char)(x * 3 + y * 7 + channel * 101);
}

// A scripted length wins, so the length reported can differ from the log CopyInfoLog delivers.
// Without one, an object with no log gives 0, and a log's length counts the terminator: "error"
// gives 6.
static GLint InfoLogLength(GLuint object)
{
    if (fake.info_log_lengths.count(object) != 0)
        return fake.info_log_lengths[object];
    if (fake.info_logs.count(object) == 0)
        return 0;
    return (GLint)fake.info_logs[object].size() + 1;
}

// Shaders and programs share fake.info_logs, keyed by object name. A scripted program name equal
// to a shader's would therefore share its log.
static void CopyInfoLog(GLuint object, GLsizei buffer_size, GLsizei* length, GLchar* log)
{
    std::string text = fake.info_logs.count(object) != 0 ? fake.info_logs[object] : std::string();
    GLsizei copied = 0;
    if (buffer_size > 0) {
        // With logs_fill_buffer set, the log may take the last byte too. For "error" and a buffer
        // of 4, the usual room of 3 gives "err" and a terminator; with the flag, "erro" fills the
        // buffer and no terminator is written.
        GLsizei room = fake.logs_fill_buffer ? buffer_size : buffer_size - 1;
        copied = (GLsizei)text.size() < room ? (GLsizei)text.size() : room;
        memcpy(log, text.data(), copied);
        // Without this check, a log that fills the buffer would have its terminator written one
        // byte past the end.
        if (copied < buffer_size)
            log[copied] = 0;
    }
    if (length != NULL)
        *length = copied;
}

extern "C" {

void APIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    Record("glViewport(%d, %d, %d, %d)", x, y, width, height);
}

void APIENTRY glScissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    Record("glScissor(%d, %d, %d, %d)", x, y, width, height);
}

void APIENTRY glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
    Record("glClearColor(%g, %g, %g, %g)", red, green, blue, alpha);
}

void APIENTRY glClear(GLbitfield mask)
{
    Record("glClear(0x%X)", mask);
}

void APIENTRY glEnable(GLenum cap)
{
    Record("glEnable(0x%X)", cap);
    // Rasterizer discard is the one capability kept as state; the others are only recorded.
    if (cap == GL_RASTERIZER_DISCARD)
        fake.gl.rasterizer_discard = true;
}

void APIENTRY glDisable(GLenum cap)
{
    Record("glDisable(0x%X)", cap);
    if (cap == GL_RASTERIZER_DISCARD)
        fake.gl.rasterizer_discard = false;
}

void APIENTRY glBlendFunc(GLenum sfactor, GLenum dfactor)
{
    Record("glBlendFunc(0x%X, 0x%X)", sfactor, dfactor);
}

void APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    Record("glDrawArrays(0x%X, %d, %d)", mode, first, count);
}

void APIENTRY glFlush(void)
{
    Record("glFlush()");
}

GLenum APIENTRY glGetError(void)
{
    Record("glGetError()");
    // Each call takes one scripted error off the front, so a caller that reads until GL_NO_ERROR
    // comes to an end once the script is used up.
    if (fake.errors.empty())
        return GL_NO_ERROR;
    GLenum error = fake.errors.front();
    fake.errors.pop_front();
    return error;
}

void APIENTRY glPixelStorei(GLenum pname, GLint param)
{
    Record("glPixelStorei(0x%X, %d)", pname, param);
    // Kept because glReadPixels works out its row padding from it.
    if (pname == GL_PACK_ALIGNMENT)
        fake.pack_alignment = param;
}

// Fills the rectangle with FakePixelByte's pattern, each row padded to the pack alignment
void APIENTRY glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels)
{
    Record("glReadPixels(%d, %d, %d, %d, 0x%X, 0x%X)", x, y, width, height, format, type);
    int channels = format == GL_RGBA ? 4 : 3;
    // Any other format or type leaves the caller's pixels untouched; the call itself has been
    // recorded by then.
    if ((format != GL_RGB && format != GL_RGBA) || type != GL_UNSIGNED_BYTE)
        return;
    size_t row_bytes = (size_t)width * channels;
    // Rounds the row up to a multiple of the pack alignment: 5 RGB pixels are 15 bytes, and with
    // an alignment of 4 that gives (15 + 3) / 4 * 4 = 16. The padding bytes are never written.
    size_t stride = (row_bytes + fake.pack_alignment - 1) / fake.pack_alignment * fake.pack_alignment;
    unsigned char* bytes = (unsigned char*)pixels;
    for (GLsizei row = 0; row < height; row++) {
        for (GLsizei column = 0; column < width; column++) {
            for (int channel = 0; channel < channels; channel++)
                bytes[row * stride + column * channels + channel] = FakePixelByte(x + column, y + row, channel);
        }
    }
}

} // extern "C"

// The entries the system calls.

static void APIENTRY Fake_glAttachShader(GLuint program, GLuint shader)
{
    Record("glAttachShader(%u, %u)", program, shader);
    // Kept in attach order for glGetAttachedShaders. Deleting a shader does not take it off this
    // list.
    fake.attached_shaders[program].push_back(shader);
}

static void APIENTRY Fake_glBeginTransformFeedback(GLenum mode)
{
    Record("glBeginTransformFeedback(0x%X)", mode);
    fake.gl.feedback_active = true;
}

static void APIENTRY Fake_glBindBuffer(GLenum target, GLuint buffer)
{
    Record("glBindBuffer(0x%X, %u)", target, buffer);
    if (target == GL_ARRAY_BUFFER)
        fake.gl.array_buffer = buffer;
    if (target == GL_TRANSFORM_FEEDBACK_BUFFER)
        fake.gl.feedback_buffer = buffer;
}

static void APIENTRY Fake_glBindBufferBase(GLenum target, GLuint index, GLuint buffer)
{
    Record("glBindBufferBase(0x%X, %u, %u)", target, index, buffer);
    // As in GL, binding to an indexed point also sets the general binding of the target. A later
    // glBindBuffer changes only the general one and leaves feedback_binding as it is.
    if (target == GL_TRANSFORM_FEEDBACK_BUFFER && index < 16) {
        fake.gl.feedback_binding[index] = buffer;
        fake.gl.feedback_buffer = buffer;
    }
}

static void APIENTRY Fake_glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    Record("glBufferData(0x%X, %lld, %s, 0x%X)", target, (long long)size, data == NULL ? "NULL" : "data", usage);
    // Only a buffer bound to GL_ARRAY_BUFFER gets a store. A second call replaces the store, so a
    // pointer mapped earlier is no longer good.
    if (target == GL_ARRAY_BUFFER && fake.gl.array_buffer != 0)
        fake.stores[fake.gl.array_buffer].assign((size_t)size, FAKE_STORE_FILL);
}

static void APIENTRY Fake_glCompileShader(GLuint shader)
{
    Record("glCompileShader(%u)", shader);
}

static GLuint APIENTRY Fake_glCreateProgram(void)
{
    // A number is used up even when a scripted name replaces it, so scripting does not shift later
    // names: with next_name at 5 and a scripted 0, this returns 0 and the next shader is still 6.
    GLuint program = fake.next_name++;
    if (!fake.program_names.empty()) {
        program = fake.program_names.front();
        fake.program_names.pop_front();
    }
    Record("glCreateProgram() = %u", program);
    return program;
}

static GLuint APIENTRY Fake_glCreateShader(GLenum type)
{
    GLuint shader = fake.next_name++;
    Record("glCreateShader(0x%X) = %u", type, shader);
    // Kept so that glGetShaderiv can answer FAKE_GL_SHADER_TYPE.
    fake.shader_types[shader] = type;
    return shader;
}

// The names are listed in the record, but the stores and bindings stay as they were.
static void APIENTRY Fake_glDeleteBuffers(GLsizei n, const GLuint* buffers)
{
    std::string names;
    for (GLsizei i = 0; i < n; i++)
        AppendName(names, std::to_string(buffers[i]));
    Record("glDeleteBuffers(%d, %s)", n, names.c_str());
}

static void APIENTRY Fake_glDeleteProgram(GLuint program)
{
    Record("glDeleteProgram(%u)", program);
}

static void APIENTRY Fake_glDeleteShader(GLuint shader)
{
    Record("glDeleteShader(%u)", shader);
}

static void APIENTRY Fake_glDisableVertexAttribArray(GLuint index)
{
    Record("glDisableVertexAttribArray(%u)", index);
    // The state holds 16 attributes; a higher index is recorded and otherwise ignored.
    if (index < 16)
        fake.gl.attrib_enabled[index] = false;
}

static void APIENTRY Fake_glEnableVertexAttribArray(GLuint index)
{
    Record("glEnableVertexAttribArray(%u)", index);
    if (index < 16)
        fake.gl.attrib_enabled[index] = true;
}

static void APIENTRY Fake_glEndTransformFeedback(void)
{
    Record("glEndTransformFeedback()");
    fake.gl.feedback_active = false;
}

static void APIENTRY Fake_glGenBuffers(GLsizei n, GLuint* buffers)
{
    std::string names;
    for (GLsizei i = 0; i < n; i++) {
        // Buffers, queries, shaders and programs draw from the same counter, so a number handed
        // out here is not given to another kind of object by it.
        buffers[i] = fake.next_name++;
        AppendName(names, std::to_string(buffers[i]));
    }
    Record("glGenBuffers(%d) = %s", n, names.c_str());
}

static void APIENTRY Fake_glGetProgramInfoLog(GLuint program, GLsizei buffer_size, GLsizei* length, GLchar* log)
{
    Record("glGetProgramInfoLog(%u, %d, %s)", program, buffer_size, length == NULL ? "NULL" : "length");
    CopyInfoLog(program, buffer_size, length, log);
}

static void APIENTRY Fake_glGetShaderInfoLog(GLuint shader, GLsizei buffer_size, GLsizei* length, GLchar* log)
{
    Record("glGetShaderInfoLog(%u, %d, %s)", shader, buffer_size, length == NULL ? "NULL" : "length");
    // The size asked for is kept per shader, apart from the call text, so that it can be checked
    // as a number.
    fake.shader_log_buffer_sizes[shader] = buffer_size;
    CopyInfoLog(shader, buffer_size, length, log);
}

static void APIENTRY Fake_glLinkProgram(GLuint program)
{
    Record("glLinkProgram(%u)", program);
}

static void* APIENTRY Fake_glMapBuffer(GLenum target, GLenum access)
{
    Record("glMapBuffer(0x%X, 0x%X)", target, access);
    // Maps are numbered in call order and a failed one uses up its number too, so fake.failed_maps
    // can name a single call to fail.
    int this_map = fake.map_count++;
    // The target is not looked at: the buffer bound to GL_ARRAY_BUFFER is the one mapped. One that
    // never had glBufferData has no store and gives NULL.
    if (fake.failed_maps.count(this_map) != 0 || fake.stores.count(fake.gl.array_buffer) == 0)
        return NULL;
    // The caller gets the store itself, so what it writes is there for later maps and for
    // glGetBufferSubData without waiting for the unmap.
    return fake.stores[fake.gl.array_buffer].data();
}

static void APIENTRY Fake_glShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings,
                                         const GLint* length)
{
    Record("glShaderSource(%u, %d, %s)", shader, count, length == NULL ? "NULL" : "lengths");
    // The source is kept only when it comes as one string. It is read up to its terminator, and
    // the lengths are not used.
    if (count == 1 && strings != NULL && strings[0] != NULL)
        fake.shader_sources[shader] = strings[0];
}

static void APIENTRY Fake_glTransformFeedbackVaryings(GLuint program, GLsizei count, const GLchar* const* varyings,
                                                      GLenum mode)
{
    std::string names;
    for (GLsizei i = 0; i < count; i++) {
        AppendName(names, varyings[i]);
        // Names are added to those of earlier calls for the same program, not put in their place.
        // FakeCapturedOutputs builds its answer from this list.
        fake.varyings[program].push_back(varyings[i]);
    }
    Record("glTransformFeedbackVaryings(%u, %d, %s, 0x%X)", program, count, names.c_str(), mode);
}

static GLboolean APIENTRY Fake_glUnmapBuffer(GLenum target)
{
    Record("glUnmapBuffer(0x%X)", target);
    return GL_TRUE;
}

static void APIENTRY Fake_glUseProgram(GLuint program)
{
    Record("glUseProgram(%u)", program);
    fake.gl.program = program;
}

static void APIENTRY Fake_glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                                GLsizei stride, const void* pointer)
{
    Record("glVertexAttribPointer(%u, %d, 0x%X, %d, %d, %p)", index, size, type, normalized, stride, pointer);
    // As in GL, the attribute takes the array buffer bound at this moment, so the buffer must be
    // bound before the call and a later bind does not move the attribute.
    if (index < 16)
        fake.gl.attrib_buffer[index] = fake.gl.array_buffer;
}

static void APIENTRY Fake_glGenQueries(GLsizei n, GLuint* ids)
{
    std::string names;
    for (GLsizei i = 0; i < n; i++) {
        ids[i] = fake.next_name++;
        AppendName(names, std::to_string(ids[i]));
    }
    Record("glGenQueries(%d) = %s", n, names.c_str());
}

static void APIENTRY Fake_glDeleteQueries(GLsizei n, const GLuint* ids)
{
    // Only the first name goes into the record; an n of 0 shows 0 and does not touch ids.
    Record("glDeleteQueries(%d, %u)", n, n > 0 ? ids[0] : 0);
}

// Every query answers PARTICLE_COUNT, whatever its id or pname, as if each particle had been
// counted.
static void APIENTRY Fake_glGetQueryObjectuiv(GLuint id, GLenum pname, GLuint* params)
{
    Record("glGetQueryObjectuiv(%u, 0x%X)", id, pname);
    *params = (GLuint)PARTICLE_COUNT;
}

static void APIENTRY Fake_glBeginQuery(GLenum target, GLuint id)
{
    Record("glBeginQuery(0x%X, %u)", target, id);
    // One flag stands for all targets; the target and the id are found only in the recorded call.
    fake.gl.query_active = true;
}

static void APIENTRY Fake_glEndQuery(GLenum target)
{
    Record("glEndQuery(0x%X)", target);
    fake.gl.query_active = false;
}

static void APIENTRY Fake_glGetShaderiv(GLuint shader, GLenum pname, GLint* params)
{
    Record("glGetShaderiv(%u, 0x%X)", shader, pname);
    if (pname == GL_INFO_LOG_LENGTH)
        *params = InfoLogLength(shader);
    // A shader compiles unless the script lists it, so the source it was given plays no part. A
    // pname matched by none of these tests leaves *params alone.
    if (pname == GL_COMPILE_STATUS)
        *params = fake.uncompiled_shaders.count(shader) != 0 ? GL_FALSE : GL_TRUE;
    if (pname == FAKE_GL_SHADER_TYPE)
        *params = (GLint)fake.shader_types[shader];
}

static void APIENTRY Fake_glGetProgramiv(GLuint program, GLenum pname, GLint* params)
{
    Record("glGetProgramiv(%u, 0x%X)", program, pname);
    if (pname == GL_INFO_LOG_LENGTH)
        *params = InfoLogLength(program);
    // Linking works the same way: only a program listed in fake.unlinked_programs fails.
    if (pname == GL_LINK_STATUS)
        *params = fake.unlinked_programs.count(program) != 0 ? GL_FALSE : GL_TRUE;
    // Called for every pname. The two answered above are not among those it tests for, so it does
    // not overwrite them.
    FakeCompanionProgramParameter(program, pname, params);
}

// The entries nothing calls only record that they were reached.
// The GL names are macros here, so they are pasted and quoted before being passed on.
#define FAKE_STUB_CALLED(result, fake_name, text, params)
// The cast of 0 fits numbers and pointers, and also void, since a void function may return a void
// expression. One body therefore serves every result type.
#define FAKE_STUB_UNUSED(result, fake_name, text, params)                                                              \
    static result APIENTRY fake_name params                                                                            \
    {                                                                                                                  \
        Record(text "()");                                                                                             \
        return (result)0;                                                                                              \
    }
// The use column picks the macro by pasting. CALLED expands to nothing because such an entry is
// written by hand above, while UNUSED generates a stub. An entry marked CALLED but not written
// above stops the build at the table below, which names its function.
#define FAKE_STUB(result, name, params, use) FAKE_STUB_##use(result, Fake_##name, #name, params)
GL_ENTRY_POINT_LIST(FAKE_STUB)

#define FAKE_ENTRY(result, name, params, use)                                                                          \
    {#name, reinterpret_cast<PROC>(reinterpret_cast<void (*)(void)>(Fake_##name))},

PROC FakeGlEntryPoint(const char* name)
{
    // The table's entries that only the companions call answer as the companions need
    PROC companion_entry = FakeCompanionGlEntryPoint(name);
    // The companions' table is asked first, so a name found in both tables gets the companion's
    // function and not the one in this file.
    if (companion_entry != NULL)
        return companion_entry;
    // Holds a row for every entry in the list, stubs included, and is built on the first call that
    // gets this far. A name in neither table gives NULL.
    static const std::map<std::string, PROC> entries = {GL_ENTRY_POINT_LIST(FAKE_ENTRY)};
    auto found = entries.find(name);
    return found == entries.end() ? NULL : found->second;
}
