// A stage parsed by the GLSL front end (glslang) and printed back from its tree as a
// copy that records, through two captured outputs, every value it computes.
//
// The copy keeps the stage's inputs, outputs and uniforms; gl_VertexID becomes
// `uniform int zuna_vertex_id` and gl_InstanceID 0. Drawn as N points with the same
// inputs at every vertex, invocation j writes the run's j-th record to
// zuna_record_tag (x: node + 1, 0 when the run made fewer; y: the run's record count;
// z: the piece of a value over 4 components; w: the call depth) and
// zuna_record_bits (the components' bits: floatBitsToUint of a float, uint(v) of an
// int, 0u or 1u of a bool, 0u past the value's last component). A value over four
// components comes in pieces of four in order (a matrix: a column a piece).
//
// A geometry stage's copy (over points) runs after the draw's vertex stage as N
// points too: invocation j (gl_PrimitiveIDIn, whose own use becomes zuna_vertex_id)
// emits one point carrying record j. The stage's EmitVertex() is a statement record
// followed by one NODE_OUTPUT record per output (gl_Position among them) with what
// it would have emitted; nothing the stage emits is emitted.
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

#include "gl/companion_gl.h"

enum InstrumentedKind { NODE_STATEMENT, NODE_EXPRESSION, NODE_SYMBOL, NODE_CONSTANT, NODE_OUTPUT };

struct InstrumentedNode {
    InstrumentedKind kind = NODE_EXPRESSION;
    int line = 0;                  // 1-based, in the stage's own file
    int column = 0;                // 1-based
    int statement = -1;            // for an expression, symbol or constant: the node of its statement
    std::string text;              // a statement: its source text, one line ("float r = sqrt(d);");
                                   // otherwise the expression as written or printed from the tree
    std::string operation;         // "sqrt", "/", "+=", "if", "return", ...; "" for symbols and constants
    std::string type;              // GLSL type: "float", "vec3", "uint", "bool", "mat4", a struct's name
    int components = 1;            // scalars in the value; 0 for a statement with none (a void call, break)
    bool is_float = false;         // float-based: its bits are floatBitsToUint of each component
    std::vector<int> operands;     // its operands' nodes in order: those recorded, and constants
    std::vector<uint32_t> constant_bits;  // NODE_CONSTANT: its value (constants are never recorded)
    int depth = 0;                 // how deep in user-function calls it is written (0 in main)
};

struct InstrumentedStage {
    bool parsed = false;
    std::string why_not;           // one line, when not parsed
    std::string text;              // the copy's GLSL, ready for glShaderSource
    std::vector<InstrumentedNode> nodes;
    std::vector<std::string> captured;   // the copy's transform-feedback varyings, in order
};

// file_name is for the why_not line; stage is GL_VERTEX_SHADER or GL_GEOMETRY_SHADER
InstrumentedStage InstrumentStage(const std::string& file_name, const std::string& text, GLenum stage);
