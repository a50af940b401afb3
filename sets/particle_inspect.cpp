/*
 * Shows what a shader did for one particle by running an instrumented copy of it on the driver.
 * The copy is run many times on the same inputs, and each invocation captures one record of the
 * run through transform feedback. The records are read back, joined into values and decoded into
 * lines of text, along with the first value that went non-finite and what its operands were. The
 * update and the draw's stages share this path: a copy is instrumented first, built when it is
 * first inspected, and kept with its buffers until it is deleted.
 */
#include "sets/particle_inspect.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "gl/companion_gl.h"
#include "gl/gl_work.h"
#include "particles/particle_passes.h"
#include "sets/findings.h"
#include "shaders/program_builder.h"

// The uniform the copy reads in place of gl_VertexID: the particle run
static const char VERTEX_ID_UNIFORM[] = "zuna_vertex_id";
// A record's two captures, four words each
static const int RECORD_WORDS = 4;

// A null text is instrumented as an empty one. Nothing is sent to the driver here: a text that
// can't be parsed leaves its reason in why_not, and BuildInspectCopy then refuses to build it.
void InstrumentCopy(InspectCopy* copy, const std::string& file, const char* text)
{
    copy->file = file;
    copy->stage = InstrumentStage(file, text != nullptr ? text : "", GL_VERTEX_SHADER);
    copy->why_not = copy->stage.parsed ? "" : copy->stage.why_not;
}

// Which stream each of the copy's inputs takes: the one the real program's input
// of the same name reads, as the real update binds stream i at location i
static void MatchInputs(InspectCopy* copy, GLuint real_program)
{
    GLint count = 0;
    glGetProgramiv(copy->program, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; i++) {
        GLchar name[256] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(copy->program, i, sizeof(name), &length, &size, &type, name);
        // Built-in inputs are listed among the active attributes but have no location a stream
        // could be bound to.
        if (strncmp(name, "gl_", 3) == 0)
            continue;
        GLint at = glGetAttribLocation(copy->program, name);
        if (at < 0 || at >= STREAM_COUNT)
            continue;
        // The two programs may place the same name differently. If the copy has an input at
        // location 2 that the real program has at 1, stream_at[2] becomes 1. An input the real
        // program doesn't have gets -1, which FillInputs turns into the default value. With no
        // real program, the copy's own location is taken as the stream.
        GLint real_at = real_program != 0 ? glGetAttribLocation(real_program, name) : at;
        copy->stream_at[at] = real_at >= 0 && real_at < STREAM_COUNT ? real_at : -1;
    }
}

bool BuildInspectCopy(InspectCopy* copy, GLuint real_program)
{
    if (copy->built)
        return copy->program != 0;
    // Set before the attempt, so a copy that failed isn't compiled again for every particle
    // inspected. Later calls return false and why_not still holds the reason.
    copy->built = true;
    if (!copy->stage.parsed)
        return false;
    // A geometry stage's copy runs after the draw's vertex stage
    bool geometry = copy->kind == GL_GEOMETRY_SHADER;
    // For a vertex stage only the first entry is passed on, and the second is ignored. For a
    // geometry stage the instrumented text is the second entry, with vertex_text feeding it.
    StageText texts[2] = {{GL_VERTEX_SHADER, geometry ? copy->vertex_text.c_str() : copy->stage.text.c_str(), GL_WORK_OWN},
                          {GL_GEOMETRY_SHADER, copy->stage.text.c_str(), GL_WORK_OWN}};
    // These pointers lead into the strings of copy->stage.captured, which must stay unchanged
    // until the build below returns.
    std::vector<const char*> captured;
    for (const std::string& name : copy->stage.captured)
        captured.push_back(name.c_str());
    copy->program = BuildProgramFromTexts(texts, geometry ? 2 : 1, captured.data(), (int)captured.size(), GL_WORK_OWN);
    if (copy->program == 0) {
        copy->why_not = "its instrumented copy does not build on this driver";
        return false;
    }
    // This is -1 when the linked copy doesn't use the uniform, and RunCopy then skips setting it.
    copy->vertex_id_location = glGetUniformLocation(copy->program, VERTEX_ID_UNIFORM);
    MatchInputs(copy, real_program);
    return true;
}

// Deleting program 0 does nothing, so a copy that was never built can be passed. A capacity above
// 0 is the sign that MakeRoom has generated the buffers. The copy ends up as new and has to be
// instrumented again before use.
void DeleteInspectCopy(InspectCopy* copy)
{
    glDeleteProgram(copy->program);
    if (copy->capacity > 0) {
        glDeleteBuffers(STREAM_COUNT, copy->inputs);
        glDeleteBuffers(2, copy->records);
    }
    *copy = InspectCopy();
}

// --- Values as the lines show them ---

static bool NonFinite(uint32_t bits)
{
    // A float is infinite or NaN when its eight exponent bits are all set. 1.0 is 3f800000 and
    // fails the test; 7f800000 and 7fc00000 pass. The test means nothing on an integer's bits, so
    // callers check that the value is a float.
    return (bits & 0x7F800000u) == 0x7F800000u;
}

enum BaseType { BASE_FLOAT, BASE_INT, BASE_UINT, BASE_BOOL };

// Each test asks whether the type begins with the word, so ivec3 counts as int and "uint" is not
// mistaken for "int". A type that matches none is shown as float.
static BaseType BaseOf(const InstrumentedNode& node)
{
    if (node.is_float)
        return BASE_FLOAT;
    const std::string& type = node.type;
    if (type.rfind("uint", 0) == 0 || type.rfind("uvec", 0) == 0)
        return BASE_UINT;
    if (type.rfind("bool", 0) == 0 || type.rfind("bvec", 0) == 0)
        return BASE_BOOL;
    if (type.rfind("int", 0) == 0 || type.rfind("ivec", 0) == 0)
        return BASE_INT;
    return BASE_FLOAT;
}

// The components a record carries: a matrix's column ("mat3", "mat2x3": its rows), else all up to 4
static int ComponentsAPiece(const InstrumentedNode& node)
{
    // A mat2 has four components and fits one record whole. A mat2x3 has six: the number after the
    // 'x' gives three rows, so two records of three. A mat3 has no 'x', so the number after "mat"
    // serves, giving three records of three.
    if (node.components <= 4)
        return node.components;
    const std::string& type = node.type;
    size_t by = type.find('x');
    int rows = 0;
    if (type.rfind("mat", 0) == 0)
        rows = atoi(type.c_str() + (by != std::string::npos ? by + 1 : 3));
    return rows > 0 && rows <= 4 ? rows : 4;
}

static std::string ComponentText(const InstrumentedNode& node, uint32_t bits)
{
    // The record holds raw bits, and the same word reads differently by type: ffffffff is -1 as an
    // int and 4294967295 as a uint.
    switch (BaseOf(node)) {
    case BASE_INT:
        return std::to_string((int32_t)bits);
    case BASE_UINT:
        return std::to_string(bits);
    case BASE_BOOL:
        return bits != 0 ? "true" : "false";
    default:
        return FloatText(bits);
    }
}

static std::string ValueText(const InstrumentedNode& node, const std::vector<uint32_t>& bits)
{
    if (bits.size() == 1)
        return ComponentText(node, bits[0]);
    std::string text = "(";
    for (size_t i = 0; i < bits.size(); i++)
        text += (i > 0 ? ", " : "") + ComponentText(node, bits[i]);
    return text + ")";
}

// The value and its bits, as the trace gives a stream: "(0.5, 1) (bits 3f000000 3f800000)"
static std::string ValueWithBits(const InstrumentedNode& node, const std::vector<uint32_t>& bits)
{
    std::string text = ValueText(node, bits);
    // A bool's bits would add nothing to true or false, so they are left off.
    if (BaseOf(node) == BASE_BOOL)
        return text;
    text += " (bits";
    for (uint32_t word : bits) {
        char hex[16];
        snprintf(hex, sizeof(hex), " %08x", word);
        text += hex;
    }
    return text + ")";
}

// One value the run made: its records joined (a matrix's columns)
struct RunValue {
    int node = -1;
    int depth = 0;
    // The index of the value's first record, which DecodeInspect compares with the bound on what
    // is shown.
    int first_record = 0;
    std::vector<uint32_t> bits;
};

// Turns the records into values in the order they were made. A record whose node number lies
// outside the stage's list is dropped, so later code may index stage.nodes by a value's node
// without checking.
static std::vector<RunValue> JoinRecords(const InstrumentedStage& stage, const std::vector<InspectRecord>& records)
{
    std::vector<RunValue> values;
    for (size_t i = 0; i < records.size(); i++) {
        const InspectRecord& record = records[i];
        if (record.node < 0 || record.node >= (int)stage.nodes.size())
            continue;
        const InstrumentedNode& node = stage.nodes[record.node];
        // A record continues the last value only if it is a later piece of the same node and that
        // value still lacks components. A mat3's pieces 0, 1 and 2 thus join into nine words,
        // while the same statement run again in a loop begins with piece 0 and starts a new value.
        bool goes_on = !values.empty() && record.piece > 0 && values.back().node == record.node &&
                       (int)values.back().bits.size() < node.components;
        if (!goes_on) {
            values.push_back(RunValue());
            values.back().node = record.node;
            values.back().depth = record.depth;
            values.back().first_record = (int)i;
        }
        // The last piece is cut to the room left, so a value never exceeds its node's components.
        // A node with none gets an empty value, which still marks that the statement ran.
        int room = node.components - (int)values.back().bits.size();
        int take = ComponentsAPiece(node) < room ? ComponentsAPiece(node) : room;
        for (int c = 0; c < take; c++)
            values.back().bits.push_back(record.bits[c]);
    }
    return values;
}

static std::string Place(const std::string& file, const InstrumentedNode& node)
{
    return file + ":" + std::to_string(node.line) + ":" + std::to_string(node.column) + ": ";
}

// The stream an output node is (its name the last word of its text), or -1
static int StreamOfOutput(const InstrumentedNode& node)
{
    // A text such as "vec4 nextpos;" is reduced to "nextpos" by taking what follows the last blank
    // and dropping the semicolon.
    size_t space = node.text.find_last_of(" \t");
    std::string name = space == std::string::npos ? node.text : node.text.substr(space + 1);
    while (!name.empty() && name.back() == ';')
        name.pop_back();
    for (int stream = 0; stream < STREAM_COUNT; stream++)
        if (name == CAPTURE_NAMES[stream])
            return stream;
    return -1;
}

// --- The first non-finite value ---

static const char* const COMPONENT_NAMES[4] = {"x", "y", "z", "w"};

static std::string ComponentName(size_t index, size_t count)
{
    // Up to four components are named x to w. Beyond that, as in a matrix, the index into the
    // joined words is given, such as "[5]".
    if (count <= 4)
        return COMPONENT_NAMES[index];
    std::string name = "[";
    name += std::to_string(index);
    return name + "]";
}

// "NaN", "+Inf" or "-Inf"
static std::string NonFiniteWord(uint32_t bits)
{
    // Holds only for bits that NonFinite has accepted: any mantissa bit means NaN, and none means
    // infinity with the sign in the top bit. So 7fc00000 is NaN and ff800000 is -Inf.
    if ((bits & 0x007FFFFFu) != 0)
        return "NaN";
    return (bits & 0x80000000u) != 0 ? "-Inf" : "+Inf";
}

// "is NaN", or for a vector "is NaN in y, z: (1, nan, nan)"
static std::string NonFiniteText(const InstrumentedNode& node, const std::vector<uint32_t>& bits)
{
    std::string word, where;
    bool mixed = false;
    for (size_t i = 0; i < bits.size(); i++) {
        if (!NonFinite(bits[i]))
            continue;
        std::string this_word = NonFiniteWord(bits[i]);
        // The first kind met is kept in `word`, and a different one later sets `mixed`. (nan, inf)
        // then reads "is not finite in x, y" instead of naming one kind for both.
        mixed = mixed || (!word.empty() && this_word != word);
        word = word.empty() ? this_word : word;
        if (!where.empty())
            where += ", ";
        where += ComponentName(i, bits.size());
    }
    if (mixed)
        word = "not finite";
    if (bits.size() == 1)
        return "is " + word;
    return "is " + word + " in " + where + ": " + ValueText(node, bits);
}

static bool AllFinite(const std::vector<uint32_t>& bits)
{
    for (uint32_t word : bits)
        if (NonFinite(word))
            return false;
    return true;
}

// An operand's value as the run last gave it before value `before`: false when none recorded
static bool OperandValue(const InstrumentedStage& stage, const std::vector<RunValue>& values, size_t before,
                         int operand, std::vector<uint32_t>* bits)
{
    // The search runs backwards from just before the value, so in a loop an operand gives its
    // latest evaluation, not its first. The value at `before` itself is left out.
    for (size_t i = before; i-- > 0;)
        if (values[i].node == operand) {
            *bits = values[i].bits;
            return true;
        }
    // Constants with no record of their own take their bits from the instrumented stage.
    if (operand >= 0 && operand < (int)stage.nodes.size() && stage.nodes[operand].kind == NODE_CONSTANT) {
        *bits = stage.nodes[operand].constant_bits;
        return true;
    }
    return false;
}

static bool IsFunctionCall(const std::string& operation)
{
    // Tells a call from an operator by the first character: "sqrt" is a call and "/" is not. The
    // words return and if also begin with a letter but take no arguments in that sense.
    return !operation.empty() && (isalpha((unsigned char)operation[0]) || operation[0] == '_') &&
           operation != "return" && operation != "if";
}

// Says what went into the value at `at`, as in "its operands a is 0 and b is 0" or "its argument x
// is -1". A variable has no operands, so it is reported as having held the value when read. An
// operand with no value is still named, so the reader sees what is not known.
static std::string OperandsText(const InstrumentedStage& stage, const std::vector<RunValue>& values, size_t at)
{
    const InstrumentedNode& node = stage.nodes[values[at].node];
    if (node.operands.empty())
        return node.kind == NODE_SYMBOL ? "it held that value when read" : "";
    std::vector<std::string> parts;
    for (int operand : node.operands) {
        if (operand < 0 || operand >= (int)stage.nodes.size())
            continue;
        std::vector<uint32_t> bits;
        const InstrumentedNode& of = stage.nodes[operand];
        if (OperandValue(stage, values, at, operand, &bits))
            parts.push_back(of.text + " is " + ValueText(of, bits));
        else
            parts.push_back(of.text + " (its value not recorded)");
    }
    bool call = IsFunctionCall(node.operation);
    std::string text = std::string("its ") + (call ? "argument" : "operand") + (parts.size() > 1 ? "s " : " ");
    for (size_t i = 0; i < parts.size(); i++)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

// The first float value gone non-finite whose operands, as last recorded, are all finite
static int FirstMadeNonFinite(const InstrumentedStage& stage, const std::vector<RunValue>& values)
{
    // Separates where a bad value arose from where it only spread. If a = 0.0 / 0.0 is followed by
    // b = a * 2.0, the division has finite operands and is returned, while b has a NaN operand and
    // is passed over. A variable that was already NaN when first read has no operands, so it
    // counts as the origin. Outputs are left out.
    for (size_t i = 0; i < values.size(); i++) {
        const InstrumentedNode& node = stage.nodes[values[i].node];
        if (!node.is_float || node.kind == NODE_OUTPUT || AllFinite(values[i].bits))
            continue;
        bool operands_finite = true;
        for (int operand : node.operands) {
            std::vector<uint32_t> bits;
            // Only float operands are tested, since an int of -1 has the bits of a NaN. An operand
            // with no recorded value doesn't count against the rest, so the result rests on what
            // was recorded.
            if (operand >= 0 && operand < (int)stage.nodes.size() && stage.nodes[operand].is_float &&
                OperandValue(stage, values, i, operand, &bits))
                operands_finite = operands_finite && AllFinite(bits);
        }
        if (operands_finite)
            return (int)i;
    }
    return -1;
}

// The expression's text; a statement's without its ';'
static std::string Named(const InstrumentedNode& node)
{
    std::string text = node.text;
    while (!text.empty() && (text.back() == ';' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Makes the report from records already read back, without touching the GL. The records must be in
// the order they ran. real_outputs is what the real update wrote for this particle, or null when
// there is nothing to compare with. With in_place the outputs are listed where they were written,
// otherwise after the statements.
ParticleInspect DecodeInspect(const InstrumentedStage& stage, const std::string& file,
                              const std::vector<InspectRecord>& records,
                              const uint32_t (*real_outputs)[PARTICLE_WORDS], int particle, int frame,
                              bool in_place)
{
    ParticleInspect inspect;
    inspect.particle = particle;
    inspect.frame = frame;
    // The run's full count is taken from the first record and can exceed the number of records
    // read. The two checks on the count further down depend on that difference.
    inspect.records_made = records.empty() ? 0 : records[0].made;
    std::vector<RunValue> values = JoinRecords(stage, records);

    // The statements as they ran, up to the bound
    bool output_seen[STREAM_COUNT] = {};
    bool outputs_equal = real_outputs != nullptr;
    std::vector<std::string> output_lines;
    for (const RunValue& value : values) {
        const InstrumentedNode& node = stage.nodes[value.node];
        if (node.kind == NODE_OUTPUT) {
            int stream = StreamOfOutput(node);
            if (stream >= 0 && value.bits.size() == PARTICLE_WORDS) {
                inspect.output_recorded[stream] = true;
                for (int c = 0; c < PARTICLE_WORDS; c++)
                    inspect.outputs[stream][c] = value.bits[c];
            }
            std::string line = Place(file, node) + Named(node) + " -> ";
            // A geometry stage can write its outputs once for each vertex it emits, so for the
            // draw they keep their place among the statements and fall under the same bound. The
            // update's are held back in output_lines and are shown even when the statements are
            // cut short.
            if (in_place) {
                if (value.first_record < INSPECT_SHOWN_RECORDS)
                    inspect.lines.push_back(line + ValueWithBits(node, value.bits));
                continue;
            }
            if (stream < 0 || real_outputs == nullptr) {
                output_lines.push_back(line + ValueWithBits(node, value.bits));
                continue;
            }
            output_seen[stream] = true;
            // The real run's value is the one shown; the copy's beside it where it differs
            std::vector<uint32_t> real(real_outputs[stream], real_outputs[stream] + PARTICLE_WORDS);
            line += ValueWithBits(node, real) + ", as the real run wrote it";
            // The comparison is of bits, not of floats. Two NaNs with the same bits are equal,
            // while 0.0 and -0.0 differ.
            if (value.bits != real) {
                line += ", but the instrumented copy's run gave " + ValueWithBits(node, value.bits) +
                        ": it differs from the real run here";
                outputs_equal = false;
            }
            output_lines.push_back(line);
            continue;
        }
        if (node.kind != NODE_STATEMENT)
            continue;
        // Adds 1 for each EmitVertex that ran. This stands before the bound is checked, so points
        // emitted after the last statement shown are counted too.
        inspect.emitted += node.operation == "EmitVertex";
        if (value.first_record >= INSPECT_SHOWN_RECORDS)
            continue;
        std::string indent((size_t)value.depth * 2, ' ');
        // A statement that gives no value (a void call, a break) is shown as it ran
        std::string shown = value.bits.empty() ? "" : " -> " + ValueWithBits(node, value.bits);
        inspect.lines.push_back(Place(file, node) + indent + node.text + shown);
    }
    // There are two limits. Past the first, statements are no longer shown, but the outputs still
    // are. Past the second, the records themselves were not all read, and the outputs are missing
    // as well.
    inspect.cut = inspect.records_made > INSPECT_SHOWN_RECORDS;
    if (inspect.cut)
        inspect.lines.push_back(file + ": the run made " + Grouped(inspect.records_made) +
                                " records: the statements shown stop at the first " + Grouped(INSPECT_SHOWN_RECORDS) +
                                " (the bound)");
    if (inspect.records_made > (int)records.size())
        inspect.lines.push_back(file + ": the outputs come after the first " + Grouped((long long)records.size()) +
                                " records, the most read: they are not shown");
    for (const std::string& line : output_lines)
        inspect.lines.push_back(line);
    if (real_outputs != nullptr)
        for (int stream = 0; stream < STREAM_COUNT; stream++)
            if (!output_seen[stream]) {
                outputs_equal = false;
                // A missing output makes the comparison fail in either case. It gets a line of its
                // own only if all records were read; otherwise the line above has already said why
                // it is absent.
                if (inspect.records_made <= (int)records.size())
                    inspect.lines.push_back(file + ": " + CAPTURE_NAMES[stream] +
                                            ": the copy's run recorded no value for it, so it cannot be held "
                                            "against the real run's");
            }
    inspect.outputs_equal = outputs_equal;

    // This looks through all values read, not only those shown, so the error can name a statement
    // beyond the last line listed.
    int origin = FirstMadeNonFinite(stage, values);
    if (origin >= 0) {
        const RunValue& value = values[origin];
        const InstrumentedNode& node = stage.nodes[value.node];
        inspect.non_finite = true;
        inspect.line = node.line;
        inspect.column = node.column;
        std::string operands = OperandsText(stage, values, origin);
        inspect.error = Named(node) + " " + NonFiniteText(node, value.bits) + " for particle " +
                        std::to_string(particle) + " in frame " + std::to_string(frame) +
                        (operands.empty() ? "" : ": " + operands);
    }
    return inspect;
}

std::string InspectErrorLine(const std::string& file, const ParticleInspect& inspect)
{
    if (!inspect.non_finite)
        return "";
    return file + ":" + std::to_string(inspect.line) + ":" + std::to_string(inspect.column) +
           ": error: " + inspect.error;
}

// --- The run on the driver ---

// Room for `count` invocations: the state repeated in each input, and the two captures
static void MakeRoom(InspectCopy* copy, int count)
{
    // Room only grows: a smaller run reuses the larger buffers. Each invocation takes 16 bytes in
    // each of the two record buffers, so 100 invocations need 1600. The input buffers are only
    // generated here and get their storage in FillInputs on every run.
    if (copy->capacity >= count)
        return;
    if (copy->capacity == 0) {
        glGenBuffers(STREAM_COUNT, copy->inputs);
        glGenBuffers(2, copy->records);
    }
    for (GLuint buffer : copy->records) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)count * RECORD_WORDS * 4, NULL, GL_STREAM_COPY);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    copy->capacity = count;
}

static void FillInputs(InspectCopy* copy, const uint32_t inputs[][PARTICLE_WORDS], int count)
{
    // An input the real program reads from no stream reads GL's default, (0, 0, 0, 1)
    const uint32_t unread[PARTICLE_WORDS] = {0, 0, 0, 0x3f800000u};
    std::vector<uint32_t> words((size_t)count * PARTICLE_WORDS);
    for (int at = 0; at < STREAM_COUNT; at++) {
        const uint32_t* state = copy->stream_at[at] >= 0 ? inputs[copy->stream_at[at]] : unread;
        // Every invocation reads the same state, so all of them follow the same path through the
        // shader and their records belong to one run.
        for (int i = 0; i < count; i++)
            memcpy(&words[(size_t)i * PARTICLE_WORDS], state, sizeof(uint32_t) * PARTICLE_WORDS);
        glBindBuffer(GL_ARRAY_BUFFER, copy->inputs[at]);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)words.size() * 4, words.data(), GL_STREAM_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// `count` invocations of the copy on the particle; invocation j captures record j
static std::vector<InspectRecord> RunCopy(InspectCopy* copy, const uint32_t inputs[][PARTICLE_WORDS], int particle,
                                          int count)
{
    MakeRoom(copy, count);
    FillInputs(copy, inputs, count);
    // Uniforms stay as the program's link left them, as zuna sets none in either
    // pass: its own alone is set
    glUseProgram(copy->program);
    if (copy->vertex_id_location >= 0)
        glUniform1i(copy->vertex_id_location, particle);
    glUseProgram(0);
    RunParticleUpdate({.program = copy->program,
                       .captures = copy->records,
                       .capture_count = 2,
                       .count = count,
                       .work = copy->draw ? GL_WORK_DRAW_PASS : GL_WORK_UPDATE_PASS,
                       .sources = copy->inputs});
    // The record buffers are taken off the capture points once the run is over, so that no later
    // transform feedback writes into them by leftover binding.
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 1, 0);
    std::vector<uint32_t> tags((size_t)count * RECORD_WORDS), bits((size_t)count * RECORD_WORDS);
    glBindBuffer(GL_ARRAY_BUFFER, copy->records[0]);
    // The read waits for the GPU to finish the run.
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)tags.size() * 4, tags.data());
    glBindBuffer(GL_ARRAY_BUFFER, copy->records[1]);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)bits.size() * 4, bits.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    std::vector<InspectRecord> records;
    for (int j = 0; j < count; j++) {
        const uint32_t* tag = &tags[(size_t)j * RECORD_WORDS];
        // The node number is stored plus one, so that 0 can mean no record and node 0 still be
        // told apart from it. Records fill the buffer from the front, so the first empty one ends
        // the list.
        if (tag[0] == 0)
            break;
        InspectRecord record;
        record.node = (int)tag[0] - 1;
        record.made = (int)tag[1];
        record.piece = (int)tag[2];
        record.depth = (int)tag[3];
        memcpy(record.bits, &bits[(size_t)j * RECORD_WORDS], sizeof(record.bits));
        records.push_back(record);
    }
    return records;
}

// Builds the copy if needed, runs it and decodes the result. When it can't be built, the report
// holds only the particle, the frame and the reason. `inputs` must hold four words for each
// stream.
ParticleInspect InspectParticle(InspectCopy* copy, GLuint real_program, const uint32_t inputs[][PARTICLE_WORDS],
                                const uint32_t (*real_outputs)[PARTICLE_WORDS], int particle, int frame)
{
    ParticleInspect inspect;
    inspect.particle = particle;
    inspect.frame = frame;
    if (!BuildInspectCopy(copy, real_program)) {
        inspect.why_not = copy->why_not;
        return inspect;
    }
    std::vector<InspectRecord> records = RunCopy(copy, inputs, particle, INSPECT_SHOWN_RECORDS);
    // A run past the bound is run again for all its records, the outputs last among them
    int made = records.empty() ? 0 : records[0].made;
    // The first run is short but reports how many records there were in all. If there were more
    // than it had room for, the second run captures from the start again and replaces the first
    // result. It is held to INSPECT_MOST_RECORDS to bound the buffers.
    if (made > INSPECT_SHOWN_RECORDS)
        records = RunCopy(copy, inputs, particle, made < INSPECT_MOST_RECORDS ? made : INSPECT_MOST_RECORDS);
    return DecodeInspect(copy->stage, copy->file, records, real_outputs, particle, frame, copy->draw);
}

// --- The draw's stages ---

void InstrumentDraw(DrawCopies* copies, const std::string& vertex_file, const char* vertex_text,
                    const std::string& geometry_file, const char* geometry_text)
{
    copies->instrumented = true;
    // The vertex copy has to be instrumented before the geometry part below, which may take over
    // its text or its reason for failing.
    InstrumentCopy(&copies->vertex, vertex_file, vertex_text);
    copies->vertex.draw = true;
    copies->has_geometry = geometry_text != nullptr && geometry_text[0] != '\0';
    if (!copies->has_geometry)
        return;
    InspectCopy* geometry = &copies->geometry;
    geometry->file = geometry_file;
    geometry->kind = GL_GEOMETRY_SHADER;
    geometry->draw = true;
    geometry->stage = InstrumentStage(geometry_file, geometry_text, GL_GEOMETRY_SHADER);
    geometry->why_not = geometry->stage.parsed ? "" : geometry->stage.why_not;
    // The set's own vertex stage feeds it; but run on N points, its gl_VertexID
    // would be the point's and not the particle's: the vertex copy's reads
    // zuna_vertex_id, which the two copies share
    std::string vertex = vertex_text != nullptr ? vertex_text : "";
    // The uninstrumented text is used where it will do, so a vertex stage that can't be
    // instrumented doesn't by itself keep the geometry stage from being inspected. Only one that
    // mentions gl_VertexID does, and then a reason the geometry stage already has is kept.
    geometry->vertex_text = vertex;
    if (vertex.find("gl_VertexID") != std::string::npos) {
        if (copies->vertex.stage.parsed)
            geometry->vertex_text = copies->vertex.stage.text;
        else if (geometry->why_not.empty())
            geometry->why_not = "the vertex stage before it reads gl_VertexID and cannot be instrumented: " +
                                copies->vertex.why_not;
    }
}

static DrawStageInspect InspectDrawStage(InspectCopy* copy, GLuint real_draw, const uint32_t state[][PARTICLE_WORDS],
                                         int particle, int frame)
{
    DrawStageInspect stage;
    stage.file = copy->file;
    stage.kind = copy->kind;
    stage.inspect.particle = particle;
    stage.inspect.frame = frame;
    // A copy with a known reason is not tried. That includes one whose build failed on an earlier
    // call, since BuildInspectCopy leaves its reason in the same field.
    if (!copy->why_not.empty())
        stage.inspect.why_not = copy->why_not;
    else
        stage.inspect = InspectParticle(copy, real_draw, state, nullptr, particle, frame);
    return stage;
}

// Both stages get the same particle state. The geometry copy needs it too, because its program
// begins with a vertex stage that reads the particle. The two are run and reported separately, so
// one that fails doesn't hide the other.
std::vector<DrawStageInspect> InspectDraw(DrawCopies* copies, GLuint real_draw, const uint32_t state[][PARTICLE_WORDS],
                                          int particle, int frame)
{
    std::vector<DrawStageInspect> stages;
    stages.push_back(InspectDrawStage(&copies->vertex, real_draw, state, particle, frame));
    if (copies->has_geometry)
        stages.push_back(InspectDrawStage(&copies->geometry, real_draw, state, particle, frame));
    return stages;
}

std::vector<std::string> DrawStageLines(const DrawStageInspect& stage, const std::string& head)
{
    const ParticleInspect& inspect = stage.inspect;
    bool geometry = stage.kind == GL_GEOMETRY_SHADER;
    // Keeps the file name only, after either kind of slash. With no slash in the path, npos + 1
    // wraps to 0 and the whole string is kept.
    std::string name = stage.file.substr(stage.file.find_last_of("/\\") + 1);
    std::string heading = head + ": particle " + std::to_string(inspect.particle) + (geometry ? "'s point" : "") +
                          " in the draw of frame " + std::to_string(inspect.frame) + ": " + name;
    std::vector<std::string> lines;
    // A stage that did not run gives this one line, as its counts would read as a run that did
    // nothing.
    if (!inspect.why_not.empty()) {
        lines.push_back(heading + " not run: " + inspect.why_not);
        return lines;
    }
    heading += ", as the driver ran its instrumented copy: " + CountOf(inspect.records_made, "record", "records");
    if (geometry)
        heading += inspect.emitted == 0 ? "; it emitted nothing"
                                        : "; it emitted " + CountOf(inspect.emitted, "point", "points");
    lines.push_back(heading);
    lines.insert(lines.end(), inspect.lines.begin(), inspect.lines.end());
    // Not a finding of its own: a NaN the draw meets is most often the update's, carried in
    if (inspect.non_finite)
        lines.push_back(stage.file + ":" + std::to_string(inspect.line) + ":" + std::to_string(inspect.column) +
                        ": note: " + inspect.error);
    return lines;
}

// The flags are reset along with both copies, so InstrumentDraw must be called again before the
// next InspectDraw.
void DeleteDrawCopies(DrawCopies* copies)
{
    DeleteInspectCopy(&copies->vertex);
    DeleteInspectCopy(&copies->geometry);
    *copies = DrawCopies();
}

