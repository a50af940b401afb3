// The fake's GL side for the companion programs: glGetString, and the entries
// that tell what a program holds, captures and reads.
#include <string.h>

#include <map>
#include <string>

#include "gl/companion_gl.h"
#include "tests/support/fake/fake.h"

// Defined in fake_win32.cpp. The entries below call it before they look at the script, so an
// on_call hook can still change the answer to the very call that set it off.
void Record(const char* format, ...);

// A list scripted in fake.captured wins, even an empty one. Otherwise the list is built from the
// names passed to glTransformFeedbackVaryings, in that order. The result is a copy, so changing it
// does not change the script.
std::vector<FakeVariable> FakeCapturedOutputs(GLuint program)
{
    // count() is used because operator[] would add an empty list, and that list would hide the
    // varyings from the next call.
    if (fake.captured.count(program) != 0)
        return fake.captured[program];
    std::vector<FakeVariable> asked;
    // Only names are known here, so each is given as a single vec4 with location -1, whatever the
    // shader declares.
    for (const std::string& name : fake.varyings[program])
        asked.push_back({name, GL_FLOAT_VEC4, 1, -1});
    return asked;
}

// The pointer leads into the caller's vector and is good only while that vector lives unchanged.
// The index is unsigned, so one comparison covers the whole range.
static const FakeVariable* VariableAt(const std::vector<FakeVariable>& variables, GLuint index)
{
    return index < variables.size() ? &variables[index] : NULL;
}

// Fake_glGetProgramiv passes every pname here after its own two. A pname that matches nothing
// leaves *params as the caller had it.
void FakeCompanionProgramParameter(GLuint program, GLenum pname, GLint* params)
{
    // For a program the script does not know, operator[] adds an empty list, so this count and the
    // three below come out as 0.
    if (pname == GL_ATTACHED_SHADERS)
        *params = (GLint)fake.attached_shaders[program].size();
    if (pname == GL_TRANSFORM_FEEDBACK_VARYINGS)
        *params = (GLint)FakeCapturedOutputs(program).size();
    if (pname == GL_ACTIVE_ATTRIBUTES)
        *params = (GLint)fake.inputs[program].size();
    if (pname == GL_ACTIVE_UNIFORMS)
        *params = (GLint)fake.uniforms[program].size();
    // Layout values are answered only for a program with a scripted geometry layout; for another
    // program *params is left alone.
    if (fake.geometry_layouts.count(program) != 0) {
        const FakeGeometryLayout& layout = fake.geometry_layouts[program];
        if (pname == GL_GEOMETRY_INPUT_TYPE)
            *params = layout.input;
        if (pname == GL_GEOMETRY_OUTPUT_TYPE)
            *params = layout.output;
        if (pname == GL_GEOMETRY_VERTICES_OUT)
            *params = layout.max_vertices;
    }
}

// Copies a variable's name as GL does: cut to the buffer, always terminated
static void CopyName(const std::string& name, GLsizei buffer_size, GLsizei* length, GLchar* buffer)
{
    GLsizei copied = 0;
    if (buffer_size > 0) {
        // One byte is held back for the terminator: the 8 letters of "velocity" in a buffer of 5
        // give min(8, 4) = 4, so "velo" and a 0 at index 4. The length reported leaves the
        // terminator out.
        copied = (GLsizei)name.size() < buffer_size - 1 ? (GLsizei)name.size() : buffer_size - 1;
        memcpy(buffer, name.data(), copied);
        buffer[copied] = 0;
    }
    if (length != NULL)
        *length = copied;
}

extern "C" {

const GLubyte* APIENTRY glGetString(GLenum name)
{
    Record("glGetString(0x%X)", name);
    auto found = fake.gl_strings.find(name);
    // The text belongs to fake.gl_strings, so the pointer is good until that entry changes or the
    // fake is reset. A name not scripted gives NULL.
    return found == fake.gl_strings.end() ? NULL : reinterpret_cast<const GLubyte*>(found->second.c_str());
}

// Script: fake.gl_integers by name; 0, "no limit known", for any other
void APIENTRY glGetIntegerv(GLenum pname, GLint* data)
{
    Record("glGetIntegerv(0x%X)", pname);
    auto found = fake.gl_integers.find(pname);
    *data = found == fake.gl_integers.end() ? 0 : found->second;
}

} // extern "C"

// The variable at index as the three glGetActive*-like entries give it; nothing
// past the end, as a driver leaves the outputs then
static void AnswerVariable(const std::vector<FakeVariable>& variables, GLuint index, GLsizei buffer_size,
                           GLsizei* length, GLint* size, GLenum* type, GLchar* name)
{
    // This points into variables, which the callers keep alive for the whole call, so the name can
    // be copied from it without a copy of the list.
    const FakeVariable* variable = VariableAt(variables, index);
    if (variable == NULL)
        return;
    CopyName(variable->name, buffer_size, length, name);
    *size = variable->size;
    *type = variable->type;
}

// Gives the names in the order they were attached, at most max_count of them: with two attached
// and max_count 1, the first is written and the count is 1.
static void APIENTRY Fake_glGetAttachedShaders(GLuint program, GLsizei max_count, GLsizei* count, GLuint* shaders)
{
    Record("glGetAttachedShaders(%u, %d)", program, max_count);
    const std::vector<GLuint>& attached = fake.attached_shaders[program];
    GLsizei copied = 0;
    for (; copied < max_count && copied < (GLsizei)attached.size(); copied++)
        shaders[copied] = attached[copied];
    if (count != NULL)
        *count = copied;
}

static void APIENTRY Fake_glGetTransformFeedbackVarying(GLuint program, GLuint index, GLsizei buffer_size,
                                                        GLsizei* length, GLsizei* size, GLenum* type, GLchar* name)
{
    Record("glGetTransformFeedbackVarying(%u, %u)", program, index);
    // The list returned is a temporary that lives until AnswerVariable returns, long enough for
    // the pointer taken into it.
    AnswerVariable(FakeCapturedOutputs(program), index, buffer_size, length, size, type, name);
}

static void APIENTRY Fake_glGetActiveAttrib(GLuint program, GLuint index, GLsizei buffer_size, GLsizei* length,
                                            GLint* size, GLenum* type, GLchar* name)
{
    Record("glGetActiveAttrib(%u, %u)", program, index);
    AnswerVariable(fake.inputs[program], index, buffer_size, length, size, type, name);
}

static void APIENTRY Fake_glGetActiveUniform(GLuint program, GLuint index, GLsizei buffer_size, GLsizei* length,
                                             GLint* size, GLenum* type, GLchar* name)
{
    Record("glGetActiveUniform(%u, %u)", program, index);
    AnswerVariable(fake.uniforms[program], index, buffer_size, length, size, type, name);
}

static GLint APIENTRY Fake_glGetAttribLocation(GLuint program, const GLchar* name)
{
    // Recorded as the table's other entries zuna never calls are
    Record("glGetAttribLocation()");
    // The location comes from the scripted variable, not from its place in the list, so the two
    // may differ. A name not found gives -1, as in GL.
    for (const FakeVariable& input : fake.inputs[program])
        if (input.name == name)
            return input.location;
    return -1;
}

// Reads what the fake's buffer store holds, as glMapBuffer would show it
static void APIENTRY Fake_glGetBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, void* data)
{
    Record("glGetBufferSubData()");
    // Any target other than the transform feedback one reads the buffer bound to GL_ARRAY_BUFFER.
    GLuint buffer = target == GL_TRANSFORM_FEEDBACK_BUFFER ? fake.gl.feedback_buffer : fake.gl.array_buffer;
    const std::vector<unsigned char>& store = fake.stores[buffer];
    // The read must lie wholly inside the store: 8 bytes at offset 8 of a 12-byte store end at 16,
    // so nothing is copied and the failed read is counted. A buffer never filled has an empty
    // store, so every read of it ends the same way.
    if (offset >= 0 && size > 0 && (size_t)(offset + size) <= store.size())
        memcpy(data, store.data() + offset, (size_t)size);
    else
        fake.reads_past_store++;
}

// Answers 0 for any query, unlike glGetQueryObjectuiv, which answers PARTICLE_COUNT.
static void APIENTRY Fake_glGetQueryObjectui64v(GLuint id, GLenum pname, GLuint64* params)
{
    Record("glGetQueryObjectui64v(%u, 0x%X)", id, pname);
    *params = 0;
}

// A driver that offers no extension by index
static const GLubyte* APIENTRY Fake_glGetStringi(GLenum name, GLuint index)
{
    Record("glGetStringi(0x%X, %u)", name, index);
    return NULL;
}

// Recorded only: no companion's test over the fake reads what a copy made
static void APIENTRY Fake_glCopyBufferSubData(GLenum read_target, GLenum write_target, GLintptr read_offset,
                                              GLintptr write_offset, GLsizeiptr size)
{
    // The offsets and the size are as wide as a pointer, which long need not be, so they are cast
    // to match %ld.
    Record("glCopyBufferSubData(0x%X, 0x%X, %ld, %ld, %ld)", read_target, write_target, (long)read_offset,
           (long)write_offset, (long)size);
}

// Makes one row of the table below. The name is quoted and pasted directly, which keeps it from
// being expanded first if it is a macro. The cast goes through void (*)(void), the usual step
// between unrelated function types.
#define FAKE_COMPANION_ENTRY(result, name, params, need)                                                               \
    {#name, reinterpret_cast<PROC>(reinterpret_cast<void (*)(void)>(Fake_##name))},

PROC FakeCompanionGlEntryPoint(const char* name)
{
    // Built on the first call and kept. Each row from the macro ends in a comma, so the two rows
    // written by hand can follow the list.
    static const std::map<std::string, PROC> entries = {
        COMPANION_GL_ENTRY_POINT_LIST(FAKE_COMPANION_ENTRY){
            "glGetAttribLocation", reinterpret_cast<PROC>(reinterpret_cast<void (*)(void)>(Fake_glGetAttribLocation))},
        {"glGetBufferSubData", reinterpret_cast<PROC>(reinterpret_cast<void (*)(void)>(Fake_glGetBufferSubData))}};
    auto found = entries.find(name);
    // NULL tells FakeGlEntryPoint to go on to its own table.
    return found == entries.end() ? NULL : found->second;
}
