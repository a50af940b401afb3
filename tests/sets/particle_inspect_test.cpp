// The records of an instrumented run read back as lines and the first non-finite
// value named at its expression: over node tables and records written here, in the
// form the copy's two captures give them.
#include <gtest/gtest.h>

#include "sets/particle_inspect.h"

namespace {

const uint32_t NAN_BITS = 0x7fc00000u;
const uint32_t INF_BITS = 0x7f800000u;
const uint32_t ONE = 0x3f800000u;
const uint32_t TWO = 0x40000000u;

// Builds a stage's node table by hand. A node is known by its index in stage.nodes, and both
// operand lists and records use that index, so an operand has to be added before the node that
// takes it.
struct Table {
    InstrumentedStage stage;

    int Add(InstrumentedKind kind, int line, int column, const std::string& text, const std::string& operation,
            const std::string& type, int components, std::vector<int> operands = {}, int depth = 0)
    {
        InstrumentedNode node;
        node.kind = kind;
        node.line = line;
        node.column = column;
        node.text = text;
        node.operation = operation;
        node.type = type;
        node.components = components;
        // rfind(prefix, 0) matches at the start of the name alone, so "vec3" counts as float while
        // "bool" does not. That is why the loop condition below reads back as "true" rather than
        // as a number.
        node.is_float = type.rfind("float", 0) == 0 || type.rfind("vec", 0) == 0 || type.rfind("mat", 0) == 0;
        node.operands = operands;
        node.depth = depth;
        stage.nodes.push_back(node);
        // Taken after the push, so it is the new node's own index: the first node added gets 0.
        return (int)stage.nodes.size() - 1;
    }
    // The outputs of a tfvs.fx, at their declarations
    void AddOutputs(int* outputs)
    {
        // The order is that of the rows of REAL: outputs[i] is held against REAL[i], so the two
        // must be changed together.
        outputs[0] = Add(NODE_OUTPUT, 15, 10, "nextpos", "", "vec4", 4);
        outputs[1] = Add(NODE_OUTPUT, 16, 10, "nextacc", "", "vec4", 4);
        outputs[2] = Add(NODE_OUTPUT, 17, 10, "nextstate", "", "vec4", 4);
    }
};

struct Records {
    std::vector<InspectRecord> records;

    // Appends one record; the order of the calls is the order in which the run is taken to have
    // evaluated the nodes.
    void Record(int node, std::vector<uint32_t> bits, int depth = 0, int piece = 0)
    {
        InspectRecord record;
        record.node = node;
        record.piece = piece;
        record.depth = depth;
        // A record holds four words at most. Fewer leave the rest as InspectRecord sets them up,
        // and words past the fourth are dropped without a sign, so a wider value needs several
        // records told apart by piece.
        for (size_t i = 0; i < bits.size() && i < 4; i++)
            record.bits[i] = bits[i];
        records.push_back(record);
    }
    // Stamps every record with the total, so it must come after the last Record(): one added later
    // would be left out of the count and of the copy returned.
    std::vector<InspectRecord> Made()
    {
        for (InspectRecord& record : records)
            record.made = (int)records.size();
        return records;
    }
};

uint32_t Bits(float value)
{
    uint32_t bits;
    // Copying the bytes keeps the exact bits without reading a float through a pointer of another
    // type; Bits(1.0f) gives 3f800000.
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// What the uninstrumented run is taken to have written, a row for each output: nextpos (1, 2, 0,
// 0), nextacc (0, 0, 0, 1), nextstate (2, 2, 2, 2).
const uint32_t REAL[STREAM_COUNT][PARTICLE_WORDS] = {{ONE, TWO, 0, 0}, {0, 0, 0, ONE}, {TWO, TWO, TWO, TWO}};

// float d = pos.x - 0.5; float r = sqrt(d); nextpos = vec4(r); with d from pos.x and sqrt(d) NaN
TEST(ParticleInspect, SqrtOfANegativeIsNamedAtItsExpressionWithItsArgument)
{
    Table table;
    int outputs[3];
    table.AddOutputs(outputs);
    int d_read = table.Add(NODE_SYMBOL, 42, 20, "d", "", "float", 1);
    // The operand list ties sqrt(d) to the read of d, and it is through this link that the error
    // can quote the argument's value.
    int sqrt_d = table.Add(NODE_EXPRESSION, 42, 15, "sqrt(d)", "sqrt", "float", 1, {d_read});
    int declare_r = table.Add(NODE_STATEMENT, 42, 5, "float r = sqrt(d);", "=", "float", 1, {sqrt_d});
    int r_read = table.Add(NODE_SYMBOL, 43, 20, "r", "", "float", 1);
    int doubled = table.Add(NODE_EXPRESSION, 43, 15, "r * 2.0", "*", "float", 1, {r_read});
    int declare_s = table.Add(NODE_STATEMENT, 43, 5, "float s = r * 2.0;", "=", "float", 1, {doubled});
    Records run;
    // The float nearest to -0.00031 is not exactly that, so the message expected below shows nine
    // significant digits, -0.000310000003, enough to give back the same float.
    uint32_t d = Bits(-0.00031f);
    run.Record(d_read, {d});
    run.Record(sqrt_d, {NAN_BITS});
    run.Record(declare_r, {NAN_BITS});
    run.Record(r_read, {NAN_BITS});
    run.Record(doubled, {NAN_BITS});
    run.Record(declare_s, {NAN_BITS});
    // The same words as REAL, so that outputs_equal holds although the statements before them gave
    // NaN.
    run.Record(outputs[0], {ONE, TWO, 0, 0});
    run.Record(outputs[1], {0, 0, 0, ONE});
    run.Record(outputs[2], {TWO, TWO, TWO, TWO});
    ParticleInspect inspect = DecodeInspect(table.stage, "set/tfvs.fx", run.Made(), REAL, 1207, 96);

    ASSERT_TRUE(inspect.non_finite);
    // Column 15 is the expression's, not column 5 of the statement around it. Of the NaN records,
    // this one alone has a finite operand; the others only pass the NaN on.
    EXPECT_EQ(42, inspect.line);
    EXPECT_EQ(15, inspect.column);
    EXPECT_EQ("sqrt(d) is NaN for particle 1207 in frame 96: its argument d is -0.000310000003", inspect.error);
    EXPECT_EQ("set/tfvs.fx:42:15: error: sqrt(d) is NaN for particle 1207 in frame 96: its argument d is "
              "-0.000310000003",
              InspectErrorLine("set/tfvs.fx", inspect));
    // The statements alone, then the outputs, each as the real run wrote it
    std::vector<std::string> want = {
        "set/tfvs.fx:42:5: float r = sqrt(d); -> nan (bits 7fc00000)",
        "set/tfvs.fx:43:5: float s = r * 2.0; -> nan (bits 7fc00000)",
        "set/tfvs.fx:15:10: nextpos -> (1, 2, 0, 0) (bits 3f800000 40000000 00000000 00000000), as the real run wrote it",
        "set/tfvs.fx:16:10: nextacc -> (0, 0, 0, 1) (bits 00000000 00000000 00000000 3f800000), as the real run wrote it",
        "set/tfvs.fx:17:10: nextstate -> (2, 2, 2, 2) (bits 40000000 40000000 40000000 40000000), as the real run "
        "wrote it"};
    EXPECT_EQ(want, inspect.lines);
    EXPECT_TRUE(inspect.outputs_equal);
}

// Each non-finite kind on its own statement, its operands given: the first whose operands are finite
TEST(ParticleInspect, TheFirstNonFiniteFromFiniteOperandsIsNamedNotWhatItSpreadsTo)
{
    // The column tells which node must be named: 14 is the expression, 1 to 3 the read of an
    // operand. In the product, 1e30 times 1e10 is 1e40, past the largest float of about 3.4e38,
    // hence +Inf.
    struct Case {
        const char* text;
        const char* operation;
        std::vector<uint32_t> operands;
        uint32_t result;
        int column;
        const char* error;
    } cases[] = {
        {"log(z)", "log", {0}, 0xff800000u, 14, "log(z) is -Inf for particle 3 in frame 7: its argument z is 0"},
        {"a / b", "/", {0, 0}, NAN_BITS, 14, "a / b is NaN for particle 3 in frame 7: its operands a is 0 and b is 0"},
        {"a * b", "*", {Bits(1e30f), Bits(1e10f)}, INF_BITS, 14,
         "a * b is +Inf for particle 3 in frame 7: its operands a is 1.00000002e+30 and b is 1e+10"},
        // An infinite operand: the value was not made by mix() but read so
        {"mix(a, b, t)", "mix", {ONE, INF_BITS, TWO}, INF_BITS, 2,
         "b is +Inf for particle 3 in frame 7: it held that value when read"},
    };
    for (const Case& one : cases) {
        Table table;
        Records run;
        std::vector<int> reads;
        const char* names[] = {"a", "b", "t"};
        for (size_t i = 0; i < one.operands.size(); i++) {
            std::string name = one.operands.size() == 1 ? "z" : names[i];
            // Each operand gets its own column, so the infinite b of the mix() case is found at
            // column 2.
            reads.push_back(table.Add(NODE_SYMBOL, 10, (int)i + 1, name, "", "float", 1));
        }
        int expression = table.Add(NODE_EXPRESSION, 10, 14, one.text, one.operation, "float", 1, reads);
        int statement = table.Add(NODE_STATEMENT, 10, 5, std::string("float v = ") + one.text + ";", "=", "float", 1,
                                  {expression});
        // A later statement that only carries it on
        int v_read = table.Add(NODE_SYMBOL, 11, 15, "v", "", "float", 1);
        int carried = table.Add(NODE_EXPRESSION, 11, 15, "v + 1.0", "+", "float", 1, {v_read});
        // Operands go in before the expression that uses them, as evaluation would have it.
        for (size_t i = 0; i < reads.size(); i++)
            run.Record(reads[i], {one.operands[i]});
        run.Record(expression, {one.result});
        run.Record(statement, {one.result});
        run.Record(v_read, {one.result});
        run.Record(carried, {one.result});
        // With nullptr there is no real run to hold the outputs against, and this table has none.
        ParticleInspect inspect = DecodeInspect(table.stage, "tfvs.fx", run.Made(), nullptr, 3, 7);
        SCOPED_TRACE(one.text);
        ASSERT_TRUE(inspect.non_finite);
        EXPECT_EQ(one.error, inspect.error);
        EXPECT_EQ(10, inspect.line);
        EXPECT_EQ(one.column, inspect.column);
    }
}

// A vector's non-finite components are named, and a call's statements are indented by depth
TEST(ParticleInspect, CallsAreIndentedAndAVectorSaysWhichComponents)
{
    Table table;
    int v_read = table.Add(NODE_SYMBOL, 5, 22, "v", "", "vec3", 3);
    int n_read = table.Add(NODE_SYMBOL, 5, 26, "n", "", "float", 1);
    int divided = table.Add(NODE_EXPRESSION, 5, 22, "v / n", "/", "vec3", 3, {v_read, n_read});
    // Depth 1 puts the statement inside the call, which shows as two more spaces before its text
    // than the caller's line has.
    int inner = table.Add(NODE_STATEMENT, 5, 5, "return v / n;", "return", "vec3", 3, {divided}, 1);
    int outer = table.Add(NODE_STATEMENT, 9, 5, "vec3 u = Scale(v, n);", "=", "vec3", 3, {}, 0);
    Records run;
    run.Record(v_read, {0, ONE, 0}, 1);
    run.Record(n_read, {0}, 1);
    // Dividing (0, 1, 0) by 0 gives NaN, +Inf and NaN, so all three components are named.
    run.Record(divided, {NAN_BITS, INF_BITS, NAN_BITS}, 1);
    run.Record(inner, {NAN_BITS, INF_BITS, NAN_BITS}, 1);
    run.Record(outer, {NAN_BITS, INF_BITS, NAN_BITS}, 0);
    ParticleInspect inspect = DecodeInspect(table.stage, "tfvs.fx", run.Made(), nullptr, 0, 1);
    ASSERT_EQ(2u, inspect.lines.size());
    EXPECT_EQ("tfvs.fx:5:5:   return v / n; -> (nan, inf, nan) (bits 7fc00000 7f800000 7fc00000)", inspect.lines[0]);
    EXPECT_EQ("tfvs.fx:9:5: vec3 u = Scale(v, n); -> (nan, inf, nan) (bits 7fc00000 7f800000 7fc00000)",
              inspect.lines[1]);
    EXPECT_EQ("v / n is not finite in x, y, z: (nan, inf, nan) for particle 0 in frame 1: its operands v is (0, 1, "
              "0) and n is 0",
              inspect.error);
}

// Outputs that differ from the real run's say so on their line, and one not recorded is named
TEST(ParticleInspect, AnOutputThatDiffersFromTheRealRunSaysSo)
{
    Table table;
    int outputs[3];
    table.AddOutputs(outputs);
    Records run;
    run.Record(outputs[0], {ONE, TWO, 0, 0});
    // Differs from REAL in the last component alone, 2 against 1, and nextstate is given no record
    // at all: the two ways an output can fail to match.
    run.Record(outputs[1], {0, 0, 0, TWO});
    ParticleInspect inspect = DecodeInspect(table.stage, "tfvs.fx", run.Made(), REAL, 0, 1);
    EXPECT_FALSE(inspect.outputs_equal);
    ASSERT_EQ(3u, inspect.lines.size());
    EXPECT_NE(std::string::npos, inspect.lines[0].find(", as the real run wrote it"));
    EXPECT_EQ("tfvs.fx:16:10: nextacc -> (0, 0, 0, 1) (bits 00000000 00000000 00000000 3f800000), as the real run "
              "wrote it, but the instrumented copy's run gave (0, 0, 0, 2) (bits 00000000 00000000 00000000 40000000): "
              "it differs from the real run here",
              inspect.lines[1]);
    EXPECT_TRUE(inspect.output_recorded[1]);
    // The outputs kept are the copy's own words: 2 here, where the real run has 1.
    EXPECT_EQ(TWO, inspect.outputs[1][3]);
    EXPECT_FALSE(inspect.output_recorded[2]);
    EXPECT_EQ("tfvs.fx: nextstate: the copy's run recorded no value for it, so it cannot be held against the real "
              "run's",
              inspect.lines[2]);
}

// A loop past the bound: its lines stop there, one says so, and the outputs still come last
TEST(ParticleInspect, ALoopPastTheBoundIsCutWithALineSayingSo)
{
    Table table;
    int outputs[3];
    table.AddOutputs(outputs);
    int condition = table.Add(NODE_STATEMENT, 20, 5, "for (int i = 0; i < 9000; i++)", "for", "bool", 1);
    int body = table.Add(NODE_STATEMENT, 20, 37, "k = fract(k * 1.7 + 0.3);", "=", "float", 1);
    Records run;
    // Two records a turn make 6,000, and the three outputs bring the total to the 6,003 of the
    // message. The bound of 4,096 is reached after 2,048 turns.
    for (int i = 0; i < 3000; i++) {
        run.Record(condition, {1});
        run.Record(body, {Bits((float)i / 3000)});
    }
    // Recorded last, far past the bound, so they are found only if the cut stops the statements
    // and not the reading of the outputs.
    for (int stream = 0; stream < STREAM_COUNT; stream++)
        run.Record(outputs[stream], std::vector<uint32_t>(REAL[stream], REAL[stream] + 4));
    ParticleInspect inspect = DecodeInspect(table.stage, "tfvs.fx", run.Made(), REAL, 0, 1);
    EXPECT_TRUE(inspect.cut);
    // One line for each record up to the bound, one for the cut, then one for each output.
    ASSERT_EQ((size_t)INSPECT_SHOWN_RECORDS + 1 + STREAM_COUNT, inspect.lines.size());
    EXPECT_EQ("tfvs.fx:20:5: for (int i = 0; i < 9000; i++) -> true", inspect.lines[0]);
    EXPECT_EQ("tfvs.fx: the run made 6,003 records: the statements shown stop at the first 4,096 (the bound)",
              inspect.lines[INSPECT_SHOWN_RECORDS]);
    EXPECT_TRUE(inspect.outputs_equal);
}

// A matrix comes in a record a column and is shown whole
TEST(ParticleInspect, AMatrixIsJoinedFromItsColumns)
{
    Table table;
    // Four components fit in a single record, so a mat2 needs no pieces.
    int statement = table.Add(NODE_STATEMENT, 30, 5, "mat2 m = mat2(1.0, 2.0, 2.0, 1.0);", "=", "mat2", 4);
    int wide = table.Add(NODE_STATEMENT, 31, 5, "mat3 w = mat3(1.0);", "=", "mat3", 9);
    Records run;
    run.Record(statement, {ONE, TWO, TWO, ONE});
    // Nine components take three records of the same node, pieces 0 to 2, a column each; joined in
    // that order they give the ones at places 1, 5 and 9.
    run.Record(wide, {ONE, 0, 0}, 0, 0);
    run.Record(wide, {0, ONE, 0}, 0, 1);
    run.Record(wide, {0, 0, ONE}, 0, 2);
    ParticleInspect inspect = DecodeInspect(table.stage, "tfvs.fx", run.Made(), nullptr, 0, 1);
    ASSERT_EQ(2u, inspect.lines.size());
    EXPECT_EQ("tfvs.fx:30:5: mat2 m = mat2(1.0, 2.0, 2.0, 1.0); -> (1, 2, 2, 1) (bits 3f800000 40000000 40000000 "
              "3f800000)",
              inspect.lines[0]);
    EXPECT_EQ("tfvs.fx:31:5: mat3 w = mat3(1.0); -> (1, 0, 0, 0, 1, 0, 0, 0, 1) (bits 3f800000 00000000 00000000 "
              "00000000 3f800000 00000000 00000000 00000000 3f800000)",
              inspect.lines[1]);
}

} // namespace
