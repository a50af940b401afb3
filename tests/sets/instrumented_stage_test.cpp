// The recording copy of a stage and its node table: the table of a small stage
// whose every line is known, the copies of every shipped and gallery stage under the
// front end, stages it must refuse, and on real GL the copy run on one particle,
// its records read back in order and its outputs against the stage's own.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include "sets/instrumented_stage.h"
#include "shaders/program_builder.h"
#include "tests/support/real_run.h"

namespace {

// Lines numbered as the table must give them
const char* const FIXTURE = R"(#version 330
layout(location = 0) in vec4 pos;
layout(location = 1) in vec4 acc;
layout(location = 2) in vec4 state;
out vec4 nextpos;
out vec4 nextacc;
out vec4 nextstate;

float Grow(inout float x, float by)
{
    x = x * by;
    return x + 1.0;
}

void main()
{
    float a = pos.x + 1.0;
    float b;
    if (a > 2.0)
        b = a * 2.0;
    else
        b = -a;
    for (int i = 0; i < 3; i++)
        b += float(i);
    float t = Grow(a, 2.0);
    bool big = a > 100.0 && sqrt(b) > 0.0;
    float c = big ? 1.0 : sqrt(b);
    nextpos = vec4(a, b, c, t);
    nextacc = acc;
    nextstate = state * 0.5;
}
)";

// A return before main's end still records the outputs, and nothing after it runs
const char* const EARLY_RETURN = R"(#version 330
layout(location = 0) in vec4 pos;
layout(location = 1) in vec4 acc;
layout(location = 2) in vec4 state;
out vec4 nextpos;
out vec4 nextacc;
out vec4 nextstate;

void main()
{
    nextpos = pos;
    nextacc = acc;
    nextstate = state;
    if (pos.x > 1.0) {
        nextacc = vec4(float(gl_VertexID));
        return;
    }
    nextstate = vec4(0.0);
}
)";

// What the gallery does not write: a switch, a do loop, endless loops left by
// break, out arguments, matrices, integer vectors, arrays, a struct holding one
const char* const BROAD = R"(#version 330
layout(location = 0) in vec4 pos;
layout(location = 1) in vec4 acc;
layout(location = 2) in vec4 state;
out vec4 nextpos;
out vec4 nextacc;
out vec4 nextstate;
struct Pair {
    vec2 a;
    float b[2];
};
const float TABLE[3] = float[3](1.0, 2.0, 4.0);
float g = 3.0;
uniform float scale;

void Split(vec4 v, out vec2 lo, out vec2 hi)
{
    lo = v.xy;
    hi = v.zw;
}

int Pick(int k)
{
    switch (k) {
    case 0:
        return 10;
    case 1:
    case 2:
        k += 5;
        break;
    default:
        return -1;
    }
    return k;
}

void main()
{
    mat2 m = mat2(pos.x, pos.y, pos.z, pos.w);
    vec2 v = m * acc.xy;
    vec2 lo, hi;
    Split(state, lo, hi);
    float sum = 0.0;
    int i = 0;
    do {
        sum += TABLE[i];
        i++;
    } while (i < 3);
    float arr[2];
    arr[0] = sum;
    arr[1] = g;
    int j = int(pos.x) & 1;
    Pair p = Pair(v, arr);
    ivec2 w = ivec2(3, -4) >> 1;
    uvec3 u = uvec3(7u, 8u, 9u) % uvec3(3u);
    bvec2 b = lessThan(lo, hi);
    nextpos = vec4(v, p.b[j], float(Pick(i - 2)));
    nextacc = vec4(determinant(m), transpose(m)[0], any(b) ? 1.0 : 0.0);
    nextstate = vec4(vec2(w), float(u.x), scale + g) + vec4(m[1], lo);
    while (true) {
        if (sum > 0.0)
            break;
        continue;
    }
    for (;;) {
        g += 1.0;
        if (g > 4.0)
            break;
    }
    nextstate.w += g + float(gl_InstanceID);
    nextpos *= 1.0;
    g++;
}
)";

// Binary mode hands the stage to the inspector byte for byte, so the lines and columns in the
// table are those of the file as stored. A file that cannot be opened gives "", which the front
// end test below turns into a failure naming the path.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Five sets by three stages, so fifteen paths, in set order. Nothing here checks that they exist:
// an unreadable file first shows as an empty text in ReadFile. A new gallery set has to be added
// to this list before the loops over StageFiles cover it.
std::vector<std::string> StageFiles()
{
    std::vector<std::string> files;
    for (const char* set : {"data", "examples/attractor", "examples/fireworks", "examples/fountain", "examples/ink"})
        for (const char* stage : {"tfvs.fx", "rendervs.fx", "rendergs.fx"})
            files.push_back(std::string(SOURCE_DIR) + "/" + set + "/" + stage);
    return files;
}

// The kind of a stage is taken from its file name alone: rendergs.fx is geometry and anything else
// counts as a vertex stage. The callers choose from this both the GL stage type and the front
// end's language, which have to agree.
bool IsGeometry(const std::string& file)
{
    return file.find("rendergs.fx") != std::string::npos;
}

// The vertex stage a set's geometry stage runs after
std::string VertexStageOf(const std::string& file)
{
    // Cuts the path at its last slash, so ".../data/rendergs.fx" becomes ".../data/rendervs.fx". A
    // stage that is not geometry needs nothing before it and gives "".
    return IsGeometry(file) ? ReadFile(file.substr(0, file.rfind('/')) + "/rendervs.fx") : "";
}

// The nodes of a kind written at a line and column
std::vector<int> NodesAt(const InstrumentedStage& stage, InstrumentedKind kind, int line, int column)
{
    // Gives all matches, since nodes of different kinds may begin at the same place: in the
    // fixture "pos.x + 1.0" and its operand "pos.x" share a line and a column. The tests lean on
    // the empty result to show that a written name has no symbol node.
    std::vector<int> found;
    for (size_t i = 0; i < stage.nodes.size(); i++)
        if (stage.nodes[i].kind == kind && stage.nodes[i].line == line && stage.nodes[i].column == column)
            found.push_back((int)i);
    return found;
}

// Matches the whole text exactly and gives the first in table order. Where a text occurs twice, as
// "break;" does in BROAD, the later ones cannot be reached this way. -1 means no such statement
// and must not be used as an index into stage.nodes.
int Statement(const InstrumentedStage& stage, const std::string& text)
{
    for (size_t i = 0; i < stage.nodes.size(); i++)
        if (stage.nodes[i].kind == NODE_STATEMENT && stage.nodes[i].text == text)
            return (int)i;
    return -1;
}

// Operands are indices into the same table, so this follows them one level down and keeps their
// order. The node given must be a valid index, which rules out the -1 of a failed Statement.
std::vector<std::string> OperandTexts(const InstrumentedStage& stage, int node)
{
    std::vector<std::string> texts;
    for (int operand : stage.nodes[node].operands)
        texts.push_back(stage.nodes[operand].text);
    return texts;
}

// Records hold raw words, so floats are compared by their bits: 1.0f is 0x3f800000. Unlike ==,
// this tells 0.0 from -0.0 and lets a NaN match itself. The memcpy reads the float's bytes without
// breaking the aliasing rules.
uint32_t Bits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

// The front end's verdict on a stage, "" when it takes it
std::string FrontEndErrors(const std::string& text, EShLanguage language = EShLangVertex)
{
    // Paired with FinalizeProcess below. The inner block is there for the order of destruction:
    // the TShader has to be gone before the library is shut down, and the log is copied into a
    // string of its own before that.
    glslang::InitializeProcess();
    std::string errors;
    {
        glslang::TShader shader(language);
        // setStrings keeps these pointers and does not copy the text, so both the array and the
        // string it points into have to live until parse returns.
        const char* strings[] = {text.c_str()};
        shader.setStrings(strings, 1);
        // 110 is only the version assumed for a text without a #version line; a stage that starts
        // with #version 330 is parsed as 330.
        if (!shader.parse(GetDefaultResources(), 110, false, EShMsgDefault))
            errors = shader.getInfoLog();
    }
    glslang::FinalizeProcess();
    return errors;
}

// Checks the table of FIXTURE against rows counted by hand from its text, whose first line is the
// #version. A line added to or taken from the fixture shifts the rows after it.
TEST(InstrumentedStageTest, StatementsHaveTheirLinesColumnsTextsAndOperations)
{
    InstrumentedStage stage = InstrumentStage("fixture.fx", FIXTURE, GL_VERTEX_SHADER);
    ASSERT_TRUE(stage.parsed) << stage.why_not;
    struct Row {
        const char* text;
        int line, column;
        const char* operation;
        const char* type;
        int depth;
    };
    // A for loop gives three statements: its initialiser, its test under the whole header's text,
    // and its step, each at its own column. An if or a for has the type of its condition, a return
    // that of its value. Depth is 1 inside Grow, which main calls, and 0 in main itself.
    const Row rows[] = {
        {"x = x * by;", 11, 5, "=", "float", 1},
        {"return x + 1.0;", 12, 5, "return", "float", 1},
        {"float a = pos.x + 1.0;", 17, 5, "=", "float", 0},
        {"if (a > 2.0)", 19, 5, "if", "bool", 0},
        {"b = a * 2.0;", 20, 9, "=", "float", 0},
        {"b = -a;", 22, 9, "=", "float", 0},
        {"int i = 0;", 23, 10, "=", "int", 0},
        {"for (int i = 0; i < 3; i++)", 23, 5, "for", "bool", 0},
        {"i++", 23, 28, "++", "int", 0},
        {"b += float(i);", 24, 9, "+=", "float", 0},
        {"float t = Grow(a, 2.0);", 25, 5, "=", "float", 0},
        {"bool big = a > 100.0 && sqrt(b) > 0.0;", 26, 5, "=", "bool", 0},
        {"float c = big ? 1.0 : sqrt(b);", 27, 5, "=", "float", 0},
        {"nextpos = vec4(a, b, c, t);", 28, 5, "=", "vec4", 0},
        {"nextacc = acc;", 29, 5, "=", "vec4", 0},
        {"nextstate = state * 0.5;", 30, 5, "=", "vec4", 0},
    };
    // Counting the statements catches extra ones that the search by text would not notice. The
    // bare declaration "float b;" computes nothing and is expected to have no node, so sixteen
    // rows are the whole list.
    int statements = 0;
    for (const InstrumentedNode& node : stage.nodes)
        statements += node.kind == NODE_STATEMENT;
    EXPECT_EQ(statements, (int)(sizeof rows / sizeof rows[0]));
    for (const Row& row : rows) {
        int found = Statement(stage, row.text);
        ASSERT_GE(found, 0) << row.text;
        const InstrumentedNode& node = stage.nodes[found];
        EXPECT_EQ(node.line, row.line) << row.text;
        EXPECT_EQ(node.column, row.column) << row.text;
        EXPECT_EQ(node.operation, row.operation) << row.text;
        EXPECT_EQ(node.type, row.type) << row.text;
        EXPECT_EQ(node.depth, row.depth) << row.text;
    }
    // Outputs are nodes of their own, apart from the assignments to them. They are placed where
    // the name stands in its declaration, so nextpos is at column 10, after "out vec4 ".
    std::vector<int> outputs;
    for (size_t i = 0; i < stage.nodes.size(); i++)
        if (stage.nodes[i].kind == NODE_OUTPUT)
            outputs.push_back((int)i);
    ASSERT_EQ(outputs.size(), 3u);
    EXPECT_EQ(stage.nodes[outputs[0]].text, "nextpos");
    EXPECT_EQ(stage.nodes[outputs[0]].line, 5);
    EXPECT_EQ(stage.nodes[outputs[0]].column, 10);
    EXPECT_EQ(stage.nodes[outputs[2]].text, "nextstate");
    EXPECT_EQ(stage.nodes[outputs[2]].components, 4);
    EXPECT_TRUE(stage.nodes[outputs[2]].is_float);
    // The order matters as well as the names: BuildVertexProgram gives capture i to buffer i, and
    // RunCopy reads the tags from buffer 0 and the values from buffer 1.
    EXPECT_EQ(stage.captured, (std::vector<std::string>{"zuna_record_tag", "zuna_record_bits"}));
}

// Walks from statements down through their operands to check how the table links up, then checks
// that the places a statement writes to have no symbol node there.
TEST(InstrumentedStageTest, ExpressionsNameTheirOperandsAndLValuesAreNotNodes)
{
    InstrumentedStage stage = InstrumentStage("fixture.fx", FIXTURE, GL_VERTEX_SHADER);
    ASSERT_TRUE(stage.parsed) << stage.why_not;

    int declaration = Statement(stage, "float a = pos.x + 1.0;");
    // The statement's one operand is the whole right side. That sum in turn names pos.x and 1.0
    // and points back to its statement by index. The swizzle is not split: "pos.x" is a single
    // symbol node.
    ASSERT_EQ(OperandTexts(stage, declaration), (std::vector<std::string>{"pos.x + 1.0"}));
    const InstrumentedNode& sum = stage.nodes[stage.nodes[declaration].operands[0]];
    EXPECT_EQ(sum.operation, "+");
    EXPECT_EQ(sum.statement, declaration);
    EXPECT_EQ(sum.line, 17);
    EXPECT_EQ(sum.column, 15);
    ASSERT_EQ(sum.operands.size(), 2u);
    EXPECT_EQ(stage.nodes[sum.operands[0]].kind, NODE_SYMBOL);
    EXPECT_EQ(stage.nodes[sum.operands[0]].text, "pos.x");
    EXPECT_EQ(stage.nodes[sum.operands[1]].kind, NODE_CONSTANT);
    // A constant carries its value in the table, as bits, so it can be known without a run.
    EXPECT_EQ(stage.nodes[sum.operands[1]].constant_bits, std::vector<uint32_t>{Bits(1.0f)});

    // The if node stands for its own comparison: its operands are the two sides, a and 2.0, with
    // no node for "a > 2.0" between. An assignment differs, as "b = -a;" has the whole "-a" as its
    // operand.
    EXPECT_EQ(OperandTexts(stage, Statement(stage, "if (a > 2.0)")), (std::vector<std::string>{"a", "2.0"}));
    EXPECT_EQ(OperandTexts(stage, Statement(stage, "b = -a;")), (std::vector<std::string>{"-a"}));

    // An inout argument is written by the call: only the value argument is an operand
    int call_statement = Statement(stage, "float t = Grow(a, 2.0);");
    ASSERT_EQ(OperandTexts(stage, call_statement), (std::vector<std::string>{"Grow(a, 2.0)"}));
    const InstrumentedNode& call = stage.nodes[stage.nodes[call_statement].operands[0]];
    EXPECT_EQ(call.operation, "Grow");
    EXPECT_EQ(OperandTexts(stage, stage.nodes[call_statement].operands[0]), (std::vector<std::string>{"2.0"}));
    // Column 20 is the a in "Grow(a, 2.0)". Grow changes it, so the table must not show it as a
    // value read there.
    EXPECT_TRUE(NodesAt(stage, NODE_SYMBOL, 25, 20).empty());

    // The table lists what is written, not what runs: both sides of && and both choices of ?: are
    // operands here, though a run may evaluate only some of them. The run on real GL below checks
    // which of them leave records.
    int both = stage.nodes[Statement(stage, "bool big = a > 100.0 && sqrt(b) > 0.0;")].operands[0];
    EXPECT_EQ(stage.nodes[both].operation, "&&");
    EXPECT_EQ(OperandTexts(stage, both), (std::vector<std::string>{"a > 100.0", "sqrt(b) > 0.0"}));
    int choice = stage.nodes[Statement(stage, "float c = big ? 1.0 : sqrt(b);")].operands[0];
    EXPECT_EQ(stage.nodes[choice].operation, "?:");
    EXPECT_EQ(OperandTexts(stage, choice), (std::vector<std::string>{"big", "1.0", "sqrt(b)"}));
    int root = stage.nodes[choice].operands[2];
    EXPECT_EQ(stage.nodes[root].operation, "sqrt");
    EXPECT_EQ(stage.nodes[root].column, 27);

    // The written sides: b, a's x, i and nextpos are never read as nodes where they are assigned
    EXPECT_TRUE(NodesAt(stage, NODE_SYMBOL, 20, 9).empty());
    EXPECT_TRUE(NodesAt(stage, NODE_SYMBOL, 11, 5).empty());
    EXPECT_TRUE(NodesAt(stage, NODE_SYMBOL, 23, 28).empty());
    EXPECT_TRUE(NodesAt(stage, NODE_SYMBOL, 28, 5).empty());
    // gl_VertexID is the copy's uniform
    InstrumentedStage early = InstrumentStage("early.fx", EARLY_RETURN, GL_VERTEX_SHADER);
    ASSERT_TRUE(early.parsed) << early.why_not;
    // RunCopy sets the particle's index through a uniform of exactly this name, so the declaration
    // and the name used there have to stay the same.
    EXPECT_NE(early.text.find("uniform int zuna_vertex_id;"), std::string::npos);
    EXPECT_NE(early.text.find("zuna_vertex_id))"), std::string::npos) << early.text;
    // Equal first and last positions mean the copy's text names gl_VertexID at most once; with no
    // mention at all both would be npos and still agree.
    EXPECT_EQ(early.text.find("gl_VertexID"), early.text.rfind("gl_VertexID")) << early.text;
}

// The same table checks for BROAD, with components added to the rows. The copy is also put through
// the front end, since a table can be right while the rewritten text does not parse.
TEST(InstrumentedStageTest, ConstructsBeyondTheGalleryAreFollowed)
{
    InstrumentedStage stage = InstrumentStage("broad.fx", BROAD, GL_VERTEX_SHADER);
    ASSERT_TRUE(stage.parsed) << stage.why_not;
    EXPECT_EQ(FrontEndErrors(stage.text), "");
    struct Row {
        const char* text;
        int line, column;
        const char* operation;
        const char* type;
        int components;
    };
    // A do loop is found at its closing "while (i < 3)" with the operation "do", while a plain
    // while loop keeps "while". Components count the scalars of the value: 4 for a mat2, 3 for a
    // uvec3, 0 for a struct, a jump without a value or a call to a void function. "nextstate.w +=
    // ..." is typed by the part it writes, a float.
    const Row rows[] = {
        {"switch (k)", 24, 5, "switch", "int", 1},
        {"k += 5;", 29, 9, "+=", "int", 1},
        {"break;", 30, 9, "break", "", 0},
        {"return -1;", 32, 9, "return", "int", 1},
        {"mat2 m = mat2(pos.x, pos.y, pos.z, pos.w);", 39, 5, "=", "mat2", 4},
        {"Split(state, lo, hi);", 42, 5, "Split", "", 0},
        {"while (i < 3)", 48, 7, "do", "bool", 1},
        {"sum += TABLE[i];", 46, 9, "+=", "float", 1},
        {"Pair p = Pair(v, arr);", 53, 5, "=", "Pair", 0},
        {"uvec3 u = uvec3(7u, 8u, 9u) % uvec3(3u);", 55, 5, "=", "uvec3", 3},
        {"while (true)", 60, 5, "while", "bool", 1},
        {"continue;", 63, 9, "continue", "", 0},
        {"nextstate.w += g + float(gl_InstanceID);", 70, 5, "+=", "float", 1},
    };
    for (const Row& row : rows) {
        int found = Statement(stage, row.text);
        ASSERT_GE(found, 0) << row.text;
        const InstrumentedNode& node = stage.nodes[found];
        EXPECT_EQ(node.line, row.line) << row.text;
        EXPECT_EQ(node.column, row.column) << row.text;
        EXPECT_EQ(node.operation, row.operation) << row.text;
        EXPECT_EQ(node.type, row.type) << row.text;
        EXPECT_EQ(node.components, row.components) << row.text;
    }
    // Out arguments are written, not read: only the value argument is an operand
    EXPECT_EQ(OperandTexts(stage, Statement(stage, "Split(state, lo, hi);")), (std::vector<std::string>{"state"}));
}

// Runs the inspector over real stages without GL. The asserts on the text and on parsed stop the
// test at the first stage that fails them; the checks on the copy and its nodes go on to the next
// node or file.
TEST(InstrumentedStageTest, EveryShippedAndGalleryStageGivesACopyTheFrontEndTakes)
{
    for (const std::string& file : StageFiles()) {
        std::string text = ReadFile(file);
        // Without this an unreadable path would be reported as a stage the inspector refused,
        // which hides the real cause.
        ASSERT_FALSE(text.empty()) << file;
        InstrumentedStage stage = InstrumentStage(file, text, IsGeometry(file) ? GL_GEOMETRY_SHADER : GL_VERTEX_SHADER);
        ASSERT_TRUE(stage.parsed) << file << ": " << stage.why_not;
        EXPECT_EQ(FrontEndErrors(stage.text, IsGeometry(file) ? EShLangGeometry : EShLangVertex), "") << file;
        int statements = 0;
        int outputs = 0;
        for (const InstrumentedNode& node : stage.nodes) {
            statements += node.kind == NODE_STATEMENT;
            outputs += node.kind == NODE_OUTPUT;
            EXPECT_GT(node.line, 0) << file << ": " << node.text;
            EXPECT_GT(node.column, 0) << file << ": " << node.text;
            EXPECT_FALSE(node.text.empty()) << file;
            // The table says what the stage wrote, never the copy's own names
            EXPECT_EQ(node.text.find("zuna_"), std::string::npos) << file << ": " << node.text;
        }
        // Loose lower bounds, not exact counts: they catch a table that came out nearly empty and
        // still let the stages be edited.
        EXPECT_GT(statements, IsGeometry(file) ? 3 : 10) << file;
        // nextpos, nextacc, nextstate; v_colour, v_visible, gl_Position; g_colour, gl_Position
        EXPECT_EQ(outputs, IsGeometry(file) ? 2 : 3) << file;
    }
}

// A refusal has three parts: parsed is false, why_not is one line starting with the file's name,
// and the text of the copy is empty. Each case is a whole small stage with one thing wrong in it.
TEST(InstrumentedStageTest, AStageTheFrontEndRejectsOrTheInspectorDoesNotFollowIsNotParsed)
{
    struct Case {
        const char* name;
        const char* text;
        const char* why;
        GLenum stage = GL_VERTEX_SHADER;
    };
    // Each why is only the start of the message. For a syntax error that is the file and line,
    // "bad.fx:4:", so the front end's own wording after it may vary. Cases that give no stage type
    // are taken as vertex stages.
    const Case cases[] = {
        {"a geometry stage over triangles",
         "#version 330\nlayout(triangles) in;\nlayout(points, max_vertices = 1) out;\nvoid main()\n{\n    EmitVertex();\n}\n",
         "bad.fx: a geometry stage over other primitives than points", GL_GEOMETRY_SHADER},
        {"a fragment stage", "#version 330\nout vec4 c;\nvoid main()\n{\n    c = vec4(1.0);\n}\n",
         "bad.fx: only vertex and geometry stages", GL_FRAGMENT_SHADER},
        {"a syntax error", "#version 330\nvoid main()\n{\n    float x = ;\n}\n", "bad.fx:4:"},
        {"an undeclared name", "#version 330\nout vec4 o;\nvoid main()\n{\n    o = vec4(y);\n}\n", "bad.fx:5: 'y'"},
        {"a texture", "#version 330\nuniform sampler2D s;\nout vec4 o;\nvoid main()\n{\n    o = texture(s, vec2(0.5));\n}\n",
         "bad.fx: uses"},
        {"a uniform block", "#version 330\nuniform B { vec4 u; };\nout vec4 o;\nvoid main()\n{\n    o = u;\n}\n",
         "bad.fx: uses"},
        {"the inspector's own names", "#version 330\nout vec4 o;\nvoid main()\n{\n    float zuna_x = 1.0;\n    o = vec4(zuna_x);\n}\n",
         "bad.fx: names starting with zuna_"},
        {"an empty file", "", "bad.fx:"},
    };
    for (const Case& c : cases) {
        InstrumentedStage stage = InstrumentStage("bad.fx", c.text, c.stage);
        EXPECT_FALSE(stage.parsed) << c.name;
        // rfind with position 0 can match only at the very start, so this tests for a prefix. An
        // empty why_not gives npos and fails.
        EXPECT_EQ(stage.why_not.rfind(c.why, 0), 0u) << c.name << ": " << stage.why_not;
        EXPECT_EQ(stage.why_not.find('\n'), std::string::npos) << c.name << ": " << stage.why_not;
        EXPECT_TRUE(stage.text.empty()) << c.name;
    }
}

// ---- on real GL ----

GLuint CompileStage(GLenum type, const std::string& text, std::string* log)
{
    // The caller owns the shader returned. On failure it is deleted here, 0 is returned and the
    // log says why. The log is overwritten on success too, so it may then hold the driver's
    // warnings or nothing.
    GLuint shader = glCreateShader(type);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, NULL);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    // Starting from "" keeps this a valid string if GL writes nothing. A log longer than the
    // buffer is cut, with the terminator kept.
    char buffer[4096] = "";
    glGetShaderInfoLog(shader, sizeof buffer, NULL, buffer);
    *log = buffer;
    if (!compiled) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The copy's or the stage's program (and a geometry stage's), with the log on failure
GLuint BuildVertexProgram(const std::string& text, const std::vector<std::string>& captures, std::string* log,
                          const std::string& geometry = "")
{
    // The caller owns the program returned; 0 means that a compile or the link failed and the log
    // holds the reason. Each way out deletes the shaders made so far, so nothing but the program
    // outlives the call.
    GLuint shader = CompileStage(GL_VERTEX_SHADER, text, log);
    if (shader == 0)
        return 0;
    // 0 stands for no geometry stage, and the checks below rely on it.
    GLuint geometry_shader = 0;
    if (!geometry.empty()) {
        geometry_shader = CompileStage(GL_GEOMETRY_SHADER, geometry, log);
        if (geometry_shader == 0) {
            glDeleteShader(shader);
            return 0;
        }
    }
    char buffer[4096] = "";
    GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    if (geometry_shader != 0) {
        glAttachShader(program, geometry_shader);
        // Deleting an attached shader only marks it: the program keeps it until the program itself
        // is deleted. So it can be let go here, before the link.
        glDeleteShader(geometry_shader);
    }
    std::vector<const char*> names;
    for (const std::string& capture : captures)
        names.push_back(capture.c_str());
    // Has to come before glLinkProgram, because the list of captured outputs takes effect only at
    // a link. Separate attributes send capture i to the buffer bound at index i, which is how
    // DrawPoints binds them. With a geometry stage present the names are looked up among its
    // outputs, not the vertex stage's. A name the stage does not have makes the link fail.
    glTransformFeedbackVaryings(program, (GLsizei)names.size(), names.data(), GL_SEPARATE_ATTRIBS);
    glLinkProgram(program);
    glDeleteShader(shader);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        glGetProgramInfoLog(program, sizeof buffer, NULL, buffer);
        *log = buffer;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Draws count points of one particle's inputs (from first), each capture in a
// buffer of its own; the captures' uvec4s (or vec4s' bits) a point after another
std::vector<std::vector<uint32_t>> DrawPoints(GLuint program, const float particle[12], int first, int count,
                                              int captures)
{
    // Repeats the particle first + count times, so every point drawn has the same inputs and only
    // gl_VertexID differs. With first 3 and count 1 there are four copies, the last one is drawn,
    // and the stage sees gl_VertexID 3.
    std::vector<float> inputs;
    for (int i = 0; i < first + count; i++)
        inputs.insert(inputs.end(), particle, particle + 12);
    GLuint input = 0;
    glGenBuffers(1, &input);
    glBindBuffer(GL_ARRAY_BUFFER, input);
    glBufferData(GL_ARRAY_BUFFER, inputs.size() * sizeof(float), inputs.data(), GL_STREAM_DRAW);
    // Three vec4s to a particle: a stride of 48 bytes, with pos at 0, acc at 16 and state at 32.
    // The locations 0 to 2 are those the stages declare in their layouts.
    for (GLuint location = 0; location < 3; location++) {
        glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, 12 * sizeof(float), (void*)(location * 4 * sizeof(float)));
        glEnableVertexAttribArray(location);
    }
    // Sixteen bytes a point holds one four-component capture. A narrower one is packed tighter by
    // GL, so the four-word step from point to point holds only for full vec4s and uvec4s; with a
    // count of 1 the first words are still the right ones. The buffers start with undefined
    // contents, so a stage that emits nothing leaves nothing meaningful to read.
    std::vector<GLuint> outputs(captures);
    glGenBuffers(captures, outputs.data());
    for (int i = 0; i < captures; i++) {
        glBindBuffer(GL_ARRAY_BUFFER, outputs[i]);
        glBufferData(GL_ARRAY_BUFFER, count * 16, NULL, GL_STREAM_DRAW);
        glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, i, outputs[i]);
    }
    glUseProgram(program);
    // Only the captures are wanted and the programs have no fragment stage, so the points are
    // dropped before rasterization.
    glEnable(GL_RASTERIZER_DISCARD);
    // The mode has to match what the last stage puts out: the points drawn, or the points a
    // geometry stage emits.
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, first, count);
    glEndTransformFeedback();
    glDisable(GL_RASTERIZER_DISCARD);
    std::vector<std::vector<uint32_t>> read(captures, std::vector<uint32_t>(count * 4));
    for (int i = 0; i < captures; i++) {
        glBindBuffer(GL_ARRAY_BUFFER, outputs[i]);
        // Reading back makes GL finish the draw first, so no fence is needed. It has to follow
        // glEndTransformFeedback, as the buffers are in use for capture until then.
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, count * 16, read[i].data());
        glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, i, 0);
    }
    // Puts the attribute arrays, the array buffer and the current program back to none, so one
    // draw does not affect the next. With no program current, a caller's glDeleteProgram also
    // takes effect at once.
    for (GLuint location = 0; location < 3; location++)
        glDisableVertexAttribArray(location);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glDeleteBuffers(captures, outputs.data());
    glDeleteBuffers(1, &input);
    return read;
}

// One record read back from a run. The node indexes stage.nodes, and its type there says how to
// read the bits: as floats, or as integers for ints and bools. A value too wide for four words
// comes as several records of the same node, numbered by piece. Depth is the call depth, 0 in
// main.
struct RunRecord {
    int node = -1;
    uint32_t piece = 0;
    uint32_t depth = 0;
    uint32_t bits[4] = {0, 0, 0, 0};
};

// The copy run on one particle as vertex_id: its records in order, and how many the
// run made; a geometry stage's copy after the vertex stage given
std::vector<RunRecord> RunCopy(const InstrumentedStage& stage, const float particle[12], int vertex_id, int bound,
                               uint32_t* made, const std::string& vertex_stage = "")
{
    // One draw of bound points gives the whole list: each point repeats the same run on the same
    // inputs, and point j brings back record j. When the program cannot be built the list is empty
    // and made is left untouched, so callers set it to 0 first.
    std::string log;
    GLuint program = vertex_stage.empty() ? BuildVertexProgram(stage.text, stage.captured, &log)
                                          : BuildVertexProgram(vertex_stage, stage.captured, &log, stage.text);
    EXPECT_NE(program, 0u) << log;
    if (program == 0)
        return {};
    glUseProgram(program);
    // glUniform1i acts on the program in use, hence the glUseProgram before it. The particle's
    // index needs a uniform because gl_VertexID here counts the points of the draw, 0 to bound -
    // 1. In a stage that does not use the index the location may be -1, which GL ignores.
    glUniform1i(glGetUniformLocation(program, "zuna_vertex_id"), vertex_id);
    std::vector<std::vector<uint32_t>> read = DrawPoints(program, particle, 0, bound, 2);
    glDeleteProgram(program);
    std::vector<RunRecord> records;
    *made = read[0][1];
    // A tag is four words: the node plus one, the number of records the run made, the piece and
    // the depth. The total is the same at every point, so it is checked on each. The first zero
    // node ends the list. A run that made more than bound records has no such end: the list stops
    // at bound, shorter than made, and the callers' comparison of the two catches it.
    for (int j = 0; j < bound; j++) {
        const uint32_t* tag = &read[0][j * 4];
        EXPECT_EQ(tag[1], *made) << "record " << j;
        if (tag[0] == 0)
            break;
        RunRecord record;
        // Stored one higher so that 0 can mean no record; node 0 arrives as 1.
        record.node = (int)tag[0] - 1;
        record.piece = tag[2];
        record.depth = tag[3];
        memcpy(record.bits, &read[1][j * 4], sizeof record.bits);
        records.push_back(record);
    }
    return records;
}

// GL is started once, before the first test of this suite. The tests above are plain TESTs and run
// without it, using only GL's constants.
class InstrumentedCopyOnRealGlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartRealGl(); }
};

// The front end taking a copy does not mean that the driver does, so this compiles and links each
// one for real. The link also proves that the captured names exist as outputs of the copy, and a
// geometry copy that it fits the untouched vertex stage of its set.
TEST_F(InstrumentedCopyOnRealGlTest, EveryShippedAndGalleryCopyCompilesAndLinksOnTheDriver)
{
    for (const std::string& file : StageFiles()) {
        InstrumentedStage stage = InstrumentStage(file, ReadFile(file), IsGeometry(file) ? GL_GEOMETRY_SHADER : GL_VERTEX_SHADER);
        ASSERT_TRUE(stage.parsed) << file << ": " << stage.why_not;
        std::string log;
        GLuint program = IsGeometry(file) ? BuildVertexProgram(VertexStageOf(file), stage.captured, &log, stage.text)
                                          : BuildVertexProgram(stage.text, stage.captured, &log);
        EXPECT_NE(program, 0u) << file << ": " << log;
        // Deleting program 0 does nothing, so a failed build needs no branch here and the loop
        // goes on to the next file.
        glDeleteProgram(program);
    }
}

// Follows one particle through FIXTURE and expects every statement in the order it ran, loop
// rounds included, each with its value and call depth. The inputs are chosen so that the if is
// taken, && stops at its left side and ?: takes its second choice.
TEST_F(InstrumentedCopyOnRealGlTest, TheRunRecordsEveryStatementThatRanInOrderWithItsValue)
{
    InstrumentedStage stage = InstrumentStage("fixture.fx", FIXTURE, GL_VERTEX_SHADER);
    ASSERT_TRUE(stage.parsed) << stage.why_not;
    const float particle[12] = {1.5f, 0.25f, -1.0f, 2.0f, 0.5f, 0.75f, 1.0f, 1.25f, 4.0f, 6.0f, 8.0f, -2.0f};
    uint32_t made = 0;
    std::vector<RunRecord> records = RunCopy(stage, particle, 7, 256, &made);
    // Equal counts mean that the 256 points held the whole run; the checks after this would
    // otherwise judge a list cut short.
    ASSERT_EQ(records.size(), made) << "the bound cut the run";

    struct Expected {
        const char* text;
        float value;
        int depth;
    };
    // b is 8 when c is computed, so c is the root of 8. It is compared bit for bit, so the
    // driver's sqrt has to give the same float as the C library's here.
    float root = sqrtf(8.0f);
    // a = 2.5; b = 5 then 5, 6, 8 over the loop; Grow doubles a to 5 and gives 6
    const Expected statements[] = {
        {"float a = pos.x + 1.0;", 2.5f, 0}, {"if (a > 2.0)", 1, 0},
        {"b = a * 2.0;", 5.0f, 0},           {"int i = 0;", 0, 0},
        {"for (int i = 0; i < 3; i++)", 1, 0}, {"b += float(i);", 5.0f, 0},
        {"i++", 1, 0},                        {"for (int i = 0; i < 3; i++)", 1, 0},
        {"b += float(i);", 6.0f, 0},          {"i++", 2, 0},
        {"for (int i = 0; i < 3; i++)", 1, 0}, {"b += float(i);", 8.0f, 0},
        {"i++", 3, 0},                        {"for (int i = 0; i < 3; i++)", 0, 0},
        {"x = x * by;", 5.0f, 1},             {"return x + 1.0;", 6.0f, 1},
        {"float t = Grow(a, 2.0);", 6.0f, 0}, {"bool big = a > 100.0 && sqrt(b) > 0.0;", 0, 0},
        {"float c = big ? 1.0 : sqrt(b);", root, 0}, {"nextpos = vec4(a, b, c, t);", 5.0f, 0},
        {"nextacc = acc;", 0.5f, 0},          {"nextstate = state * 0.5;", 2.0f, 0},
    };
    std::vector<RunRecord> ran;
    std::vector<RunRecord> outputs;
    for (const RunRecord& record : records) {
        // Asserted first because the node is used as an index right after; a corrupt tag would
        // otherwise read outside the table.
        ASSERT_LT(record.node, (int)stage.nodes.size());
        if (stage.nodes[record.node].kind == NODE_STATEMENT)
            ran.push_back(record);
        if (stage.nodes[record.node].kind == NODE_OUTPUT)
            outputs.push_back(record);
    }
    ASSERT_EQ(ran.size(), sizeof statements / sizeof statements[0]);
    for (size_t i = 0; i < ran.size(); i++) {
        const InstrumentedNode& node = stage.nodes[ran[i].node];
        EXPECT_EQ(node.text, statements[i].text) << "statement " << i;
        EXPECT_EQ(ran[i].depth, (uint32_t)statements[i].depth) << node.text;
        // A float is compared as its bits, an int or a bool as a plain number: for i++ the word is
        // 2 itself, not the bits of 2.0f.
        uint32_t expected = node.is_float ? Bits(statements[i].value) : (uint32_t)statements[i].value;
        EXPECT_EQ(ran[i].bits[0], expected) << node.text;
    }
    // The outputs last, after every statement, as the stage left them
    ASSERT_EQ(outputs.size(), 3u);
    EXPECT_EQ(records.back().node, outputs.back().node);
    EXPECT_EQ(stage.nodes[outputs[0].node].text, "nextpos");
    // a is 5 after Grow doubled it, b is 8, c the root and t 6. The other two outputs come
    // straight from the particle: acc unchanged, and state halved, which is exact in floating
    // point.
    const float nextpos[4] = {5.0f, 8.0f, root, 6.0f};
    for (int c = 0; c < 4; c++) {
        EXPECT_EQ(outputs[0].bits[c], Bits(nextpos[c])) << c;
        EXPECT_EQ(outputs[1].bits[c], Bits(particle[4 + c])) << c;
        EXPECT_EQ(outputs[2].bits[c], Bits(particle[8 + c] * 0.5f)) << c;
    }
    // What && left unevaluated made no record; the sqrt ?: chose did, with its operand
    int sqrt_records = 0;
    // The stage writes sqrt(b) twice. Since a is 5, "a > 100.0" is false and the first is skipped;
    // big is then false, so ?: evaluates the second. One record is left, from the second.
    for (const RunRecord& record : records) {
        const InstrumentedNode& node = stage.nodes[record.node];
        if (node.operation != "sqrt")
            continue;
        sqrt_records++;
        EXPECT_EQ(node.line, 27);
        EXPECT_EQ(record.bits[0], Bits(root));
    }
    EXPECT_EQ(sqrt_records, 1);
    // The else branch never ran
    for (const RunRecord& record : records)
        EXPECT_NE(stage.nodes[record.node].line, 22) << stage.nodes[record.node].text;
}

// pos.x is 1.5, so the branch that returns is taken. The outputs have to be recorded at that
// return, and the assignment after the if must leave no trace.
TEST_F(InstrumentedCopyOnRealGlTest, AnEarlyReturnRecordsTheOutputsAndEndsTheRun)
{
    InstrumentedStage stage = InstrumentStage("early.fx", EARLY_RETURN, GL_VERTEX_SHADER);
    ASSERT_TRUE(stage.parsed) << stage.why_not;
    const float particle[12] = {1.5f, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    uint32_t made = 0;
    std::vector<RunRecord> records = RunCopy(stage, particle, 41, 64, &made);
    ASSERT_EQ(records.size(), made);
    std::vector<std::string> texts;
    for (const RunRecord& record : records)
        if (stage.nodes[record.node].kind == NODE_STATEMENT || stage.nodes[record.node].kind == NODE_OUTPUT)
            texts.push_back(stage.nodes[record.node].text);
    // The texts are those the stage wrote, so gl_VertexID appears here although the copy reads its
    // uniform instead. The outputs follow the return at once and end the list.
    EXPECT_EQ(texts, (std::vector<std::string>{"nextpos = pos;", "nextacc = acc;", "nextstate = state;",
                                               "if (pos.x > 1.0)", "nextacc = vec4(float(gl_VertexID));", "return;",
                                               "nextpos", "nextacc", "nextstate"}));
    // The particle's index stood in for gl_VertexID
    EXPECT_EQ(records[records.size() - 2].bits[0], Bits(41.0f));
    // The last record is nextstate, still state with its first value 5; had the run gone on past
    // the return it would be 0.
    EXPECT_EQ(records.back().bits[0], Bits(5.0f));
}

// The outputs of the copy, as its last records
std::vector<RunRecord> OutputRecords(const InstrumentedStage& stage, const std::vector<RunRecord>& records)
{
    // Picks by kind and keeps the order of the run. In a vertex copy the outputs close the run; in
    // a geometry copy they come at the EmitVertex, with other statements possibly after them, so
    // their place in the list cannot be counted on.
    std::vector<RunRecord> outputs;
    for (const RunRecord& record : records)
        if (stage.nodes[record.node].kind == NODE_OUTPUT)
            outputs.push_back(record);
    return outputs;
}

// Runs BROAD as it stands and as its copy on the same inputs and wants the same bits from both,
// which shows that the recording did not change what the stage computes. The uniform scale is set
// in neither program, so both see GL's initial 0.
TEST_F(InstrumentedCopyOnRealGlTest, TheCopyOfConstructsBeyondTheGalleryGivesTheStagesOutputs)
{
    InstrumentedStage stage = InstrumentStage("broad.fx", BROAD, GL_VERTEX_SHADER);
    ASSERT_TRUE(stage.parsed) << stage.why_not;
    const std::vector<std::string> captures = {"nextpos", "nextacc", "nextstate"};
    std::string log;
    GLuint original = BuildVertexProgram(BROAD, captures, &log);
    ASSERT_NE(original, 0u) << log;
    // The two values differ in their integer part so that j = int(pos.x) & 1 takes both elements:
    // 2.5 gives index 0, the table's sum 7, and 3.25 gives index 1, which is g, 3.
    for (float x : {2.5f, 3.25f}) {
        const float particle[12] = {x, -0.5f, 0.75f, 1.5f, 2.0f, -3.0f, 0, 0, 0.25f, 1.0f, 0.5f, -2.0f};
        // Only the point at index 3 is drawn, to match the index handed to the copy below.
        std::vector<std::vector<uint32_t>> own = DrawPoints(original, particle, 3, 1, 3);
        uint32_t made = 0;
        std::vector<RunRecord> records = RunCopy(stage, particle, 3, 1024, &made);
        ASSERT_EQ(records.size(), made);
        std::vector<RunRecord> outputs = OutputRecords(stage, records);
        ASSERT_EQ(outputs.size(), 3u);
        for (int o = 0; o < 3; o++)
            for (int c = 0; c < 4; c++)
                EXPECT_EQ(outputs[o].bits[c], own[o][c]) << captures[o] << "[" << c << "] at x " << x;
        // The matrix comes in two pieces, a column each
        int matrix = Statement(stage, "mat2 m = mat2(pos.x, pos.y, pos.z, pos.w);");
        // Each record of the matrix holds one column in its first words. mat2 fills by columns, so
        // the second column is pos.z and pos.w, the particle's values 2 and 3, and the words a
        // column does not use are 0.
        std::vector<RunRecord> pieces;
        for (const RunRecord& record : records)
            if (record.node == matrix)
                pieces.push_back(record);
        ASSERT_EQ(pieces.size(), 2u);
        EXPECT_EQ(pieces[0].piece, 0u);
        EXPECT_EQ(pieces[1].piece, 1u);
        EXPECT_EQ(pieces[1].bits[0], Bits(particle[2]));
        EXPECT_EQ(pieces[1].bits[1], Bits(particle[3]));
        EXPECT_EQ(pieces[1].bits[2], 0u);
    }
    glDeleteProgram(original);
}

// The draw's geometry stage for its point: the statements that ran, and what it
// emitted (gl_Position and g_colour) as the real stage emits it, for a star shown and one not
TEST_F(InstrumentedCopyOnRealGlTest, TheGeometryCopyRecordsWhatItEmittedAsTheStageEmitsIt)
{
    std::string vertex_stage = ReadFile(std::string(SOURCE_DIR) + "/data/rendervs.fx");
    std::string text = ReadFile(std::string(SOURCE_DIR) + "/data/rendergs.fx");
    InstrumentedStage stage = InstrumentStage("rendergs.fx", text, GL_GEOMETRY_SHADER);
    ASSERT_TRUE(stage.parsed) << stage.why_not;
    EXPECT_EQ(FrontEndErrors(stage.text, EShLangGeometry), "");
    const std::vector<std::string> captures = {"gl_Position", "g_colour"};
    std::string log;
    GLuint original = BuildVertexProgram(vertex_stage, captures, &log, text);
    ASSERT_NE(original, 0u) << log;
    // A star in its life on screen, and one not started
    const float shown[12] = {0.3f, 0.2f, 0.01f, 1.0f, 0.5f, 0.6f, 0.1f, 0.02f, 2.0f, 10.0f, 0.5f, 2.3f};
    const float hidden[12] = {0.3f, 0.2f, 0.01f, 1.0f, 0.5f, 0.6f, 0.1f, 0.02f, 2.0f, 10.0f, 0.5f, 0.2f};
    for (const float* particle : {shown, hidden}) {
        bool visible = particle == shown;
        std::vector<std::vector<uint32_t>> own = DrawPoints(original, particle, 0, 1, 2);
        uint32_t made = 0;
        std::vector<RunRecord> records = RunCopy(stage, particle, 9, 64, &made, vertex_stage);
        ASSERT_EQ(records.size(), made);
        std::vector<std::string> texts;
        for (const RunRecord& record : records)
            if (stage.nodes[record.node].kind == NODE_STATEMENT || stage.nodes[record.node].kind == NODE_OUTPUT)
                texts.push_back(stage.nodes[record.node].text);
        // A hidden star leaves only the test that turned it away: no emit, so no output records.
        // The stage's own draw emitted nothing either and its buffers were never written, so the
        // comparison below has to be skipped.
        if (!visible) {
            EXPECT_EQ(texts, (std::vector<std::string>{"if (v_visible[0] > 0.5)"}));
            continue;
        }
        // The outputs are recorded at the EmitVertex and before EndPrimitive, since GLSL leaves a
        // geometry stage's outputs undefined after an emit. Here g_colour comes before
        // gl_Position.
        ASSERT_EQ(texts, (std::vector<std::string>{"if (v_visible[0] > 0.5)", "gl_Position = gl_in[0].gl_Position;",
                                                   "g_colour = v_colour[0];", "EmitVertex();", "g_colour",
                                                   "gl_Position", "EndPrimitive();"}));
        std::vector<RunRecord> outputs = OutputRecords(stage, records);
        ASSERT_EQ(outputs.size(), 2u);
        // The two lists are in opposite order: the records have g_colour first, the captures have
        // gl_Position first. So outputs[1] goes with own[0], and outputs[0] with own[1]. The
        // colour has three components, hence the shorter loop.
        for (int c = 0; c < 4; c++)
            EXPECT_EQ(outputs[1].bits[c], own[0][c]) << "gl_Position[" << c << "]";
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(outputs[0].bits[c], own[1][c]) << "g_colour[" << c << "]";
    }
    glDeleteProgram(original);
}

// Counts how many floats apart two values are. 0x3f800000 and 0x3f800001, 1.0 and the next float,
// are 1 apart; 0.0 and -0.0 both map to 0 and are 0 apart, so the sign of zero does not matter
// here as it does in the exact comparison.
int UlpsApart(uint32_t a, uint32_t b)
{
    // Floats' bits ordered as integers, negatives below zero
    int64_t x = (a & 0x80000000u) ? -(int64_t)(a & 0x7fffffffu) : (int64_t)a;
    int64_t y = (b & 0x80000000u) ? -(int64_t)(b & 0x7fffffffu) : (int64_t)b;
    // Floats of opposite sign can be more than four thousand million steps apart, beyond an int,
    // so the subtraction is done in 64 bits and the result capped at a million. The cap is far
    // above the limit the test allows, so it cannot turn a failure into a pass.
    int64_t apart = x > y ? x - y : y - x;
    return apart > 1000000 ? 1000000 : (int)apart;
}

// The copy's outputs against the update's own on inputs that take each set's
// branches (not started, started, about to be born again). The records' extra reads
// change what the driver may rearrange, so the gallery's chaotic sets come within a
// few hundred units in the last place (a wrong copy is off by far more); the
// shipped set's and fireworks' arithmetic is left as it was, bit for bit.
TEST_F(InstrumentedCopyOnRealGlTest, TheCopysOutputsAreTheUpdatesOwnOnEverySet)
{
    const float particles[][12] = {
        {0.1f, -0.2f, 0.3f, 0.05f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, -0.3f, 0.2f},
        {0.2f, 0.1f, 0.05f, 0.3f, 1.0f, 0.8f, 0.2f, 0.03f, 1.0f, 9.0f, 0.5f, 2.4f},
        {0.5f, 0.3f, -0.1f, 0.9f, 2.0f, 0.4f, 1.0f, 0.05f, 14.9f, 3.0f, 0.7f, 2.99f},
    };
    const std::vector<std::string> stage_captures = {"nextpos", "nextacc", "nextstate"};
    for (const std::string& file : StageFiles()) {
        // Only the update stages have the three outputs captured here; the draw's stages have
        // others.
        if (file.find("tfvs.fx") == std::string::npos)
            continue;
        bool exact = file.find("/data/") != std::string::npos || file.find("/fireworks/") != std::string::npos;
        std::string text = ReadFile(file);
        InstrumentedStage stage = InstrumentStage(file, text, GL_VERTEX_SHADER);
        ASSERT_TRUE(stage.parsed) << file << ": " << stage.why_not;
        std::string log;
        GLuint original = BuildVertexProgram(text, stage_captures, &log);
        ASSERT_NE(original, 0u) << file << ": " << log;
        for (const auto& particle : particles) {
            int vertex_id = 5;
            // The same index reaches both programs by different ways: here as the first point of
            // the draw, so the stage's own gl_VertexID is 5, and below as the copy's uniform. If
            // they differed, a stage that uses its index would give other outputs.
            std::vector<std::vector<uint32_t>> own = DrawPoints(original, particle, vertex_id, 1, 3);
            uint32_t made = 0;
            std::vector<RunRecord> records = RunCopy(stage, particle, vertex_id, 4096, &made);
            // The bound is 4096 points here, as the gallery's updates may make far longer runs
            // than the fixtures. A run beyond it fails here by name, before its outputs, which
            // come last and would be cut off, are looked for.
            ASSERT_EQ(records.size(), made) << file << ": the bound cut the run";
            std::vector<RunRecord> outputs;
            for (const RunRecord& record : records)
                if (stage.nodes[record.node].kind == NODE_OUTPUT)
                    outputs.push_back(record);
            ASSERT_EQ(outputs.size(), 3u) << file;
            for (int o = 0; o < 3; o++) {
                for (int c = 0; c < 4; c++) {
                    // Names the file, the output, the component and the particle by its first
                    // value, because a bare mismatch of bits inside four nested loops would not
                    // say where it happened.
                    std::string place = file + ": " + stage_captures[o] + "[" + std::to_string(c) + "] of particle " +
                                        std::to_string(particle[0]);
                    if (exact)
                        EXPECT_EQ(outputs[o].bits[c], own[o][c]) << place;
                    else
                        EXPECT_LE(UlpsApart(outputs[o].bits[c], own[o][c]), 512) << place;
                }
            }
        }
        glDeleteProgram(original);
    }
}

}  // namespace
