/*
 * Turns a vertex or geometry stage into a copy that computes the same things but writes down the
 * value of the expressions it evaluates, together with a table saying which source text each
 * record belongs to. InstrumentStage parses the text with glslang, gathers functions, globals and
 * outputs, and prints each function body back to GLSL from the tree. While printing, a shared
 * Generator collects nodes, spans, helper types and the first unsupported feature. The helpers'
 * text is therefore built only after the bodies, and placed before them in the copy. In the copy,
 * vertex or point j keeps just record j of the run, so one draw yields the whole run. The finished
 * text is parsed once more before it is returned.
 */
#include "sets/instrumented_stage.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <set>

#include <glslang/Include/intermediate.h>
#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include "sets/glsl_text.h"
#include "sets/glsl_tree_source.h"

using glslang::TIntermAggregate;
using glslang::TIntermBinary;
using glslang::TIntermBranch;
using glslang::TIntermConstantUnion;
using glslang::TIntermLoop;
using glslang::TIntermSelection;
using glslang::TIntermSwitch;
using glslang::TIntermSymbol;
using glslang::TIntermTyped;
using glslang::TIntermUnary;
using glslang::TOperator;
using glslang::TType;

// These names must match the two flat outputs declared in the copy's preamble. The first carries
// node number plus one, record count, piece and call depth; the second carries up to four values
// as raw bits.
static const std::vector<std::string> CAPTURED = {"zuna_record_tag", "zuna_record_bits"};

// A plain void function with no parameters, which is the form atexit takes.
static void FinishFrontEnd()
{
    glslang::FinalizeProcess();
}

// glslang's tables are the process's: made on the first parse, freed at exit
static void StartFrontEnd()
{
    // A static local's initializer runs once, even if several threads arrive together, so the
    // front end is set up and its cleanup registered a single time however many stages are parsed.
    static bool started = [] {
        glslang::InitializeProcess();
        atexit(FinishFrontEnd);
        return true;
    }();
    (void)started;
}

// "12: 'x' : undeclared identifier" from the front end's log, or its first line
static std::string FirstError(const char* log)
{
    // A null log is treated as an empty one, since building a std::string from a null pointer is
    // undefined.
    std::string text = log == NULL ? "" : log;
    size_t at = text.find("ERROR: ");
    // Without an "ERROR: " mark the text is taken from its start. From there only the first line
    // is kept, so later errors and the summary are dropped.
    std::string line = text.substr(at == std::string::npos ? 0 : at);
    line = line.substr(0, line.find('\n'));
    if (line.compare(0, 7, "ERROR: ") == 0) {
        line = line.substr(7);
        size_t colon = line.find(':');
        // glslang puts the number of the source string before the line number. "ERROR: 0:12: 'x' :
        // undeclared" loses its mark, then "0" is seen to be all digits and goes with its colon,
        // leaving "12: 'x' : undeclared". A prefix holding anything but digits is kept.
        if (colon != std::string::npos && line.substr(0, colon).find_first_not_of("0123456789") == std::string::npos)
            line = line.substr(colon + 1);
    }
    // Callers glue this onto a file name, so an empty reason is replaced by words.
    return line.empty() ? "the front end gave no reason" : line;
}

// Parses one string as the shader's whole source. The error is written on failure only, so a
// caller may pass the same string to several calls. Both the stage and the finished copy go
// through here and are judged by the same limits and messages.
static bool ParseStage(glslang::TShader& shader, const std::string& text, std::string* error)
{
    // glslang keeps these pointers and does not copy the characters, so the array and the text
    // have to live until parse has returned.
    const char* strings[] = {text.c_str()};
    int lengths[] = {(int)text.size()};
    shader.setStringsWithLengths(strings, lengths, 1);
    // 110 is the version assumed when the text has no #version line. InstrumentStage later turns
    // away anything below 130, so such a stage parses but is then refused with a reason.
    bool parsed = shader.parse(GetDefaultResources(), 110, false, EShMsgDefault);
    if (!parsed)
        *error = FirstError(shader.getInfoLog());
    return parsed;
}

// One name in the copy for each of the stage's local variables, which are all
// declared at the top of their function
struct SourceConst {
    // Cleared together with the text when the declaration cannot be kept as written, so an entry
    // with no names adds nothing to the copy.
    std::vector<std::string> names;
    std::string text;
    // Where the word "const" stands in the source. It is compared with a function's braces to
    // decide which function a local declaration belongs to.
    size_t offset = 0;
    // True when the declaration stands outside all braces; it is then printed with the globals and
    // not inside a function.
    bool global = false;
};

// The state of one InstrumentStage run, handed by reference through the printing functions. Its
// pointers lead into the glslang tree and the StageSource of that run, so it must not outlive
// them.
struct Generator {
    const StageSource* source = NULL;
    EShLanguage language = EShLangVertex;
    // A node's index here is the number written into the copy's recording calls. Entries are only
    // appended, because moving or removing one would make the numbers already printed point at the
    // wrong text.
    std::vector<InstrumentedNode> nodes;
    // Filled by AssignSpans before a statement is printed. A node without an entry gets its text
    // from the tree and its place from glslang's location.
    std::map<const TIntermNode*, SourceSpan> spans;
    // The order of first use, in which the recorder functions are written out; the map beside it
    // would give them sorted by name.
    std::vector<std::string> recorder_names;
    std::vector<std::string> returner_names;
    std::map<std::string, std::string> returners;  // a function's return recorded, by its name
    std::map<std::string, const TType*> recorders;
    // Inner structs come before the ones that contain them, as GLSL wants a type declared before
    // its use.
    std::vector<const TType*> structs;
    std::set<std::string> struct_names;
    // Keyed by glslang's symbol id, because two variables in separate scopes may share a name. Its
    // size also numbers the renamed variables.
    std::map<long long, std::string> local_names;
    // The storage qualifiers of the parameters, by mangled function name. Only functions with a
    // body in the tree are entered, so a missing key means the call cannot be printed.
    std::map<std::string, std::vector<glslang::TStorageQualifier>> callees;
    std::map<std::string, int> function_depths;
    std::vector<SourceConst> consts;
    std::set<std::string> const_names;  // those a constant may be written with in the function printed
    // The first feature that could not be printed. While it is empty the copy may be handed out;
    // once set, InstrumentStage refuses the stage.
    std::string unsupported;
    // Index of the statement being printed, stored in the nodes made under it. It is -1 outside
    // any statement.
    int statement = -1;
    int depth = 0;
    bool in_main = false;
    bool plain = false;                 // printing a text for the table: nothing recorded
    bool shadow = false;                // printing a statement's operands apart from it
    // The float types for which a zuna_same overload has to be written.
    std::vector<std::string> same_types;
};

// Keeps the first reason and ignores later ones. Printing goes on with a placeholder such as "0",
// so callers need not check for failure at every level; the text is thrown away at the end.
static void Unsupported(Generator& g, const std::string& what)
{
    if (g.unsupported.empty())
        g.unsupported = what;
}

// ---- types ----

static std::string TypeName(Generator& g, const TType& type);

// Registers a struct for declaration in the copy. The name is the key, so a second use of the same
// struct adds nothing.
static void AddStruct(Generator& g, const TType& type)
{
    std::string name = type.getTypeName().c_str();
    if (g.struct_names.count(name))
        return;
    // Inner structs are added first. If Shell has a field of type Burst, Burst is pushed, then
    // Shell, and the declarations come out in a valid order.
    for (const glslang::TTypeLoc& field : *type.getStruct())
        if (field.type->getBasicType() == glslang::EbtStruct)
            AddStruct(g, *field.type);
    g.struct_names.insert(name);
    g.structs.push_back(&type);
}

// The GLSL name of a type without its array sizes, which declarations put after the variable's
// name. Asking for a struct's name also registers the struct, so a type that is printed anywhere
// gets declared.
static std::string ElementTypeName(Generator& g, const TType& type)
{
    int size = type.getVectorSize();
    std::string n = std::to_string(size);
    // Matrices are handled before the switch, because their basic type is float and they would
    // otherwise print as a scalar or vector.
    if (type.isMatrix()) {
        if (type.getBasicType() != glslang::EbtFloat)
            Unsupported(g, "a matrix of " + std::string(type.getBasicTypeString().c_str()));
        int cols = type.getMatrixCols();
        int rows = type.getMatrixRows();
        // GLSL names columns first: three columns of two rows give "mat3x2", and three by three
        // gives "mat3".
        return cols == rows ? "mat" + std::to_string(cols) : "mat" + std::to_string(cols) + "x" + std::to_string(rows);
    }
    switch (type.getBasicType()) {
    case glslang::EbtFloat:
        return type.isVector() ? "vec" + n : "float";
    case glslang::EbtInt:
        return type.isVector() ? "ivec" + n : "int";
    case glslang::EbtUint:
        return type.isVector() ? "uvec" + n : "uint";
    case glslang::EbtBool:
        return type.isVector() ? "bvec" + n : "bool";
    case glslang::EbtVoid:
        return "void";
    case glslang::EbtStruct:
        AddStruct(g, type);
        return type.getTypeName().c_str();
    default:
        // "float" only keeps the text going; the reason noted here makes the whole stage fail.
        Unsupported(g, "the type " + std::string(type.getBasicTypeString().c_str()));
        return "float";
    }
}

// One bracket pair for each dimension, outermost first, such as "[2][3]". The result is empty for
// a type that is not an array.
static std::string ArraySuffix(Generator& g, const TType& type)
{
    std::string suffix;
    if (!type.isArray())
        return suffix;
    const glslang::TArraySizes* sizes = type.getArraySizes();
    for (int dim = 0; dim < sizes->getNumDims(); dim++) {
        // An unsized dimension has no number to print, and the copy needs one.
        if (sizes->getDimSize(dim) <= 0)
            Unsupported(g, "an array of no stated size");
        suffix += '[';
        suffix += std::to_string(sizes->getDimSize(dim));
        suffix += ']';
    }
    return suffix;
}

// The full name with sizes attached, such as "vec3[4]", as used for return types and constructors.
// Declarations of variables join the two parts around the name instead.
static std::string TypeName(Generator& g, const TType& type)
{
    return ElementTypeName(g, type) + ArraySuffix(g, type);
}

static bool IsScalarKind(glslang::TBasicType basic)
{
    return basic == glslang::EbtFloat || basic == glslang::EbtInt || basic == glslang::EbtUint ||
           basic == glslang::EbtBool;
}

// Whether a value can be split into uint scalars. Scalars, vectors and matrices of the four basic
// kinds can, and so can structs whose fields all can. An array cannot, nor can a struct that has
// one as a field.
static bool Recordable(const TType& type)
{
    if (type.isArray())
        return false;
    if (IsScalarKind(type.getBasicType()))
        return true;
    if (type.getBasicType() != glslang::EbtStruct)
        return false;
    for (const glslang::TTypeLoc& field : *type.getStruct())
        if (!Recordable(*field.type))
            return false;
    return true;
}

// Each scalar of a value as a uint expression, and whether all are float-based
static void Leaves(const TType& type, const std::string& value, std::vector<std::string>& out, bool* all_float)
{
    // Fields are reached by extending the expression, so a nested struct gives leaves such as
    // "v.burst.z". The caller must set all_float to true first, as it is only ever cleared here.
    if (type.getBasicType() == glslang::EbtStruct) {
        for (const glslang::TTypeLoc& field : *type.getStruct())
            Leaves(*field.type, value + "." + field.type->getFieldName().c_str(), out, all_float);
        return;
    }
    std::vector<std::string> scalars;
    // Columns go in the outer loop, so a column's rows stay next to each other. RecorderText
    // relies on this to put one column in each piece.
    if (type.isMatrix()) {
        for (int col = 0; col < type.getMatrixCols(); col++)
            for (int row = 0; row < type.getMatrixRows(); row++)
                scalars.push_back(value + "[" + std::to_string(col) + "][" + std::to_string(row) + "]");
    } else if (type.isVector()) {
        for (int i = 0; i < type.getVectorSize(); i++)
            scalars.push_back(value + "." + "xyzw"[i]);
    } else {
        scalars.push_back(value);
    }
    for (const std::string& scalar : scalars) {
        switch (type.getBasicType()) {
        case glslang::EbtFloat:
            // The bit pattern is taken, not a converted number, so fractions, infinities and the
            // sign of zero survive the trip through a uint.
            out.push_back("floatBitsToUint(" + scalar + ")");
            break;
        case glslang::EbtInt:
            // In GLSL a conversion from int to uint keeps the bits, so -1 arrives as 0xffffffff
            // and can be turned back.
            out.push_back("uint(" + scalar + ")");
            *all_float = false;
            break;
        case glslang::EbtUint:
            out.push_back(scalar);
            *all_float = false;
            break;
        default:
            out.push_back("(" + scalar + " ? 1u : 0u)");
            *all_float = false;
            break;
        }
    }
}

// Counts leaves by running Leaves on a dummy name and discarding the text, so the table's count
// cannot drift from what the recorder writes. A mat3 gives 9.
static int ComponentCount(const TType& type, bool* is_float)
{
    std::vector<std::string> leaves;
    *is_float = true;
    Leaves(type, "v", leaves, is_float);
    return (int)leaves.size();
}

// The name of the recording function for a type, which also asks for that function to be written.
// Callers pass recordable types, whose names hold no brackets, so the result is a valid
// identifier. In plain mode nothing is registered.
static std::string RecorderName(Generator& g, const TType& type)
{
    std::string name = TypeName(g, type);
    if (!g.plain && !g.recorders.count(name)) {
        g.recorders[name] = &type;
        g.recorder_names.push_back(name);
    }
    return "zuna_record_" + name;
}

// Writes the function that records a value and returns it unchanged. Because it returns v, a call
// can be put around an expression anywhere without altering the result.
static std::string RecorderText(const std::string& name, const TType& type)
{
    std::string text = name + " zuna_record_" + name + "(uint node, " + name + " v)\n{\n";
    std::vector<std::string> leaves;
    bool all_float = true;
    Leaves(type, "v", leaves, &all_float);
    // A record carries four uints. A matrix uses one record for each column; anything else is
    // packed four at a time. A mat3 has 9 leaves and 3 per piece, so 3 records, while a struct of
    // 6 scalars takes 2.
    size_t per_piece = type.isMatrix() ? (size_t)type.getMatrixRows() : 4;
    for (size_t first = 0, piece = 0; first < leaves.size(); first += per_piece, piece++) {
        std::string bits;
        for (size_t i = 0; i < 4; i++) {
            bits += i == 0 ? "" : ", ";
            // Unused places are filled with zero, since uvec4 needs four values. For a mat3 the
            // fourth is always "0u"; for 6 packed scalars the last two of the second piece are.
            bits += i < per_piece && first + i < leaves.size() ? leaves[first + i] : "0u";
        }
        text += "    zuna_put(node, " + std::to_string(piece) + "u, uvec4(" + bits + "));\n";
    }
    return text + "    return v;\n}\n";
}

// ---- nodes ----

static bool SpanKnown(const SourceSpan& span)
{
    // An empty span counts as unknown, which lets functions return a default SourceSpan to mean
    // that nothing was found.
    return span.end > span.begin;
}

static SourceSpan SpanOf(Generator& g, const TIntermNode* node)
{
    auto found = g.spans.find(node);
    return found == g.spans.end() ? SourceSpan() : found->second;
}

// Appends an entry for an expression, constant, variable or output and returns its number. In
// plain mode it returns -1 and adds nothing, so a caller must not index the table with the result
// without a check.
static int AddNode(Generator& g, InstrumentedKind kind, const TIntermNode* node, const TType* type,
                   const std::string& text, const std::string& operation)
{
    if (g.plain)
        return -1;
    InstrumentedNode added;
    added.kind = kind;
    SourceSpan span = SpanOf(g, node);
    // The span found in the source is preferred, as glslang places many nodes at their operator.
    // For "a + b" the span starts at a, while the tree's location is the "+".
    if (SpanKnown(span)) {
        LineAndColumn(*g.source, span.begin, &added.line, &added.column);
    } else if (node != NULL) {
        added.line = node->getLoc().line;
        added.column = node->getLoc().column;
    }
    // Statements and outputs belong to no statement, even if one is being printed at the time.
    added.statement = kind == NODE_STATEMENT || kind == NODE_OUTPUT ? -1 : g.statement;
    added.text = text;
    added.operation = operation;
    // A type that cannot be recorded still gets its name in the table, but zero components, which
    // tells a reader to expect no values for it.
    if (type != NULL && type->getBasicType() != glslang::EbtVoid && Recordable(*type)) {
        added.type = TypeName(g, *type);
        added.components = ComponentCount(*type, &added.is_float);
    } else {
        added.type = type == NULL ? "" : TypeName(g, *type);
        added.components = 0;
    }
    added.depth = g.depth;
    g.nodes.push_back(added);
    return (int)g.nodes.size() - 1;
}

// Wraps code in its recorder, giving for example "zuna_record_vec3(12u, code)". The code comes
// back untouched in plain mode, for a node number below zero, and for types with no recorder, so
// callers may use it without testing first.
static std::string Record(Generator& g, const TType& type, int node, const std::string& code)
{
    if (g.plain || node < 0 || type.getBasicType() == glslang::EbtVoid || !Recordable(type))
        return code;
    return RecorderName(g, type) + "(" + std::to_string(node) + "u, " + code + ")";
}

// ---- operators and built-ins ----

static bool IsAssignment(TOperator op)
{
    // Depends on glslang's enum listing the assignment operators in one unbroken run from "=" to
    // ">>=".
    return op >= glslang::EOpAssign && op <= glslang::EOpRightShiftAssign;
}

// The symbol for a binary operator. NULL stands for swizzles, field access, indexing and unknown
// operators, which callers have to print in another way or refuse.
static const char* BinaryText(TOperator op)
{
    switch (op) {
    case glslang::EOpAdd: return "+";
    case glslang::EOpSub: return "-";
    // The front end splits multiplication by the shapes of its operands; the source has one symbol
    // for all of them.
    case glslang::EOpMul:
    case glslang::EOpVectorTimesScalar:
    case glslang::EOpVectorTimesMatrix:
    case glslang::EOpMatrixTimesVector:
    case glslang::EOpMatrixTimesScalar:
    case glslang::EOpMatrixTimesMatrix: return "*";
    case glslang::EOpDiv: return "/";
    case glslang::EOpMod: return "%";
    case glslang::EOpRightShift: return ">>";
    case glslang::EOpLeftShift: return "<<";
    case glslang::EOpAnd: return "&";
    case glslang::EOpInclusiveOr: return "|";
    case glslang::EOpExclusiveOr: return "^";
    case glslang::EOpEqual: return "==";
    case glslang::EOpNotEqual: return "!=";
    case glslang::EOpLessThan: return "<";
    case glslang::EOpGreaterThan: return ">";
    case glslang::EOpLessThanEqual: return "<=";
    case glslang::EOpGreaterThanEqual: return ">=";
    case glslang::EOpLogicalOr: return "||";
    case glslang::EOpLogicalXor: return "^^";
    case glslang::EOpLogicalAnd: return "&&";
    case glslang::EOpComma: return ",";
    case glslang::EOpAssign: return "=";
    case glslang::EOpAddAssign: return "+=";
    case glslang::EOpSubAssign: return "-=";
    case glslang::EOpMulAssign:
    case glslang::EOpVectorTimesMatrixAssign:
    case glslang::EOpVectorTimesScalarAssign:
    case glslang::EOpMatrixTimesScalarAssign:
    case glslang::EOpMatrixTimesMatrixAssign: return "*=";
    case glslang::EOpDivAssign: return "/=";
    case glslang::EOpModAssign: return "%=";
    case glslang::EOpAndAssign: return "&=";
    case glslang::EOpInclusiveOrAssign: return "|=";
    case glslang::EOpExclusiveOrAssign: return "^=";
    case glslang::EOpLeftShiftAssign: return "<<=";
    case glslang::EOpRightShiftAssign: return ">>=";
    default: return NULL;
    }
}

// The built-in functions the front end turns into operators, by their GLSL names
static const char* BuiltInName(TOperator op, bool aggregate)
{
    // Operators in this switch have one spelling whether the node is unary or an aggregate, so it
    // is tried first. "atan", for example, serves both its one-argument and two-argument forms.
    switch (op) {
    case glslang::EOpRadians: return "radians";
    case glslang::EOpDegrees: return "degrees";
    case glslang::EOpSin: return "sin";
    case glslang::EOpCos: return "cos";
    case glslang::EOpTan: return "tan";
    case glslang::EOpAsin: return "asin";
    case glslang::EOpAcos: return "acos";
    case glslang::EOpAtan: return "atan";
    case glslang::EOpSinh: return "sinh";
    case glslang::EOpCosh: return "cosh";
    case glslang::EOpTanh: return "tanh";
    case glslang::EOpAsinh: return "asinh";
    case glslang::EOpAcosh: return "acosh";
    case glslang::EOpAtanh: return "atanh";
    case glslang::EOpPow: return "pow";
    case glslang::EOpExp: return "exp";
    case glslang::EOpLog: return "log";
    case glslang::EOpExp2: return "exp2";
    case glslang::EOpLog2: return "log2";
    case glslang::EOpSqrt: return "sqrt";
    case glslang::EOpInverseSqrt: return "inversesqrt";
    case glslang::EOpAbs: return "abs";
    case glslang::EOpSign: return "sign";
    case glslang::EOpFloor: return "floor";
    case glslang::EOpTrunc: return "trunc";
    case glslang::EOpRound: return "round";
    case glslang::EOpRoundEven: return "roundEven";
    case glslang::EOpCeil: return "ceil";
    case glslang::EOpFract: return "fract";
    case glslang::EOpModf: return "modf";
    case glslang::EOpMin: return "min";
    case glslang::EOpMax: return "max";
    case glslang::EOpClamp: return "clamp";
    case glslang::EOpMix: return "mix";
    case glslang::EOpStep: return "step";
    case glslang::EOpSmoothStep: return "smoothstep";
    case glslang::EOpIsNan: return "isnan";
    case glslang::EOpIsInf: return "isinf";
    case glslang::EOpFma: return "fma";
    case glslang::EOpFrexp: return "frexp";
    case glslang::EOpLdexp: return "ldexp";
    case glslang::EOpFloatBitsToInt: return "floatBitsToInt";
    case glslang::EOpFloatBitsToUint: return "floatBitsToUint";
    case glslang::EOpIntBitsToFloat: return "intBitsToFloat";
    case glslang::EOpUintBitsToFloat: return "uintBitsToFloat";
    case glslang::EOpPackSnorm2x16: return "packSnorm2x16";
    case glslang::EOpUnpackSnorm2x16: return "unpackSnorm2x16";
    case glslang::EOpPackUnorm2x16: return "packUnorm2x16";
    case glslang::EOpUnpackUnorm2x16: return "unpackUnorm2x16";
    case glslang::EOpPackSnorm4x8: return "packSnorm4x8";
    case glslang::EOpUnpackSnorm4x8: return "unpackSnorm4x8";
    case glslang::EOpPackUnorm4x8: return "packUnorm4x8";
    case glslang::EOpUnpackUnorm4x8: return "unpackUnorm4x8";
    case glslang::EOpPackHalf2x16: return "packHalf2x16";
    case glslang::EOpUnpackHalf2x16: return "unpackHalf2x16";
    case glslang::EOpLength: return "length";
    case glslang::EOpDistance: return "distance";
    case glslang::EOpDot: return "dot";
    case glslang::EOpCross: return "cross";
    case glslang::EOpNormalize: return "normalize";
    case glslang::EOpFaceForward: return "faceforward";
    case glslang::EOpReflect: return "reflect";
    case glslang::EOpRefract: return "refract";
    case glslang::EOpOuterProduct: return "outerProduct";
    case glslang::EOpDeterminant: return "determinant";
    case glslang::EOpMatrixInverse: return "inverse";
    case glslang::EOpTranspose: return "transpose";
    case glslang::EOpAny: return "any";
    case glslang::EOpAll: return "all";
    case glslang::EOpVectorLogicalNot: return "not";
    case glslang::EOpVectorEqual: return "equal";
    case glslang::EOpVectorNotEqual: return "notEqual";
    case glslang::EOpAddCarry: return "uaddCarry";
    case glslang::EOpSubBorrow: return "usubBorrow";
    case glslang::EOpUMulExtended: return "umulExtended";
    case glslang::EOpIMulExtended: return "imulExtended";
    case glslang::EOpBitfieldExtract: return "bitfieldExtract";
    case glslang::EOpBitfieldInsert: return "bitfieldInsert";
    case glslang::EOpBitFieldReverse: return "bitfieldReverse";
    case glslang::EOpBitCount: return "bitCount";
    case glslang::EOpFindLSB: return "findLSB";
    case glslang::EOpFindMSB: return "findMSB";
    default: break;
    }
    // The rest are ambiguous by operator alone. EOpLessThan in a binary node is "a < b", and in an
    // aggregate it is "lessThan(a, b)" on vectors, so the second switch is only for aggregates.
    if (!aggregate)
        return NULL;
    // Written as operators between two operands, as functions of vectors
    switch (op) {
    case glslang::EOpMod: return "mod";
    case glslang::EOpMul: return "matrixCompMult";
    case glslang::EOpLessThan: return "lessThan";
    case glslang::EOpGreaterThan: return "greaterThan";
    case glslang::EOpLessThanEqual: return "lessThanEqual";
    case glslang::EOpGreaterThanEqual: return "greaterThanEqual";
    default: return NULL;
    }
}

// A built-in's arguments it writes to
static bool IsOutArgument(TOperator op, size_t index)
{
    // Indexes count from 0: modf(x, i) writes argument 1, uaddCarry(x, y, carry) writes 2, and
    // umulExtended(x, y, msb, lsb) writes 2 and 3. These must be printed as plain variables,
    // because the result of a recorder call cannot be written to.
    switch (op) {
    case glslang::EOpModf:
    case glslang::EOpFrexp: return index == 1;
    case glslang::EOpAddCarry:
    case glslang::EOpSubBorrow: return index == 2;
    case glslang::EOpUMulExtended:
    case glslang::EOpIMulExtended: return index >= 2;
    default: return false;
    }
}

// Relies on the conversions being one contiguous run in glslang's enum, with these two as its
// ends.
static bool IsConversion(TOperator op)
{
    return op >= glslang::EOpConvInt8ToBool && op <= glslang::EOpConvUvec2ToAccStruct;
}

static bool IsConstructor(TOperator op)
{
    // The two guards are markers and not constructors, so both comparisons are strict.
    return op > glslang::EOpConstructGuardStart && op < glslang::EOpConstructGuardEnd;
}

// glslang mangles a function's name with its parameter types after a "(", so "shade(vf3;" becomes
// "shade". A name with no parenthesis comes back whole, as substr accepts npos as a length.
static std::string PlainName(const glslang::TString& mangled)
{
    std::string name = mangled.c_str();
    return name.substr(0, name.find('('));
}

// ---- constants ----

static std::string FloatLiteral(float value)
{
    // GLSL has no literal for infinity or NaN, so the bits are spelled out. Positive infinity
    // becomes "uintBitsToFloat(0x7f800000u)", and a NaN keeps its payload.
    if (isinf(value) || isnan(value)) {
        uint32_t bits;
        memcpy(&bits, &value, 4);
        char text[48];
        snprintf(text, sizeof text, "uintBitsToFloat(0x%08xu)", bits);
        return text;
    }
    char text[32];
    // Nine significant digits are enough to read back the same 32-bit float. 0.1f prints as
    // 0.100000001.
    snprintf(text, sizeof text, "%.9g", value);
    std::string literal = text;
    // "%g" prints 2.0 as "2", which GLSL would read as an int, so ".0" is added. "1e+10" already
    // counts as a float and stays as it is.
    if (literal.find_first_of(".e") == std::string::npos)
        literal += ".0";
    return literal;
}

// Prints a constant from glslang's flat list of scalars. The index at is shared by the whole
// recursion and moves on by one for each scalar, so the caller starts it at 0. A mat2 identity
// comes out as "mat2(vec2(1.0, 0.0), vec2(0.0, 1.0))".
static std::string ConstantValue(Generator& g, const TType& type, const glslang::TConstUnionArray& values, int& at)
{
    if (type.isArray() || type.getBasicType() == glslang::EbtStruct || type.isMatrix() || type.isVector()) {
        std::string text = TypeName(g, type) + "(";
        int parts = 0;
        // The order of the tests matters: an array of structs, matrices or vectors also answers to
        // those later kinds, and has to be opened as an array first.
        if (type.isArray())
            parts = type.getOuterArraySize();
        else if (type.getBasicType() == glslang::EbtStruct)
            parts = (int)type.getStruct()->size();
        else if (type.isMatrix())
            parts = type.getMatrixCols();
        else
            parts = type.getVectorSize();
        for (int part = 0; part < parts; part++) {
            // This constructor takes one step into the type: an array's element, a struct's field,
            // a matrix's column or a vector's component.
            TType element(type, part);
            text += (part == 0 ? "" : ", ") + ConstantValue(g, element, values, at);
        }
        return text + ")";
    }
    const glslang::TConstUnion& value = values[at++];
    char text[32];
    switch (type.getBasicType()) {
    case glslang::EbtFloat:
        // The front end holds floats as doubles, so the value is narrowed before it is printed.
        return FloatLiteral((float)value.getDConst());
    case glslang::EbtInt:
        // "-2147483648" is a minus sign applied to 2147483648, which does not fit an int, so the
        // smallest value is written as a subtraction.
        if (value.getIConst() == INT_MIN)
            return "(-2147483647 - 1)";
        snprintf(text, sizeof text, "%d", value.getIConst());
        return text;
    case glslang::EbtUint:
        snprintf(text, sizeof text, "%uu", value.getUConst());
        return text;
    case glslang::EbtBool:
        return value.getBConst() ? "true" : "false";
    default:
        Unsupported(g, "a constant of type " + std::string(type.getBasicTypeString().c_str()));
        return "0";
    }
}

// The scalars of a constant in the encoding the recorders use: float bits, ints kept bit for bit
// as uint, and bools as 1 or 0. The table can then hold a constant's value without a record being
// spent on it at run time.
static std::vector<uint32_t> ConstantBits(const TIntermConstantUnion* constant)
{
    std::vector<uint32_t> bits;
    const glslang::TConstUnionArray& values = constant->getConstArray();
    for (int i = 0; i < values.size(); i++) {
        const glslang::TConstUnion& value = values[i];
        switch (value.getType()) {
        case glslang::EbtFloat:
        case glslang::EbtDouble: {
            // Narrowed to float first, since the copy computes with 32-bit values and the double's
            // bits would mean nothing beside them.
            float f = (float)value.getDConst();
            uint32_t u;
            memcpy(&u, &f, 4);
            bits.push_back(u);
            break;
        }
        case glslang::EbtInt: bits.push_back((uint32_t)value.getIConst()); break;
        case glslang::EbtUint: bits.push_back(value.getUConst()); break;
        case glslang::EbtBool: bits.push_back(value.getBConst() ? 1u : 0u); break;
        // An entry is still pushed for other kinds, so that later scalars keep their positions.
        default: bits.push_back(0); break;
        }
    }
    return bits;
}

// Names in a constant's source text that the copy declares as the stage does
static bool WrittenWithConsts(Generator& g, const std::string& text)
{
    // Every name has to mean the same in the copy. "vec2(W, 0.5)" passes when W is in const_names,
    // as vec2 is followed by "("; a bare macro name such as SIZE fails, because the copy has no
    // such definition. Text without any names passes.
    for (size_t at = 0; at < text.size();) {
        if (!IsNameStart(text[at])) {
            at = TokenEnd(text, at);
            continue;
        }
        size_t end = TokenEnd(text, at);
        std::string name = text.substr(at, end - at);
        size_t before = at;
        // Looks back over spaces for a ".", as a field or swizzle name is resolved by the value
        // before it and needs no declaration.
        while (before > 0 && text[before - 1] == ' ')
            before--;
        size_t after = SkipBlanks(text, end);
        bool member = before > 0 && text[before - 1] == '.';
        bool called = after < text.size() && text[after] == '(';
        if (!member && !called && name != "true" && name != "false" && !g.const_names.count(name))
            return false;
        at = end;
    }
    return true;
}

// A constant as the stage writes it where the copy can, so the driver folds it as it
// folds the stage (the front end folds in double precision), else its value
static std::string ConstantCode(Generator& g, const TIntermConstantUnion* constant)
{
    // The type comes from the tree and not from the text, because the two can differ where the
    // stage relies on an implicit conversion.
    const TType& type = constant->getType();
    SourceSpan span = SpanOf(g, constant);
    if (SpanKnown(span)) {
        std::string text = SpanText(*g.source, span);
        if (!text.empty() && WrittenWithConsts(g, text)) {
            // Arrays and structs are only put in parentheses. Other types are wrapped in their
            // constructor, so a "1" used as a float becomes "float(1)" and still picks the right
            // recorder overload and arithmetic.
            if (type.isArray() || type.getBasicType() == glslang::EbtStruct)
                return "(" + text + ")";
            return TypeName(g, type) + "(" + text + ")";
        }
    }
    // No usable source text, so the value from the tree is printed, starting at its first scalar.
    int at = 0;
    return ConstantValue(g, type, constant->getConstArray(), at);
}

// ---- spans: where each node of a statement is written ----

// Offsets of the characters c at the span's own depth
static std::vector<size_t> TopLevel(const std::string& code, SourceSpan span, const char* chars)
{
    // Finds separators that belong to the span itself. In "a, f(b, c), d" the commas at offsets 1
    // and 10 are returned and the one inside the call is not. Brackets only change the depth, so
    // they cannot be searched for.
    std::vector<size_t> found;
    int depth = 0;
    for (size_t at = span.begin; at < span.end; at++) {
        char c = code[at];
        if (c == '(' || c == '[' || c == '{')
            depth++;
        else if (c == ')' || c == ']' || c == '}')
            depth--;
        else if (depth == 0 && strchr(chars, c) != NULL)
            found.push_back(at);
    }
    return found;
}

// The first token text at the span's own depth, or npos
static size_t FirstTopLevelToken(const std::string& code, SourceSpan span, const char* text)
{
    // Compares whole tokens and not characters, so a short operator is not found as part of a
    // longer token.
    int depth = 0;
    for (size_t at = span.begin; at < span.end;) {
        char c = code[at];
        if (c == '(' || c == '[' || c == '{')
            depth++;
        else if (c == ')' || c == ']' || c == '}')
            depth--;
        size_t end = TokenEnd(code, at);
        if (depth == 0 && code.compare(at, end - at, text) == 0)
            return at;
        // Moves on by at least one character even if the token has no length, so the loop always
        // ends.
        at = end > at ? end : at + 1;
    }
    return std::string::npos;
}

// For a binary operator glslang gives the place of the operator itself, which AssignSpans uses to
// split the text in two. The result may be npos, and callers that read the text have to allow for
// that.
static size_t OffsetOf(Generator& g, const TIntermNode* node)
{
    return SourceOffset(*g.source, node->getLoc().line, node->getLoc().column);
}

// The arguments of "name(a, b)" in span, or none when they do not count count
static std::vector<SourceSpan> CallArguments(Generator& g, SourceSpan span, size_t count)
{
    // Splits a written call into its argument spans, or gives back an empty list when the text
    // does not have that form. The span must not be empty, as its first character is read at once.
    const std::string& code = g.source->code;
    std::vector<SourceSpan> arguments;
    size_t at = span.begin;
    if (!IsNameStart(code[at]))
        return arguments;
    at = SkipBlanks(code, TokenEnd(code, at));
    // An array constructor's size: float[3](...)
    if (at < span.end && code[at] == '[') {
        size_t close = MatchingBracket(code, at);
        if (close == std::string::npos)
            return arguments;
        at = SkipBlanks(code, close + 1);
    }
    // The opening parenthesis must close at the very end of the span. In "f(a) + g(b)" the first
    // one closes early, so the text is not taken for a single call.
    if (at >= span.end || code[at] != '(' || MatchingBracket(code, at) != span.end - 1)
        return arguments;
    SourceSpan inside{at + 1, span.end - 1};
    std::vector<size_t> commas = TopLevel(code, inside, ",");
    // The written count must agree with the tree's. "mix(a, f(b, c), t)" has two commas at its own
    // depth and so three arguments.
    if (count == 0 || commas.size() + 1 != count)
        return arguments;
    size_t begin = inside.begin;
    for (size_t comma : commas) {
        arguments.push_back({begin, comma});
        begin = comma + 1;
    }
    arguments.push_back({begin, inside.end});
    return arguments;
}

// Walks the tree and the source text together, giving each node the piece of text it was written
// as. At each step the text must show the operator the tree has; if it does not, as with a macro's
// expansion, the children get no span and are later printed from the tree. A wrong match would put
// false text in the table, so doubt means stopping.
static void AssignSpans(Generator& g, const TIntermNode* node, SourceSpan span)
{
    if (node == NULL || !SpanKnown(span))
        return;
    const std::string& code = g.source->code;
    span = TrimSpan(*g.source, span);
    if (!SpanKnown(span))
        return;
    g.spans[node] = span;
    if (const TIntermBinary* binary = node->getAsBinaryNode()) {
        TOperator op = binary->getOp();
        // The last "." followed by a name splits the text: "a.b.xy" gives "a.b" for the left side.
        // Requiring a name after it skips the point in a number such as 2.0.
        if (op == glslang::EOpVectorSwizzle || op == glslang::EOpIndexDirectStruct) {
            std::vector<size_t> dots = TopLevel(code, span, ".");
            for (size_t i = dots.size(); i-- > 0;) {
                if (dots[i] + 1 < span.end && IsNameStart(code[SkipBlanks(code, dots[i] + 1)])) {
                    AssignSpans(g, binary->getLeft(), {span.begin, dots[i]});
                    return;
                }
            }
            return;
        }
        if (op == glslang::EOpIndexDirect || op == glslang::EOpIndexIndirect) {
            if (code[span.end - 1] != ']')
                return;
            // Searches backwards for the bracket that closes at the end of the span. "m[i][j]" is
            // split into "m[i]" and "j", and nested brackets inside the index are passed over.
            for (size_t open = span.end - 1; open-- > span.begin;) {
                if (code[open] == '[' && MatchingBracket(code, open) == span.end - 1) {
                    AssignSpans(g, binary->getLeft(), {span.begin, open});
                    AssignSpans(g, binary->getRight(), {open + 1, span.end - 1});
                    return;
                }
            }
            return;
        }
        const char* text = BinaryText(op);
        size_t at = OffsetOf(g, binary);
        // A declaration's "=" is placed at the name it declares: the first at the span's depth is it
        if (text != NULL && IsAssignment(op) && (at == std::string::npos || code.compare(at, strlen(text), text) != 0))
            at = FirstTopLevelToken(code, span, text);
        // The place given by the tree is accepted only if the operator really stands there and has
        // text before it. Code brought in by a macro commonly fails this.
        if (text == NULL || at == std::string::npos || at <= span.begin || at >= span.end ||
            code.compare(at, strlen(text), text) != 0)
            return;
        AssignSpans(g, binary->getLeft(), {span.begin, at});
        AssignSpans(g, binary->getRight(), {at + strlen(text), span.end});
        return;
    }
    if (const TIntermUnary* unary = node->getAsUnaryNode()) {
        TOperator op = unary->getOp();
        const TIntermTyped* operand = unary->getOperand();
        // Shared by all calls; these operators are written before their operand, and their length
        // tells how much text to skip.
        static const std::map<TOperator, std::string> PREFIX = {
            {glslang::EOpNegative, "-"},     {glslang::EOpLogicalNot, "!"},   {glslang::EOpBitwiseNot, "~"},
            {glslang::EOpPreIncrement, "++"}, {glslang::EOpPreDecrement, "--"}};
        auto prefix = PREFIX.find(op);
        if (prefix != PREFIX.end()) {
            if (code.compare(span.begin, prefix->second.size(), prefix->second) == 0)
                AssignSpans(g, operand, {span.begin + prefix->second.size(), span.end});
            return;
        }
        if (op == glslang::EOpPostIncrement || op == glslang::EOpPostDecrement) {
            // "++" and "--" take two characters at the end, and something must be left for the
            // operand.
            if (span.end - span.begin > 2)
                AssignSpans(g, operand, {span.begin, span.end - 2});
            return;
        }
        std::vector<SourceSpan> arguments = CallArguments(g, span, 1);
        if (arguments.size() == 1)
            AssignSpans(g, operand, arguments[0]);
        else if (IsConversion(op))
            AssignSpans(g, operand, span);  // converted where the stage does not say so
        return;
    }
    if (const TIntermAggregate* aggregate = node->getAsAggregate()) {
        // A constructor or call must have as many written arguments as the node has children.
        // Otherwise the argument list is empty and the loop does nothing.
        const glslang::TIntermSequence& children = aggregate->getSequence();
        std::vector<SourceSpan> arguments = CallArguments(g, span, children.size());
        for (size_t i = 0; i < arguments.size(); i++)
            AssignSpans(g, children[i], arguments[i]);
        return;
    }
    if (const TIntermSelection* selection = node->getAsSelectionNode()) {
        std::vector<size_t> marks = TopLevel(code, span, "?:");
        if (marks.empty() || code[marks[0]] != '?')
            return;
        // Pairs "?" and ":" like brackets. In "a ? b ? c : d : e" the count runs 1, 2, 1, 0, so
        // the last colon belongs to the first question mark and the middle part is "b ? c : d".
        int open = 0;
        for (size_t mark : marks) {
            open += code[mark] == '?' ? 1 : -1;
            if (open == 0) {
                AssignSpans(g, selection->getCondition(), {span.begin, marks[0]});
                AssignSpans(g, selection->getTrueBlock(), {marks[0] + 1, mark});
                AssignSpans(g, selection->getFalseBlock(), {mark + 1, span.end});
                return;
            }
        }
    }
}

// Finds the earliest place in the source among an expression's nodes. The visitors return true so
// that the children are visited too, since an operator's own location lies to the right of its
// left operand.
struct LeftmostFinder : glslang::TIntermTraverser {
    int line = INT_MAX;
    int column = INT_MAX;
    void Take(const TIntermNode* node)
    {
        const glslang::TSourceLoc& loc = node->getLoc();
        if (loc.line > 0 && (loc.line < line || (loc.line == line && loc.column < column))) {
            line = loc.line;
            column = loc.column;
        }
    }
    void visitSymbol(TIntermSymbol* node) override { Take(node); }
    void visitConstantUnion(TIntermConstantUnion* node) override { Take(node); }
    bool visitBinary(glslang::TVisit, TIntermBinary* node) override { Take(node); return true; }
    bool visitUnary(glslang::TVisit, TIntermUnary* node) override { Take(node); return true; }
    bool visitAggregate(glslang::TVisit, TIntermAggregate* node) override { Take(node); return true; }
    bool visitSelection(glslang::TVisit, TIntermSelection* node) override { Take(node); return true; }
};

// The offset where an expression's text begins. It starts at the leftmost node and then moves left
// over what the tree does not place: names of calls, and parentheses that open a statement. It
// gives npos if no node has a place.
static size_t LeftmostOffset(Generator& g, TIntermNode* node)
{
    LeftmostFinder finder;
    node->traverse(&finder);
    if (finder.line == INT_MAX)
        return std::string::npos;
    size_t at = SourceOffset(*g.source, finder.line, finder.column);
    const std::string& code = g.source->code;
    // A call is placed past its name: "f(" before the leftmost argument starts it
    for (;;) {
        size_t before = at;
        while (before > 0 && (code[before - 1] == ' ' || code[before - 1] == '\t'))
            before--;
        if (before == 0 || code[before - 1] != '(')
            break;
        size_t name_end = before - 1;
        while (name_end > 0 && (code[name_end - 1] == ' ' || code[name_end - 1] == '\t'))
            name_end--;
        size_t name = name_end;
        while (name > 0 && IsNameCharacter(code[name - 1]))
            name--;
        std::string word = code.substr(name, name_end - name);
        // A parenthesis with no name before it only groups, and one after a keyword belongs to the
        // statement, so both end the walk. For "max(f(a), b)" it goes from a to f and then to max.
        if (name == name_end || !IsNameStart(code[name]) || word == "if" || word == "while" || word == "for" ||
            word == "switch" || word == "return")
            break;
        at = name;
    }
    // A parenthesis the tree does not keep may open the statement
    while (at != std::string::npos && at > 0) {
        size_t before = at;
        while (before > 0 && (code[before - 1] == ' ' || code[before - 1] == '\t'))
            before--;
        if (before > 0 && code[before - 1] == '(' ) {
            size_t back = before - 1;
            size_t prior = back;
            while (prior > 0 && (code[prior - 1] == ' ' || code[prior - 1] == '\t' || code[prior - 1] == '\n'))
                prior--;
            // Only at a statement's start: after ; { } or a line's start
            if (prior == 0 || strchr(";{}", code[prior - 1]) != NULL) {
                at = back;
                continue;
            }
        }
        break;
    }
    return at;
}

// ---- printing ----

struct Printed {
    // Printed code, and the table number under which its value is recorded. The number stays -1 if
    // there is no record, as in plain mode or for types that cannot be recorded.
    std::string code;
    int node = -1;
};

static Printed Value(Generator& g, TIntermTyped* node);
static std::string Bare(Generator& g, TIntermTyped* node, std::vector<int>& operands, bool as_statement);
static std::string LValue(Generator& g, TIntermTyped* node);

static std::string SymbolCode(Generator& g, const TIntermSymbol* symbol)
{
    // In the copy gl_VertexID and gl_PrimitiveIDIn say which record to keep, so the stage must not
    // see them. It reads the uniform zuna_vertex_id instead, and every vertex of the draw repeats
    // the run of that one vertex.
    std::string name = symbol->getName().c_str();
    if (symbol->getQualifier().builtIn == glslang::EbvVertexId || name == "gl_VertexID")
        return "zuna_vertex_id";
    // The run is followed for the first instance only.
    if (symbol->getQualifier().builtIn == glslang::EbvInstanceId || name == "gl_InstanceID")
        return "0";
    if (name == "gl_PrimitiveIDIn")
        return "zuna_vertex_id";
    // Renamed locals are looked up by id; globals, parameters and locals without an entry keep
    // their names.
    auto local = g.local_names.find(symbol->getId());
    return local == g.local_names.end() ? name : local->second;
}

static std::string Swizzle(const TIntermBinary* binary)
{
    std::string text;
    const TIntermAggregate* selectors = binary->getRight()->getAsAggregate();
    // Without a list of selectors one component is assumed, so the text remains well formed.
    if (selectors == NULL)
        return "x";
    // The mask keeps the index within the four letters.
    for (TIntermNode* selector : selectors->getSequence())
        text += "xyzw"[selector->getAsConstantUnion()->getConstArray()[0].getIConst() & 3];
    return text;
}

static std::string FieldName(const TIntermBinary* binary)
{
    // The right child of a field access is a constant index into the struct's member list, not a
    // name.
    int index = binary->getRight()->getAsConstantUnion()->getConstArray()[0].getIConst();
    return (*binary->getLeft()->getType().getStruct())[index].type->getFieldName().c_str();
}

// gl_PerVertex without a name: its members are named alone (gl_Position)
static bool IsBuiltInBlock(const TIntermTyped* node)
{
    // glslang names an unnamed block "anon@" and a number. The first member's "gl_" tells the
    // built-in block from one the stage declares.
    const TIntermSymbol* symbol = node->getAsSymbolNode();
    if (symbol == NULL || symbol->getType().getBasicType() != glslang::EbtBlock ||
        strncmp(symbol->getName().c_str(), "anon@", 5) != 0)
        return false;
    const glslang::TTypeList* members = symbol->getType().getStruct();
    return members != NULL && !members->empty() && (*members)[0].type->getFieldName().compare(0, 3, "gl_") == 0;
}

// A read of a variable or a part of it picked by constants: pos, pos.x, shell.burst.z
static bool IsAccessChain(const TIntermTyped* node)
{
    // Follows the left side down to a symbol. An index known only at run time ends the chain,
    // because that index is an expression with operands of its own to record. A chain is recorded
    // as one node and not as a node for each step.
    if (node->getAsSymbolNode() != NULL)
        return true;
    const TIntermBinary* binary = node->getAsBinaryNode();
    if (binary == NULL)
        return false;
    TOperator op = binary->getOp();
    return (op == glslang::EOpVectorSwizzle || op == glslang::EOpIndexDirectStruct || op == glslang::EOpIndexDirect) &&
           IsAccessChain(binary->getLeft());
}

static std::string Text(Generator& g, TIntermTyped* node);
static std::string OperationOf(Generator& g, TIntermTyped* node);

// Whether a statement's expression calls nothing and writes nothing but at its top
struct PurityCheck : glslang::TIntermTraverser {
    // The one assignment that is allowed, or NULL to allow none.
    const TIntermNode* top = NULL;
    bool pure = true;
    bool visitAggregate(glslang::TVisit, TIntermAggregate* node) override
    {
        // Out arguments sit at index 1 or 2 in the built-ins that have them, so testing these two
        // finds every such function. Calls of the stage's own functions count as impure whatever
        // they do.
        if (node->getOp() == glslang::EOpFunctionCall || IsOutArgument(node->getOp(), 1) ||
            IsOutArgument(node->getOp(), 2) || node->getOp() == glslang::EOpEmitVertex ||
            node->getOp() == glslang::EOpEndPrimitive)
            pure = false;
        return pure;
    }
    bool visitBinary(glslang::TVisit, TIntermBinary* node) override
    {
        // Indexing with a run-time value also counts as impure, so such an expression is printed
        // once with its records in place and not evaluated twice.
        if ((IsAssignment(node->getOp()) && node != top) || node->getOp() == glslang::EOpIndexIndirect)
            pure = false;
        return pure;
    }
    bool visitUnary(glslang::TVisit, TIntermUnary* node) override
    {
        TOperator op = node->getOp();
        // Increments and decrements make an expression impure even at its top. Evaluating one
        // twice would step the variable twice.
        if (op == glslang::EOpPostIncrement || op == glslang::EOpPostDecrement || op == glslang::EOpPreIncrement ||
            op == glslang::EOpPreDecrement)
            pure = node == top && false;
        return pure;
    }
};

// Leaves the top unset, so an assignment anywhere counts, the outermost included. Value uses it to
// decide whether an expression may be evaluated twice.
static bool IsPure(TIntermTyped* node)
{
    PurityCheck check;
    node->traverse(&check);
    return check.pure;
}

// Prints an expression together with the record of its own value. Constants and variable reads are
// leaves; anything else goes through Bare, which calls back here for its operands. Operands are
// therefore added to the table before the node that uses them: for a + b they may be 5 and 6, and
// the sum 7.
static Printed Value(Generator& g, TIntermTyped* node)
{
    Printed printed;
    // A constant is put in the table with its bits but not wrapped in a recorder, as its value is
    // known beforehand. The plain test guards the indexing, since AddNode would return -1.
    if (TIntermConstantUnion* constant = node->getAsConstantUnion()) {
        printed.code = ConstantCode(g, constant);
        if (!g.plain) {
            printed.node = AddNode(g, NODE_CONSTANT, constant, &constant->getType(), Text(g, node), "");
            g.nodes[printed.node].constant_bits = ConstantBits(constant);
        }
        return printed;
    }
    if (IsAccessChain(node)) {
        printed.code = LValue(g, node);
        // The shadow reads the variables through an opaque 1, so the driver cannot
        // share any of its arithmetic with the statement's own
        const TType& type = node->getType();
        // Only float types are made opaque; integers and bools are read as they are. The type is
        // noted once so that the matching zuna_same is written later.
        if (g.shadow && !g.plain && !type.isArray() && type.getBasicType() == glslang::EbtFloat) {
            std::string name = TypeName(g, type);
            bool known = false;
            for (const std::string& same : g.same_types)
                known = known || same == name;
            if (!known)
                g.same_types.push_back(name);
            printed.code = "zuna_same(" + printed.code + ")";
        }
        if (!g.plain && Recordable(node->getType())) {
            printed.node = AddNode(g, NODE_SYMBOL, node, &node->getType(), Text(g, node), "");
            printed.code = Record(g, node->getType(), printed.node, printed.code);
        }
        return printed;
    }
    std::vector<int> operands;
    // Within a shadow this branch is not taken, so an expression is printed at most once with
    // records and once without, and nested expressions do not double the text at each level.
    if (!g.plain && !g.shadow && Recordable(node->getType()) && IsPure(node)) {
        // Its operands recorded by a shadow of it, itself run as the stage writes it
        g.shadow = true;
        std::string shadow = Bare(g, node, operands, false);
        g.shadow = false;
        // With plain set, the second printing adds no nodes and no calls, so the operands are not
        // recorded twice.
        g.plain = true;
        std::vector<int> unused;
        std::string code = Bare(g, node, unused, false);
        g.plain = false;
        // Plain has to be off again here, or AddNode would return -1 and the next line would index
        // outside the table.
        printed.node = AddNode(g, NODE_EXPRESSION, node, &node->getType(), Text(g, node), OperationOf(g, node));
        g.nodes[printed.node].operands = operands;
        // The comma operator evaluates left to right, so the operands' records come out before the
        // record of the whole, and the value is the one computed by the unshadowed code.
        printed.code = "(" + shadow + ", " + Record(g, node->getType(), printed.node, code) + ")";
        return printed;
    }
    // Reached for impure expressions and inside a shadow. The code is evaluated once, with the
    // operands' recorders nested in it. A call of a void function has no value and gets no node
    // here.
    printed.code = Bare(g, node, operands, false);
    if (!g.plain && node->getType().getBasicType() != glslang::EbtVoid && Recordable(node->getType())) {
        printed.node = AddNode(g, NODE_EXPRESSION, node, &node->getType(), Text(g, node), OperationOf(g, node));
        g.nodes[printed.node].operands = operands;
        printed.code = Record(g, node->getType(), printed.node, printed.code);
    }
    return printed;
}

// Prints a child and notes its number for the parent. Children without a record are left out, so
// the list can be shorter than the number of written operands.
static std::string Operand(Generator& g, TIntermTyped* node, std::vector<int>& operands)
{
    Printed printed = Value(g, node);
    if (printed.node >= 0)
        operands.push_back(printed.node);
    return printed.code;
}

// Prints something that can be assigned to or passed to an out parameter. No recorder goes around
// it, since a function's result is not a variable.
static std::string LValue(Generator& g, TIntermTyped* node)
{
    if (const TIntermSymbol* symbol = node->getAsSymbolNode())
        return SymbolCode(g, symbol);
    if (TIntermBinary* binary = node->getAsBinaryNode()) {
        switch (binary->getOp()) {
        case glslang::EOpVectorSwizzle:
            return LValue(g, binary->getLeft()) + "." + Swizzle(binary);
        case glslang::EOpIndexDirectStruct:
            // Members of the unnamed built-in block are written alone; the name glslang gives the
            // block is not valid GLSL.
            if (IsBuiltInBlock(binary->getLeft()))
                return FieldName(binary);
            return LValue(g, binary->getLeft()) + "." + FieldName(binary);
        case glslang::EOpIndexDirect:
            return LValue(g, binary->getLeft()) + "[" +
                   std::to_string(binary->getRight()->getAsConstantUnion()->getConstArray()[0].getIConst()) + "]";
        // The index is a value that is read, so it is recorded. Its number is not passed on, and
        // the node is found only through the statement it belongs to.
        case glslang::EOpIndexIndirect: {
            std::vector<int> unused;
            return LValue(g, binary->getLeft()) + "[" + Operand(g, binary->getRight(), unused) + "]";
        }
        default:
            break;
        }
    }
    if (TIntermConstantUnion* constant = node->getAsConstantUnion())
        return ConstantCode(g, constant);
    // The placeholder is not declared anywhere, so the text could not compile even if it were
    // used.
    Unsupported(g, "an assignment to an expression");
    return "zuna_unsupported";
}

// What the node computes, its operands recorded; the node itself is not
static std::string Bare(Generator& g, TIntermTyped* node, std::vector<int>& operands, bool as_statement)
{
    // A lone constant or variable has no operands, so its own record takes their place.
    if (node->getAsConstantUnion() != NULL || IsAccessChain(node))
        return Operand(g, node, operands);
    if (TIntermBinary* binary = node->getAsBinaryNode()) {
        TOperator op = binary->getOp();
        // The parentheses let the assignment stand inside a comma expression or a recorder's
        // argument list.
        if (IsAssignment(op))
            return "(" + LValue(g, binary->getLeft()) + " " + BinaryText(op) + " " +
                   Operand(g, binary->getRight(), operands) + ")";
        switch (op) {
        case glslang::EOpVectorSwizzle:
            return Operand(g, binary->getLeft(), operands) + "." + Swizzle(binary);
        case glslang::EOpIndexDirectStruct:
            return Operand(g, binary->getLeft(), operands) + "." + FieldName(binary);
        case glslang::EOpIndexDirect:
        case glslang::EOpIndexIndirect: {
            // Printed in its own statement so that the base is numbered before the index. C++ does
            // not fix the order in which the operands of "+" are evaluated.
            std::string base = Operand(g, binary->getLeft(), operands);
            return base + "[" + Operand(g, binary->getRight(), operands) + "]";
        }
        default:
            break;
        }
        const char* text = BinaryText(op);
        if (text == NULL) {
            Unsupported(g, "an operator the inspector does not know");
            return "0";
        }
        // Left and right are printed in separate statements for the same reason: node numbers must
        // follow the order in the source.
        std::string left = Operand(g, binary->getLeft(), operands);
        std::string right = Operand(g, binary->getRight(), operands);
        return "(" + left + " " + text + " " + right + ")";
    }
    if (TIntermUnary* unary = node->getAsUnaryNode()) {
        TOperator op = unary->getOp();
        TIntermTyped* operand = unary->getOperand();
        switch (op) {
        case glslang::EOpPostIncrement:
            // As a statement, "i++" is recorded by the value it leaves behind. With i at 3,
            // "(++i)" records 4, while inside an expression "(i++)" still yields 3.
            return as_statement ? "(++" + LValue(g, operand) + ")" : "(" + LValue(g, operand) + "++)";
        case glslang::EOpPostDecrement:
            return as_statement ? "(--" + LValue(g, operand) + ")" : "(" + LValue(g, operand) + "--)";
        case glslang::EOpPreIncrement:
            return "(++" + LValue(g, operand) + ")";
        case glslang::EOpPreDecrement:
            return "(--" + LValue(g, operand) + ")";
        case glslang::EOpNegative:
            // The space keeps a negative literal apart from the sign: "- -2.0" is a negation,
            // whereas "--2.0" would read as a decrement.
            return "(- " + Operand(g, operand, operands) + ")";
        case glslang::EOpLogicalNot:
            return "(!" + Operand(g, operand, operands) + ")";
        case glslang::EOpBitwiseNot:
            return "(~" + Operand(g, operand, operands) + ")";
        default:
            break;
        }
        // A conversion is written as a constructor, such as "float(i)", also where the stage left
        // it implicit.
        if (IsConversion(op))
            return TypeName(g, unary->getType()) + "(" + Operand(g, operand, operands) + ")";
        const char* name = BuiltInName(op, false);
        if (name == NULL) {
            Unsupported(g, "a built-in function the inspector does not know");
            return "0";
        }
        return std::string(name) + "(" + Operand(g, operand, operands) + ")";
    }
    if (TIntermAggregate* aggregate = node->getAsAggregate()) {
        TOperator op = aggregate->getOp();
        glslang::TIntermSequence& children = aggregate->getSequence();
        std::string name;
        std::vector<glslang::TStorageQualifier> qualifiers;
        if (op == glslang::EOpFunctionCall) {
            // Looked up by mangled name, so overloads are told apart.
            auto callee = g.callees.find(aggregate->getName().c_str());
            if (callee == g.callees.end()) {
                Unsupported(g, "a call of " + PlainName(aggregate->getName()) + ", which has no body here");
                return "0";
            }
            name = PlainName(aggregate->getName());
            qualifiers = callee->second;
        } else if (IsConstructor(op)) {
            // An array constructor gets its size here too, as in "float[3](".
            name = TypeName(g, aggregate->getType());
        } else if (const char* built_in = BuiltInName(op, true)) {
            name = built_in;
        } else {
            Unsupported(g, "a built-in function the inspector does not know");
            return "0";
        }
        std::string text = name + "(";
        for (size_t i = 0; i < children.size(); i++) {
            TIntermTyped* argument = children[i]->getAsTyped();
            // Out and inout arguments are printed as variables. Only the others are recorded, so a
            // value that a call writes does not appear among its operands.
            bool writes = IsOutArgument(op, i) ||
                          (i < qualifiers.size() && (qualifiers[i] == glslang::EvqOut || qualifiers[i] == glslang::EvqInOut));
            text += (i == 0 ? "" : ", ") + (writes ? LValue(g, argument) : Operand(g, argument, operands));
        }
        return text + ")";
    }
    if (TIntermSelection* selection = node->getAsSelectionNode()) {
        std::string condition = Operand(g, selection->getCondition()->getAsTyped(), operands);
        std::string yes = Operand(g, selection->getTrueBlock()->getAsTyped(), operands);
        std::string no = Operand(g, selection->getFalseBlock()->getAsTyped(), operands);
        // Only the chosen side of "?:" is evaluated, so the records of the other side are never
        // written in that run, though both sides have nodes in the table.
        return "(" + condition + " ? " + yes + " : " + no + ")";
    }
    Unsupported(g, "an expression the inspector does not know");
    return "0";
}

// The node as the stage writes it, or printed from the tree without records
static std::string Text(Generator& g, TIntermTyped* node)
{
    SourceSpan span = SpanOf(g, node);
    if (SpanKnown(span))
        return SpanText(*g.source, span);
    // A constant named where it is used (a macro's expansion)
    size_t at = OffsetOf(g, node);
    // The tree only has the folded value here. The name found at the node's place tells a reader
    // more than the number does.
    if (node->getAsConstantUnion() != NULL && at != std::string::npos && IsNameStart(g.source->code[at]))
        return g.source->code.substr(at, TokenEnd(g.source->code, at) - at);
    // The old setting is put back and not simply cleared, so the caller's mode survives.
    bool plain = g.plain;
    g.plain = true;
    std::vector<int> unused;
    std::string text = Bare(g, node, unused, false);
    g.plain = plain;
    // The tree's parentheses around the whole are its own
    if (text.size() >= 2 && text[0] == '(' && MatchingBracket(text, 0) == text.size() - 1)
        text = text.substr(1, text.size() - 2);
    return text;
}

// The short label kept in the table beside the text: an operator's symbol, a function's or type's
// name, "[]" for indexing, "." for fields and swizzles, "?:" for a choice. It is empty if none of
// these fits.
static std::string OperationOf(Generator& g, TIntermTyped* node)
{
    if (TIntermBinary* binary = node->getAsBinaryNode()) {
        const char* text = BinaryText(binary->getOp());
        if (text != NULL)
            return text;
        if (binary->getOp() == glslang::EOpIndexIndirect || binary->getOp() == glslang::EOpIndexDirect)
            return "[]";
        return ".";
    }
    if (TIntermUnary* unary = node->getAsUnaryNode()) {
        switch (unary->getOp()) {
        case glslang::EOpNegative: return "-";
        case glslang::EOpLogicalNot: return "!";
        case glslang::EOpBitwiseNot: return "~";
        case glslang::EOpPostIncrement:
        case glslang::EOpPreIncrement: return "++";
        case glslang::EOpPostDecrement:
        case glslang::EOpPreDecrement: return "--";
        default: break;
        }
        if (IsConversion(unary->getOp()))
            return TypeName(g, unary->getType());
        const char* name = BuiltInName(unary->getOp(), false);
        return name == NULL ? "" : name;
    }
    if (TIntermAggregate* aggregate = node->getAsAggregate()) {
        if (aggregate->getOp() == glslang::EOpFunctionCall)
            return PlainName(aggregate->getName());
        if (IsConstructor(aggregate->getOp()))
            return TypeName(g, aggregate->getType());
        const char* name = BuiltInName(aggregate->getOp(), true);
        return name == NULL ? "" : name;
    }
    if (node->getAsSelectionNode() != NULL)
        return "?:";
    return "";
}

// ---- statements ----

static std::string Indent(int level)
{
    return std::string(4 * level, ' ');
}

// Adds the entry for a statement. Callers do this before printing its expression, so a statement's
// number is lower than those of its operands. Unlike AddNode it does not look at plain.
static int AddStatement(Generator& g, const TIntermNode* node, size_t begin, const std::string& text,
                        const std::string& operation, const TType* type)
{
    InstrumentedNode added;
    added.kind = NODE_STATEMENT;
    // begin is where the statement's text starts, which for a declaration is its type. The tree's
    // own location serves if that is not known.
    if (begin != std::string::npos) {
        LineAndColumn(*g.source, begin, &added.line, &added.column);
    } else {
        added.line = node->getLoc().line;
        added.column = node->getLoc().column;
    }
    added.text = text;
    added.operation = operation;
    added.depth = g.depth;
    added.components = 0;
    // Lacking a value, or having one that cannot be recorded, the statement has zero components;
    // RecordStatement then only marks it as run.
    if (type != NULL && type->getBasicType() != glslang::EbtVoid) {
        added.type = TypeName(g, *type);
        if (Recordable(*type))
            added.components = ComponentCount(*type, &added.is_float);
    }
    g.nodes.push_back(added);
    return (int)g.nodes.size() - 1;
}

// The statement's code: its value recorded as node's, or node marked as run
static std::string RecordStatement(Generator& g, const TType* type, int node, const std::string& code)
{
    if (type != NULL && type->getBasicType() != glslang::EbtVoid && Recordable(*type))
        return Record(g, *type, node, code);
    // This gives two statements without the last semicolon, which the caller adds. It could not
    // stand in a comma expression, and it does not have to: StatementCode leaves the shadow empty
    // for types that cannot be recorded.
    return code + "; zuna_mark(" + std::to_string(node) + "u)";
}

// The keyword at the node's place and the parenthesis after it: "if (" ... ")"
static SourceSpan HeaderSpan(Generator& g, const TIntermNode* node, const char* keyword, SourceSpan* inside)
{
    // Returns the span from the keyword to the closing parenthesis and sets inside to what lies
    // between the parentheses. If the source does not read that way the result is empty and inside
    // is not touched, so callers start it as an empty span.
    const std::string& code = g.source->code;
    size_t at = OffsetOf(g, node);
    if (at == std::string::npos || code.compare(at, strlen(keyword), keyword) != 0)
        return SourceSpan();
    size_t open = SkipBlanks(code, at + strlen(keyword));
    if (open >= code.size() || code[open] != '(')
        return SourceSpan();
    size_t close = MatchingBracket(code, open);
    if (close == std::string::npos)
        return SourceSpan();
    *inside = {open + 1, close};
    return {at, close + 1};
}

static void PrintStatement(Generator& g, TIntermNode* node, int indent, std::string& out);

// Always prints braces, as one statement of the stage can become several in the copy and an if or
// loop would otherwise govern only the first. A missing body gives an empty pair.
static void PrintBody(Generator& g, TIntermNode* node, int indent, std::string& out)
{
    out += Indent(indent) + "{\n";
    TIntermAggregate* block = node == NULL ? NULL : node->getAsAggregate();
    // A block's statements are printed straight into these braces, which avoids a second pair
    // around them.
    if (block != NULL && (block->getOp() == glslang::EOpSequence || block->getOp() == glslang::EOpScope)) {
        for (TIntermNode* child : block->getSequence())
            PrintStatement(g, child, indent + 1, out);
    } else if (node != NULL) {
        PrintStatement(g, node, indent + 1, out);
    }
    out += Indent(indent) + "}\n";
}

// A statement's expression: its own code, and its operands' records. Where it is
// pure, they come from a shadow evaluated just before it (shadow), and the
// statement runs as the stage writes it: the records' extra reads of its values
// would change what the driver may rearrange, and so the values it makes
static std::string StatementCode(Generator& g, TIntermTyped* expression, std::vector<int>& operands, bool as_statement,
                                 std::string* shadow)
{
    // Returns the code to run and sets shadow to the code that must be evaluated before it, or to
    // nothing. WithShadow joins the two.
    shadow->clear();
    PurityCheck check;
    // An assignment at the top is allowed, because only its right side goes into the shadow and
    // the write still happens once.
    check.top = expression;
    expression->traverse(&check);
    TIntermBinary* binary = expression->getAsBinaryNode();
    bool assigns = binary != NULL && IsAssignment(binary->getOp());
    TIntermTyped* shadowed = assigns ? binary->getRight() : expression;
    // These cases are printed once with the records inside: impure expressions must not run twice,
    // values without a recorder cannot be shadowed, and a lone constant or variable has nothing to
    // separate.
    if (!check.pure || g.plain || !Recordable(shadowed->getType()) || expression->getAsConstantUnion() != NULL ||
        IsAccessChain(expression))
        return Bare(g, expression, operands, as_statement);
    // A variable read alone shares no arithmetic: it needs no shadow's barrier
    g.shadow = !IsAccessChain(shadowed);
    *shadow = assigns ? Operand(g, shadowed, operands) : Bare(g, expression, operands, as_statement);
    g.shadow = false;
    // The second printing is the one that counts for the stage's results, so it holds no recorders
    // at all.
    g.plain = true;
    std::vector<int> unused;
    std::string code = Bare(g, expression, unused, as_statement);
    g.plain = false;
    return code;
}

static std::string WithShadow(const std::string& shadow, const std::string& code)
{
    // The shadow stands first, so it reads variables before the statement changes them. For "x = x
    // + 1" the operand's record has the old x.
    return shadow.empty() ? code : "(" + shadow + ", " + code + ")";
}

// An expression evaluated as a statement of its own: its value is the statement's
static std::string ExpressionStatement(Generator& g, TIntermTyped* expression, SourceSpan span, size_t begin,
                                       const std::string& text)
{
    // Added first so that its number can be stored in the nodes made while its expression is
    // printed.
    int statement = AddStatement(g, expression, begin, text, OperationOf(g, expression), &expression->getType());
    int outer = g.statement;
    g.statement = statement;
    // Must come before the printing, because Value looks up each node's text as it adds it to the
    // table.
    AssignSpans(g, expression, span);
    std::vector<int> operands;
    std::string shadow;
    std::string code = StatementCode(g, expression, operands, true, &shadow);
    g.statement = outer;
    // Filled in by index after printing. A reference taken earlier could be left dangling, since
    // the table grows and may move in between.
    g.nodes[statement].operands = operands;
    return WithShadow(shadow, RecordStatement(g, &expression->getType(), statement, code));
}

// Where an expression statement is written: its expression, and the statement from
// its declaration's type to its ";"
static void StatementSpans(Generator& g, TIntermTyped* expression, SourceSpan* span, size_t* begin, std::string* text)
{
    const std::string& code = g.source->code;
    size_t at = LeftmostOffset(g, expression);
    *span = SourceSpan();
    *begin = std::string::npos;
    // No node has a place in the source, so the text is made from the tree and both spans stay
    // unknown.
    if (at == std::string::npos) {
        *text = Text(g, expression) + ";";
        return;
    }
    size_t end = StatementEnd(code, at);
    // For "float d = length(p);" the expression is "d = length(p)" without its semicolon, while
    // the statement runs from "float" to the ";".
    size_t expression_end = end > at && code[end - 1] == ';' ? end - 1 : end;
    *span = {at, expression_end};
    *begin = DeclarationStart(code, at);
    *text = SpanText(*g.source, {*begin, end});
}

// Prints every kind of loop. The test is one statement in the table and the step another, and both
// are recorded in each round, so a reader can follow the iterations.
static void PrintLoop(Generator& g, TIntermLoop* loop, int indent, std::string& out)
{
    const std::string& code = g.source->code;
    TIntermTyped* test = loop->getTest();
    TIntermTyped* terminal = loop->getTerminal();
    SourceSpan inside;
    // The tree treats "for" and "while" alike apart from the step, so the word in the source
    // decides which it is.
    const char* keyword = !loop->testFirst() ? "do" : code.compare(OffsetOf(g, loop), 3, "for") == 0 ? "for" : "while";
    SourceSpan header = loop->testFirst() ? HeaderSpan(g, loop, keyword, &inside) : SourceSpan();
    SourceSpan test_span;
    SourceSpan terminal_span;
    if (SpanKnown(header) && strcmp(keyword, "for") == 0) {
        std::vector<size_t> semicolons = TopLevel(code, inside, ";");
        // A for header has exactly two semicolons at its own depth; the test lies between them and
        // the step after the second. With any other count both spans stay unknown and the text is
        // printed from the tree.
        if (semicolons.size() == 2) {
            test_span = {semicolons[0] + 1, semicolons[1]};
            terminal_span = {semicolons[1] + 1, inside.end};
        }
    } else if (SpanKnown(header)) {
        test_span = inside;
    }
    // A loop without a test, such as "for (;;)", runs until a jump leaves it, and gets no
    // statement for its condition.
    std::string condition = "true";
    if (test != NULL) {
        std::string text;
        size_t begin = std::string::npos;
        if (SpanKnown(header)) {
            text = SpanText(*g.source, header);
            begin = header.begin;
        } else {
            // A do loop's test: "while (" ... ")" before the test's leftmost place
            size_t at = LeftmostOffset(g, test);
            size_t open = at;
            // Steps back over blanks and parentheses until it stands on an opening one.
            while (open != std::string::npos && open > 0 && strchr(" \t\n(", code[open - 1]) != NULL && code[open] != '(')
                open--;
            size_t word = open;
            while (word > 0 && strchr(" \t\n", code[word - 1]) != NULL)
                word--;
            // The five characters before the parenthesis must read "while", and it must have a
            // partner; otherwise the header's text is made up from the tree.
            if (at != std::string::npos && code[open] == '(' && word >= 5 && code.compare(word - 5, 5, "while") == 0 &&
                MatchingBracket(code, open) != std::string::npos) {
                size_t close = MatchingBracket(code, open);
                begin = word - 5;
                text = SpanText(*g.source, {begin, close + 1});
                test_span = {open + 1, close};
            } else {
                text = "while (" + Text(g, test) + ")";
                begin = at;
            }
        }
        int statement = AddStatement(g, loop, begin, text, keyword, &test->getType());
        int outer = g.statement;
        g.statement = statement;
        AssignSpans(g, test, test_span);
        std::vector<int> operands;
        std::string shadow;
        std::string code_text = StatementCode(g, test, operands, false, &shadow);
        g.statement = outer;
        g.nodes[statement].operands = operands;
        // The recorder returns the test's value, so the call can stand as the loop's condition.
        condition = WithShadow(shadow, Record(g, test->getType(), statement, code_text));
    }
    std::string step;
    if (terminal != NULL) {
        size_t at = SpanKnown(terminal_span) ? SkipBlanks(code, terminal_span.begin) : std::string::npos;
        std::string text = SpanKnown(terminal_span) ? SpanText(*g.source, terminal_span) : Text(g, terminal);
        // The step is handled as an expression statement, so "i++" is recorded by its new value.
        step = ExpressionStatement(g, terminal, terminal_span, at, text);
    }
    if (loop->testFirst()) {
        // Both "for" and "while" are written as "for", which keeps the step running after a
        // "continue". The first part is empty, as variables are declared at the top of the
        // function and are assigned before the loop.
        out += Indent(indent) + "for (; " + condition + "; " + step + ")\n";
        PrintBody(g, loop->getBody(), indent, out);
    } else {
        out += Indent(indent) + "do\n";
        PrintBody(g, loop->getBody(), indent, out);
        out += Indent(indent) + "while (" + condition + ");\n";
    }
}

// What runs before a function returns: the outputs' records in main, the call depth
// back in any other
static std::string BeforeReturn(Generator& g)
{
    // The text ends in a space because "return;" or a brace follows it. A geometry stage records
    // its outputs at each EmitVertex, so they are not recorded again at the end.
    if (!g.in_main)
        return "zuna_depth -= 1u; ";
    return g.language == EShLangGeometry ? "zuna_finish(); " : "zuna_outputs(); zuna_finish(); ";
}

static void PrintBranch(Generator& g, TIntermBranch* branch, int indent, std::string& out)
{
    const std::string& code = g.source->code;
    TOperator op = branch->getFlowOp();
    size_t at = OffsetOf(g, branch);
    // Labels are no statements and get no node. They are set one level further out, which needs an
    // indent of at least 1; the switch prints its children with one more level than its own.
    if (op == glslang::EOpCase || op == glslang::EOpDefault) {
        if (op == glslang::EOpDefault) {
            out += Indent(indent - 1) + "default:\n";
        } else {
            TIntermConstantUnion* label = branch->getExpression()->getAsConstantUnion();
            int index = 0;
            // The folded value is printed, not the source text, as a label has to be a constant
            // the copy knows by itself.
            out += Indent(indent - 1) + "case " + (label ? ConstantValue(g, label->getType(), label->getConstArray(), index) : "0") + ":\n";
        }
        return;
    }
    const char* keyword = op == glslang::EOpReturn ? "return" : op == glslang::EOpBreak ? "break" : op == glslang::EOpContinue ? "continue" : "discard";
    size_t end = at == std::string::npos ? at : StatementEnd(code, at);
    std::string text = at == std::string::npos ? std::string(keyword) + ";" : SpanText(*g.source, {at, end});
    TIntermTyped* value = branch->getExpression();
    const TType* type = value == NULL ? NULL : &value->getType();
    int statement = AddStatement(g, branch, at, text, keyword, type);
    std::string mark = "zuna_mark(" + std::to_string(statement) + "u); ";
    if (op != glslang::EOpReturn) {
        // The mark comes before the jump, since nothing after it would run. The braces hold both
        // as one statement.
        out += Indent(indent) + "{ " + mark + keyword + "; }\n";
        return;
    }
    if (value == NULL) {
        out += Indent(indent) + "{ " + mark + BeforeReturn(g) + "return; }\n";
        return;
    }
    int outer = g.statement;
    g.statement = statement;
    // 6 is the length of "return", so the rest up to the semicolon is the value's text.
    if (at != std::string::npos && end > at + 6)
        AssignSpans(g, value, {at + 6, code[end - 1] == ';' ? end - 1 : end});
    std::vector<int> operands;
    std::string shadow;
    std::string bare = WithShadow("", StatementCode(g, value, operands, false, &shadow));
    bare = shadow.empty() ? bare : "(" + shadow + ", " + bare + ")";
    g.statement = outer;
    g.nodes[statement].operands = operands;
    // Through a function, not a variable of the copy's: a variable in between changes
    // what the driver may rearrange in the caller
    std::string type_name = TypeName(g, *type);
    std::string name = "zuna_return_" + type_name;
    // Characters that cannot be in a name are replaced, so the type "vec3[2]" gives
    // "zuna_return_vec3_2_".
    for (char& c : name)
        if (!IsNameCharacter(c))
            c = '_';
    // One function serves every return of a type. It records the value first and lowers the depth
    // afterwards, so the record still carries the depth of the function that is being left.
    if (!g.returners.count(name)) {
        std::string body = type_name + " " + name + "(uint node, " + ElementTypeName(g, *type) + " v" +
                           ArraySuffix(g, *type) + ")\n{\n    " +
                           (Recordable(*type) ? RecorderName(g, *type) + "(node, v);" : std::string("zuna_mark(node);")) +
                           "\n    zuna_depth -= 1u;\n    return v;\n}\n";
        g.returners[name] = body;
        g.returner_names.push_back(name);
    }
    out += Indent(indent) + "return " + name + "(" + std::to_string(statement) + "u, " + bare + ");\n";
}

// The condition of an if or a switch, the statement its header is, recorded as it
// is evaluated
static std::string HeaderCondition(Generator& g, TIntermNode* node, const char* keyword, TIntermTyped* condition)
{
    // Gives the condition's code ready to stand between the parentheses, recorded under the number
    // of the if or switch. For "if (a < b)" the table's text is the whole header, and the recorded
    // value is the bool.
    SourceSpan inside;
    SourceSpan header = HeaderSpan(g, node, keyword, &inside);
    std::string text = SpanKnown(header) ? SpanText(*g.source, header)
                                         : std::string(keyword) + " (" + Text(g, condition) + ")";
    int statement = AddStatement(g, node, SpanKnown(header) ? header.begin : std::string::npos, text, keyword,
                                 &condition->getType());
    int outer = g.statement;
    g.statement = statement;
    AssignSpans(g, condition, inside);
    std::vector<int> operands;
    std::string shadow;
    std::string code = StatementCode(g, condition, operands, false, &shadow);
    // The enclosing statement is put back, so nodes made later are not counted as part of this
    // header.
    g.statement = outer;
    g.nodes[statement].operands = operands;
    return WithShadow(shadow, Record(g, condition->getType(), statement, code));
}

// Prints one statement of the tree by its kind. The order of the tests matters: blocks are
// aggregates too and have to be told from calls, and expressions come last because many of the
// kinds above are also typed nodes.
static void PrintStatement(Generator& g, TIntermNode* node, int indent, std::string& out)
{
    if (node == NULL)
        return;
    if (TIntermAggregate* aggregate = node->getAsAggregate()) {
        if (aggregate->getOp() == glslang::EOpSequence || aggregate->getOp() == glslang::EOpScope) {
            PrintBody(g, node, indent, out);
            return;
        }
    }
    if (TIntermSelection* selection = node->getAsSelectionNode()) {
        // glslang uses the same node for "if" and "?:". An if has no value and so is void; the
        // other falls through and is printed as an expression.
        if (selection->getType().getBasicType() == glslang::EbtVoid) {
            TIntermTyped* condition = selection->getCondition()->getAsTyped();
            out += Indent(indent) + "if (" + HeaderCondition(g, selection, "if", condition) + ")\n";
            PrintBody(g, selection->getTrueBlock(), indent, out);
            if (selection->getFalseBlock() != NULL) {
                out += Indent(indent) + "else\n";
                PrintBody(g, selection->getFalseBlock(), indent, out);
            }
            return;
        }
    }
    if (TIntermLoop* loop = node->getAsLoopNode()) {
        PrintLoop(g, loop, indent, out);
        return;
    }
    if (TIntermBranch* branch = node->getAsBranchNode()) {
        PrintBranch(g, branch, indent, out);
        return;
    }
    if (TIntermSwitch* choice = node->getAsSwitchNode()) {
        TIntermTyped* condition = choice->getCondition()->getAsTyped();
        out += Indent(indent) + "switch (" + HeaderCondition(g, choice, "switch", condition) + ")\n";
        out += Indent(indent) + "{\n";
        if (TIntermAggregate* body = choice->getBody()->getAsAggregate())
            for (TIntermNode* child : body->getSequence())
                PrintStatement(g, child, indent + 1, out);
        out += Indent(indent) + "}\n";
        return;
    }
    if (TIntermAggregate* call = node->getAsAggregate()) {
        TOperator op = call->getOp();
        if (op == glslang::EOpEmitVertex || op == glslang::EOpEndPrimitive) {
            // What the stage emits is recorded, not emitted: the copy emits its own record
            SourceSpan span;
            size_t begin;
            std::string text;
            StatementSpans(g, call, &span, &begin, &text);
            // The source text is used if it was found, otherwise a fixed text.
            if (begin == std::string::npos || text.empty())
                text = op == glslang::EOpEmitVertex ? "EmitVertex();" : "EndPrimitive();";
            int statement = AddStatement(g, call, begin, text, op == glslang::EOpEmitVertex ? "EmitVertex" : "EndPrimitive", NULL);
            // EmitVertex records the outputs as they are at that moment, so each emitted vertex
            // has its own set of output records. EndPrimitive is only marked.
            out += Indent(indent) + "zuna_mark(" + std::to_string(statement) + "u);" +
                   (op == glslang::EOpEmitVertex ? " zuna_outputs();" : "") + "\n";
            return;
        }
    }
    if (TIntermTyped* expression = node->getAsTyped()) {
        // A constant alone does nothing
        if (expression->getAsConstantUnion() != NULL)
            return;
        SourceSpan span;
        size_t begin;
        std::string text;
        StatementSpans(g, expression, &span, &begin, &text);
        out += Indent(indent) + ExpressionStatement(g, expression, span, begin, text) + ";\n";
        return;
    }
    Unsupported(g, "a statement the inspector does not know");
}

// ---- the stage as a whole ----

struct SymbolCollector : glslang::TIntermTraverser {
    // Symbols are kept for every mention, so the same variable appears many times and users have
    // to remove repeats themselves.
    std::vector<TIntermSymbol*> symbols;
    // Mangled names, which match the keys of callees and function_depths.
    std::vector<std::string> calls;
    std::vector<TIntermBinary*> block_members;  // gl_Position and the like, as members of gl_PerVertex
    void visitSymbol(TIntermSymbol* node) override { symbols.push_back(node); }
    bool visitBinary(glslang::TVisit, TIntermBinary* node) override
    {
        if (node->getOp() == glslang::EOpIndexDirectStruct && IsBuiltInBlock(node->getLeft()))
            block_members.push_back(node);
        return true;
    }
    bool visitAggregate(glslang::TVisit, TIntermAggregate* node) override
    {
        if (node->getOp() == glslang::EOpFunctionCall)
            calls.push_back(node->getName().c_str());
        return true;
    }
};

// The stage's const declarations as written, which the copy keeps so that its
// constants fold as the stage's do
static std::vector<SourceConst> FindConsts(const StageSource& source)
{
    // Scans the text, not the tree, because the front end has already folded the constants and
    // dropped the way they were written.
    const std::string& code = source.code;
    std::vector<SourceConst> consts;
    int braces = 0;
    int parens = 0;
    for (size_t at = 0; at < code.size();) {
        char c = code[at];
        if (c == '{')
            braces++;
        else if (c == '}')
            braces--;
        else if (c == '(')
            parens++;
        else if (c == ')')
            parens--;
        if (!IsNameStart(c)) {
            at++;
            continue;
        }
        size_t end = TokenEnd(code, at);
        // Inside parentheses "const" belongs to a parameter, as in "float f(const float x)", and
        // is passed over. The character before is checked so that the end of a longer name is not
        // taken for the word.
        if (code.compare(at, end - at, "const") != 0 || parens != 0 || (at > 0 && IsNameCharacter(code[at - 1]))) {
            at = end;
            continue;
        }
        SourceConst found;
        found.offset = at;
        found.global = braces == 0;
        size_t close = StatementEnd(code, at);
        // StatementEnd may stop before the semicolon, so the search goes on until the declaration
        // is whole.
        while (close < code.size() && code[close - 1] != ';')
            close = StatementEnd(code, close + 1);
        found.text = SpanText(source, {at, close});
        SourceSpan whole{at, close};
        for (size_t name = at; name < close;) {
            size_t name_end = TokenEnd(code, name);
            if (IsNameStart(code[name])) {
                size_t next = SkipBlanks(code, name_end);
                // A declared name is followed by "=" or by an array size. In "const float A = 1.0,
                // B = A * 2.0;" A qualifies as no "=" comes before it, and B because a comma does.
                // The A after the second "=" is followed by neither and is not taken.
                if (next < close && ((code[next] == '=' && code[next + 1] != '=') || code[next] == '[')) {
                    std::vector<size_t> top = TopLevel(code, {at, name}, "=");
                    // a name before the first "=" at the statement's depth, or after a ","
                    bool after_comma = false;
                    size_t prior = name;
                    while (prior > at && (code[prior - 1] == ' ' || code[prior - 1] == '\n' || code[prior - 1] == '\t'))
                        prior--;
                    after_comma = prior > at && code[prior - 1] == ',';
                    if (top.empty() || after_comma)
                        found.names.push_back(code.substr(name, name_end - name));
                }
            }
            name = name_end > name ? name_end : name + 1;
        }
        (void)whole;
        consts.push_back(found);
        // Goes on behind the declaration. Its brackets are balanced, so skipping them leaves the
        // depth counts right.
        at = close;
    }
    // Only those written with the GLSL's own words and the consts before them are
    // kept as written: a macro's name means nothing in the copy
    static const char* const WORDS[] = {"const", "highp", "mediump", "lowp", "true", "false"};
    std::set<std::string> known;
    for (SourceConst& found : consts) {
        // The declaration's own names are added first, otherwise they would make it fail the test
        // below.
        for (const std::string& name : found.names)
            known.insert(name);
        bool plain = true;
        for (size_t at = 0; at < found.text.size();) {
            size_t end = TokenEnd(found.text, at);
            if (IsNameStart(found.text[at])) {
                std::string word = found.text.substr(at, end - at);
                size_t after = SkipBlanks(found.text, end);
                bool member = at > 0 && found.text[at - 1] == '.';
                // A rough test for type words: anything with "vec" in it, anything that starts
                // with "mat", and the four scalar types.
                bool typed = word.find("vec") != std::string::npos || word.compare(0, 3, "mat") == 0 ||
                             word == "float" || word == "int" || word == "uint" || word == "bool";
                bool called = after < found.text.size() && found.text[after] == '(';
                bool listed = false;
                for (const char* listed_word : WORDS)
                    listed = listed || word == listed_word;
                if (!member && !typed && !called && !listed && !known.count(word))
                    plain = false;
            }
            at = end > at ? end : at + 1;
        }
        if (!plain) {
            // Dropping a declaration also takes its names out, so that later ones built on it are
            // dropped as well. If "const float W = SIZE;" goes, then "const float H = W * 2.0;"
            // finds W unknown and goes too.
            for (const std::string& name : found.names)
                known.erase(name);
            found.names.clear();
            found.text.clear();
        }
    }
    return consts;
}

// Layout and interpolation words of a global, in the order they are printed before its storage
// word. Each ends in a space, and a global without any gives an empty string, so the pieces can
// simply be joined.
static std::string QualifierText(const glslang::TQualifier& qualifier)
{
    std::string text;
    if (qualifier.hasLocation())
        text += "layout(location = " + std::to_string(qualifier.layoutLocation) + ") ";
    if (qualifier.invariant)
        text += "invariant ";
    if (qualifier.flat)
        text += "flat ";
    if (qualifier.nopersp)
        text += "noperspective ";
    if (qualifier.centroid)
        text += "centroid ";
    return text;
}

// A function of the stage as found in the tree, with the place of its braces in the source. The
// pointers belong to the glslang tree.
struct StageFunction {
    TIntermAggregate* node = NULL;
    std::string name;       // as mangled by the front end
    std::vector<TIntermSymbol*> parameters;
    TIntermNode* body = NULL;
    // Offsets of the braces. They stay npos if the body was not found, and then none of the local
    // const declarations are assigned to the function.
    size_t body_begin = std::string::npos;
    size_t body_end = std::string::npos;
};

// A parameter passed by value needs no word, as "in" is the default. The array size follows the
// name.
static std::string ParameterText(Generator& g, TIntermSymbol* parameter)
{
    const glslang::TQualifier& qualifier = parameter->getQualifier();
    std::string text;
    if (qualifier.storage == glslang::EvqOut)
        text = "out ";
    else if (qualifier.storage == glslang::EvqInOut)
        text = "inout ";
    else if (qualifier.storage == glslang::EvqConstReadOnly)
        text = "const ";
    const TType& type = parameter->getType();
    return text + ElementTypeName(g, type) + " " + parameter->getName().c_str() + ArraySuffix(g, type);
}

// Used both for the definitions and for the declarations before them, so that the two agree.
static std::string Prototype(Generator& g, const StageFunction& function)
{
    std::string text = TypeName(g, function.node->getType()) + " " + PlainName(function.node->getName()) + "(";
    for (size_t i = 0; i < function.parameters.size(); i++)
        text += (i == 0 ? "" : ", ") + ParameterText(g, function.parameters[i]);
    return text + ")";
}

// From the function's place in the source, goes to the parameter list's closing parenthesis and
// then to the next brace. An npos from one step is handed on to the next, and the function keeps
// its unknown offsets.
static void FindBody(Generator& g, StageFunction& function)
{
    const std::string& code = g.source->code;
    size_t at = OffsetOf(g, function.node);
    if (at == std::string::npos)
        return;
    size_t open = code.find('(', at);
    size_t close = open == std::string::npos ? open : MatchingBracket(code, open);
    size_t brace = close == std::string::npos ? close : code.find('{', close);
    if (brace == std::string::npos)
        return;
    function.body_begin = brace;
    function.body_end = MatchingBracket(code, brace);
}

// Locals keep their names where one name is one variable in the function and no
// global's; the others get one of their own, as all are declared at the top
static std::string LocalDeclarations(Generator& g, const StageFunction& function, const std::set<std::string>& taken,
                                     int indent)
{
    // Gathers the variables from their uses in the body, as the tree has no declarations.
    // Declaring them without values is enough, because an initializer is an assignment statement
    // in the tree.
    SymbolCollector collector;
    if (function.body != NULL)
        function.body->traverse(&collector);
    std::set<long long> parameters;
    for (TIntermSymbol* parameter : function.parameters)
        parameters.insert(parameter->getId());
    std::map<std::string, std::set<long long>> ids_of_name;
    std::vector<TIntermSymbol*> locals;
    for (TIntermSymbol* symbol : collector.symbols) {
        if (symbol->getQualifier().storage != glslang::EvqTemporary || parameters.count(symbol->getId()))
            continue;
        // The insert succeeds only the first time an id is met, so each variable is listed once,
        // in order of first use.
        if (ids_of_name[symbol->getName().c_str()].insert(symbol->getId()).second)
            locals.push_back(symbol);
    }
    std::string text;
    for (TIntermSymbol* local : locals) {
        std::string name = local->getName().c_str();
        // Keeps the name only if one variable in the function has it and no global, function or
        // const does. A name shared with a parameter is also given up below.
        bool own = ids_of_name[name].size() == 1 && !taken.count(name);
        for (TIntermSymbol* parameter : function.parameters)
            if (name == parameter->getName().c_str())
                own = false;
        // Two loops that each declare i give "zuna_local0_i" and "zuna_local1_i" if they are the
        // first locals met. The number comes from the map for the whole stage, so it is not used
        // twice.
        std::string printed = own ? name : "zuna_local" + std::to_string(g.local_names.size()) + "_" + name;
        // SymbolCode reads this, so the declarations must be made before the function's statements
        // are printed.
        g.local_names[local->getId()] = printed;
        const TType& type = local->getType();
        text += Indent(indent) + ElementTypeName(g, type) + " " + printed + ArraySuffix(g, type) + ";\n";
    }
    return text;
}

// How many const declarations share a name. Above one, the text alone does not say which is meant,
// so the name is not used in constants.
static int NameCount(const std::vector<SourceConst>& consts, const std::string& name)
{
    int count = 0;
    for (const SourceConst& found : consts)
        for (const std::string& declared : found.names)
            count += declared == name;
    return count;
}

// Returns the copy and its node table, or a result whose why_not says what stopped it. parsed is
// set only at the very end, so any early return counts as failure. The steps depend on each other:
// checks, gathering of functions and globals, printing of bodies, then the helper text that the
// printing turned out to need.
InstrumentedStage InstrumentStage(const std::string& file_name, const std::string& text, GLenum stage)
{
    InstrumentedStage result;
    result.captured = CAPTURED;
    if (stage != GL_VERTEX_SHADER && stage != GL_GEOMETRY_SHADER) {
        result.why_not = file_name + ": only vertex and geometry stages can be inspected";
        return result;
    }
    EShLanguage language = stage == GL_GEOMETRY_SHADER ? EShLangGeometry : EShLangVertex;
    StartFrontEnd();
    glslang::TShader shader(language);
    std::string error;
    if (!ParseStage(shader, text, &error)) {
        result.why_not = file_name + ":" + error;
        return result;
    }
    StageSource source = ReadStageSource(text);
    // The copy adds its own names with this prefix, so a clash would break it. Only the start of a
    // name counts: "my_zuna_x" is allowed.
    for (size_t at = source.code.find("zuna_"); at != std::string::npos; at = source.code.find("zuna_", at + 1)) {
        if (at == 0 || !IsNameCharacter(source.code[at - 1])) {
            result.why_not = file_name + ": names starting with zuna_ are the inspector's own";
            return result;
        }
    }
    // The tree belongs to the shader object above, which has to stay alive while the generator
    // holds pointers into it.
    glslang::TIntermediate* intermediate = shader.getIntermediate();
    TIntermAggregate* root = intermediate->getTreeRoot() == NULL ? NULL : intermediate->getTreeRoot()->getAsAggregate();
    if (root == NULL) {
        result.why_not = file_name + ": the front end gave no tree";
        return result;
    }
    if (intermediate->getVersion() < 130) {
        result.why_not = file_name + ": its #version " + std::to_string(intermediate->getVersion()) +
                         " is before 130, whose integer outputs the inspector records through";
        return result;
    }
    if (intermediate->getProfile() == EEsProfile) {
        result.why_not = file_name + ": an OpenGL ES stage, which the inspector does not follow";
        return result;
    }

    Generator g;
    g.source = &source;
    g.language = language;
    // The copy takes one point in and emits one point out, so that each input point stands for one
    // record.
    if (language == EShLangGeometry && intermediate->getInputPrimitive() != glslang::ElgPoints) {
        result.why_not = file_name + ": a geometry stage over other primitives than points, which the inspector does not follow";
        return result;
    }
    if (language == EShLangGeometry && intermediate->getInvocations() > 1) {
        result.why_not = file_name + ": a geometry stage of many invocations, which the inspector does not follow";
        return result;
    }
    // Needed before any function is printed, as these names decide both which locals are renamed
    // and which constants may be written as in the source.
    g.consts = FindConsts(source);

    // The stage's parts: its functions, its globals and their initializers
    std::vector<StageFunction> functions;
    std::vector<TIntermSymbol*> globals;
    std::vector<TIntermBinary*> initializers;
    std::set<long long> initialized;
    std::set<std::string> taken;
    for (TIntermNode* child : root->getSequence()) {
        TIntermAggregate* aggregate = child->getAsAggregate();
        if (aggregate != NULL && aggregate->getOp() == glslang::EOpFunction) {
            StageFunction function;
            function.node = aggregate;
            function.name = aggregate->getName().c_str();
            glslang::TIntermSequence& parts = aggregate->getSequence();
            // A function node has its parameters as the first child and its body as the second. An
            // empty function can lack the body.
            if (!parts.empty() && parts[0]->getAsAggregate() != NULL)
                for (TIntermNode* parameter : parts[0]->getAsAggregate()->getSequence())
                    if (parameter->getAsSymbolNode() != NULL)
                        function.parameters.push_back(parameter->getAsSymbolNode());
            function.body = parts.size() > 1 ? parts[1] : NULL;
            FindBody(g, function);
            std::vector<glslang::TStorageQualifier> qualifiers;
            for (TIntermSymbol* parameter : function.parameters)
                qualifiers.push_back(parameter->getQualifier().storage);
            g.callees[function.name] = qualifiers;
            // Function names count as taken, so a local with the same name is renamed and cannot
            // hide the function at the top of the copy's body.
            taken.insert(PlainName(aggregate->getName()));
            functions.push_back(function);
        } else if (aggregate != NULL && aggregate->getOp() == glslang::EOpLinkerObjects) {
            for (TIntermNode* object : aggregate->getSequence())
                if (object->getAsSymbolNode() != NULL)
                    globals.push_back(object->getAsSymbolNode());
        } else {
            std::vector<TIntermNode*> assigns;
            // Global initializers come either as a lone assignment or as a sequence of them.
            if (aggregate != NULL && aggregate->getOp() == glslang::EOpSequence)
                assigns.assign(aggregate->getSequence().begin(), aggregate->getSequence().end());
            else
                assigns.push_back(child);
            for (TIntermNode* assign : assigns) {
                TIntermBinary* binary = assign->getAsBinaryNode();
                if (binary == NULL || binary->getOp() != glslang::EOpAssign || binary->getLeft()->getAsSymbolNode() == NULL) {
                    Unsupported(g, "a global statement the inspector does not know");
                    continue;
                }
                initializers.push_back(binary);
                // Remembered so that these globals are declared once, together with their value,
                // and skipped in the list of the others.
                initialized.insert(binary->getLeft()->getAsSymbolNode()->getId());
            }
        }
    }
    for (TIntermSymbol* global : globals)
        taken.insert(global->getName().c_str());
    for (const SourceConst& found : g.consts)
        for (const std::string& name : found.names)
            taken.insert(name);

    // How deep each function is called from main
    std::map<std::string, std::vector<std::string>> calls;
    for (const StageFunction& function : functions) {
        SymbolCollector collector;
        if (function.body != NULL)
            function.body->traverse(&collector);
        calls[function.name] = collector.calls;
    }
    std::vector<std::string> reached = {"main("};
    g.function_depths["main("] = 0;
    // Breadth first, so a function gets the shortest distance from main. If main calls a and b,
    // and a calls b, then b has depth 1. The list grows during the loop, which is why it is walked
    // by index.
    for (size_t i = 0; i < reached.size(); i++)
        for (const std::string& callee : calls[reached[i]])
            if (!g.function_depths.count(callee)) {
                g.function_depths[callee] = g.function_depths[reached[i]] + 1;
                reached.push_back(callee);
            }
    // Only functions with a body are in callees, so a main that is merely declared is refused too.
    if (!g.callees.count("main(")) {
        result.why_not = file_name + ": has no main()";
        return result;
    }

    // The stage's outputs, whose values end the run's records
    std::vector<TIntermTyped*> outputs;
    std::set<std::string> output_names;
    for (TIntermSymbol* global : globals) {
        glslang::TStorageQualifier storage = global->getQualifier().storage;
        std::string name = global->getName().c_str();
        // Built-in outputs are added below, and only if the stage's functions mention them.
        if (name.compare(0, 3, "gl_") == 0 || IsBuiltInBlock(global))
            continue;
        if (global->getType().getBasicType() == glslang::EbtBlock || global->getType().getBasicType() == glslang::EbtSampler)
            Unsupported(g, std::string("the ") + (global->getType().getBasicType() == glslang::EbtBlock ? "block " : "sampler ") + name);
        if (storage == glslang::EvqBuffer || storage == glslang::EvqShared)
            Unsupported(g, "the buffer " + name);
        // The set of names keeps an output from being recorded twice when it is listed more than
        // once.
        if (storage == glslang::EvqVaryingOut && output_names.insert(name).second)
            outputs.push_back(global);
    }
    for (const StageFunction& function : functions) {
        SymbolCollector collector;
        if (function.body != NULL)
            function.body->traverse(&collector);
        for (TIntermSymbol* symbol : collector.symbols) {
            glslang::TBuiltInVariable built_in = symbol->getQualifier().builtIn;
            std::string name = symbol->getName().c_str();
            // gl_Position and gl_PointSize can appear as plain symbols or, in the loop below, as
            // members of the built-in block, depending on how the front end declares them.
            if ((built_in == glslang::EbvPosition || built_in == glslang::EbvPointSize) && output_names.insert(name).second)
                outputs.push_back(symbol);
        }
        for (TIntermBinary* member : collector.block_members) {
            // The storage test leaves out members that are read from inputs.
            glslang::TStorageQualifier storage = member->getLeft()->getQualifier().storage;
            if (storage == glslang::EvqVaryingOut && output_names.insert(FieldName(member)).second)
                outputs.push_back(member);
        }
    }

    // Each function printed from its tree, the nodes in the order they are printed
    std::string definitions;
    for (const StageFunction& function : functions) {
        g.in_main = function.name == "main(";
        auto depth = g.function_depths.find(function.name);
        // A function that main never reaches has no depth and is given 1, so it can still be
        // printed.
        g.depth = depth == g.function_depths.end() ? 1 : depth->second;
        // Built anew for each function: the global consts, and those local ones whose declaration
        // lies between this function's braces.
        g.const_names.clear();
        std::string local_consts;
        for (const SourceConst& found : g.consts) {
            bool inside = !found.global && function.body_begin != std::string::npos && found.offset > function.body_begin &&
                          found.offset < function.body_end;
            if (!found.global && !inside)
                continue;
            if (inside && !found.text.empty())
                local_consts += "    " + found.text + "\n";
            for (const std::string& name : found.names)
                if (NameCount(g.consts, name) == 1)
                    g.const_names.insert(name);
        }
        // A parameter hides a global const of the same name, so the name no longer stands for the
        // constant here.
        for (TIntermSymbol* parameter : function.parameters)
            g.const_names.erase(parameter->getName().c_str());
        definitions += Prototype(g, function) + "\n{\n";
        definitions += LocalDeclarations(g, function, taken, 1);
        definitions += local_consts;
        // zuna_one and zuna_zero become 1.0 and 0 for any vertex number from 0 up, but the
        // compiler cannot know that, as the number is a uniform. The tag starts at zero and real
        // records store node plus one, so a vertex beyond the end of the run is seen to hold no
        // record.
        if (g.in_main)
            definitions += "    zuna_one = float(zuna_vertex_id >= 0);\n    zuna_zero = uint(zuna_vertex_id < 0);\n    zuna_count = 0;\n    zuna_depth = 0u;\n    zuna_record_tag = uvec4(0u);\n    zuna_record_bits = uvec4(0u);\n";
        else
            definitions += "    zuna_depth += 1u;\n";
        TIntermAggregate* body = function.body == NULL ? NULL : function.body->getAsAggregate();
        if (body != NULL)
            for (TIntermNode* statement : body->getSequence())
                PrintStatement(g, statement, 1, definitions);
        // The path that runs off the end of main needs the same finishing calls as a return
        // statement.
        if (g.in_main)
            definitions += g.language == EShLangGeometry ? "    zuna_finish();\n" : "    zuna_outputs();\n    zuna_finish();\n";
        else
            definitions += "    zuna_depth -= 1u;\n";
        definitions += "}\n\n";
    }

    // The outputs' records, after every statement of main
    g.depth = 0;
    // The outputs belong to no statement and are recorded at main's depth.
    g.statement = -1;
    std::string outputs_text = "void zuna_outputs()\n{\n";
    for (TIntermTyped* output : outputs) {
        std::string name = LValue(g, output);
        // Searches the stage's text for the "out" declaration, so that the table points there and
        // not to some use of the variable. Built-ins usually have none, and keep the place AddNode
        // found.
        Declaration declared = FindDeclaration(text.c_str(), "out", name);
        int node = AddNode(g, NODE_OUTPUT, output, &output->getType(), name, "");
        if (declared.line > 0) {
            g.nodes[node].line = declared.line;
            g.nodes[node].column = declared.column;
        }
        // An output that cannot be recorded leaves just its name as a statement, which is valid
        // and does nothing.
        outputs_text += "    " + Record(g, output->getType(), node, name) + ";\n";
    }
    outputs_text += "}\n\n";
    // The run's count in every record; a geometry stage's invocation emits its one point
    outputs_text += "void zuna_finish()\n{\n    zuna_record_tag.y = uint(zuna_count);\n";
    // Outputs are undefined after EmitVertex, so the single point is emitted last, when the tag is
    // complete.
    if (language == EShLangGeometry)
        outputs_text += "    gl_Position = vec4(0.0);\n    EmitVertex();\n    EndPrimitive();\n";
    outputs_text += "}\n\n";

    // The globals, the const declarations as written, and the initialized globals
    std::string globals_text;
    for (const SourceConst& found : g.consts)
        if (found.global && !found.text.empty())
            globals_text += found.text + "\n";
    for (TIntermSymbol* global : globals) {
        std::string name = global->getName().c_str();
        // Built-ins are already declared by GLSL, and globals with an initializer follow in a loop
        // of their own.
        if (name.compare(0, 3, "gl_") == 0 || IsBuiltInBlock(global) || initialized.count(global->getId()))
            continue;
        const glslang::TQualifier& qualifier = global->getQualifier();
        std::string storage;
        switch (qualifier.storage) {
        case glslang::EvqVaryingIn: storage = "in "; break;
        case glslang::EvqVaryingOut: storage = "out "; break;
        case glslang::EvqUniform: storage = "uniform "; break;
        case glslang::EvqGlobal: break;
        case glslang::EvqConst: continue;  // written as the stage writes it, above
        default: Unsupported(g, "the global " + name); break;
        }
        const TType& type = global->getType();
        // A uniform's initializer is the value the program holds until one is set, as zuna sets none
        std::string initializer;
        int at = 0;
        // Only uniforms take their value from here. An empty constant array means that the
        // declaration had no initializer.
        if (qualifier.storage == glslang::EvqUniform && global->getConstArray().size() > 0)
            initializer = " = " + ConstantValue(g, type, global->getConstArray(), at);
        globals_text += QualifierText(qualifier) + storage + ElementTypeName(g, type) + " " + name + ArraySuffix(g, type) +
                        initializer + ";\n";
    }
    // Initializers are printed without records: they run before main has reset the counters, and
    // the recorders are defined further down in the copy.
    g.plain = true;
    for (TIntermBinary* initializer : initializers) {
        const TType& type = initializer->getLeft()->getType();
        std::vector<int> unused;
        globals_text += ElementTypeName(g, type) + " " + initializer->getLeft()->getAsSymbolNode()->getName().c_str() +
                        ArraySuffix(g, type) + " = " + Bare(g, initializer->getRight(), unused, false) + ";\n";
    }
    g.plain = false;

    std::string structs_text;
    // AddStruct has registered the inner structs along with the outer ones, so naming the fields'
    // types here adds nothing to the list being walked.
    for (const TType* type : g.structs) {
        structs_text += "struct " + std::string(type->getTypeName().c_str()) + " {\n";
        for (const glslang::TTypeLoc& field : *type->getStruct())
            structs_text += "    " + ElementTypeName(g, *field.type) + " " + field.type->getFieldName().c_str() +
                            ArraySuffix(g, *field.type) + ";\n";
        structs_text += "};\n";
    }
    std::string recorders_text;
    for (const std::string& name : g.recorder_names)
        recorders_text += RecorderText(name, *g.recorders[name]);
    // These call the recorders, so they have to be written after them.
    for (const std::string& name : g.returner_names)
        recorders_text += g.returners[name];
    // An OR with an opaque 0 keeps every bit: NaNs' payloads, subnormals where the driver flushes them
    for (const std::string& name : g.same_types) {
        // The matching unsigned type: "float" gives "uint" and "vec3" gives "uvec3".
        std::string bits = name == "float" ? "uint" : "u" + name;
        // floatBitsToUint does not take a matrix, so a matrix is multiplied by the opaque 1
        // instead.
        if (name.compare(0, 3, "mat") == 0)
            recorders_text += name + " zuna_same(" + name + " v)\n{\n    return v * zuna_one;\n}\n";
        else
            recorders_text += name + " zuna_same(" + name + " v)\n{\n    return uintBitsToFloat(floatBitsToUint(v) | " +
                              bits + "(zuna_zero));\n}\n";
    }
    std::string prototypes;
    // Declaring every function first lets the definitions call each other in any order. main is
    // left out, as nothing calls it.
    for (const StageFunction& function : functions)
        if (function.name != "main(")
            prototypes += Prototype(g, function) + ";\n";

    // Tested only now because printing is what finds the unsupported features. Everything built
    // above is dropped in that case.
    if (!g.unsupported.empty()) {
        result.why_not = file_name + ": uses " + g.unsupported + ", which the inspector does not follow";
        return result;
    }

    // The copy keeps the stage's version and compatibility profile, so that its built-ins and
    // conversion rules stay the same.
    std::string copy = "#version " + std::to_string(intermediate->getVersion()) +
                       (intermediate->getProfile() == ECompatibilityProfile ? " compatibility" : "") + "\n";
    for (const std::string& extension : intermediate->getRequestedExtensions())
        copy += "#extension " + extension + " : enable\n";
    copy += "// Recording copy of " + file_name + ": record j of the run goes to vertex j's outputs\n";
    if (language == EShLangGeometry)
        copy += "layout(points) in;\nlayout(points, max_vertices = 1) out;\n";
    // zuna_put counts every piece and keeps the one whose number equals this vertex's. Vertex 5
    // skips counts 0 to 4, stores the sixth piece and ignores the rest. A mat3 therefore takes
    // three vertices. zuna_finish later puts the final count in the tag's second place, so any one
    // record tells how many vertices the run needs.
    copy += "uniform int zuna_vertex_id;\n"
            "flat out uvec4 zuna_record_tag;\n"
            "flat out uvec4 zuna_record_bits;\n"
            "float zuna_one = 1.0;\n"
            "uint zuna_zero = 0u;\n"
            "int zuna_count = 0;\n"
            "uint zuna_depth = 0u;\n\n"
            "void zuna_put(uint node, uint piece, uvec4 bits)\n{\n"
            "    if (zuna_count == " + std::string(language == EShLangGeometry ? "gl_PrimitiveIDIn" : "gl_VertexID") + ") {\n"
            "        zuna_record_tag = uvec4(node + 1u, 0u, piece, zuna_depth);\n"
            "        zuna_record_bits = bits;\n"
            "    }\n"
            "    zuna_count += 1;\n}\n\n"
            "void zuna_mark(uint node)\n{\n    zuna_put(node, 0u, uvec4(0u));\n}\n\n";
    // The order follows GLSL's rule of declaring before use: structs, globals, recorders, then
    // prototypes and bodies. The two void prototypes are needed because main calls these functions
    // before their text appears.
    copy += structs_text + globals_text + "\n" + recorders_text + "\n" + prototypes + "void zuna_outputs();\nvoid zuna_finish();\n\n" +
            definitions + outputs_text;

    // The copy is held to the front end too: a copy it rejects is never handed out
    glslang::TShader check(language);
    // Parsed under the stage's own language and limits. The line number in this error refers to
    // the copy, not to the stage.
    if (!ParseStage(check, copy, &error)) {
        result.why_not = file_name + ": the inspector's copy of it does not compile:" + error;
        return result;
    }
    // Set last, together with the text and the table, so a result is either complete or has a
    // reason in why_not.
    result.parsed = true;
    result.text = copy;
    result.nodes = g.nodes;
    return result;
}
