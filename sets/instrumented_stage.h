// A stage parsed with glslang and copied with every value it computes recorded,
// in execution order, through transform-feedback outputs of the copy's own.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "gl/gl_entry_points.h"

enum InstrumentedKind { NODE_STATEMENT, NODE_EXPRESSION, NODE_SYMBOL, NODE_CONSTANT, NODE_OUTPUT };
struct InstrumentedNode {
    InstrumentedKind kind = NODE_EXPRESSION;
    int line = 0;
    int column = 0;
    int statement = -1;
    std::string text;
    std::string operation;
    std::string type;
    int components = 1;
    bool is_float = false;
    std::vector<int> operands;
    std::vector<uint32_t> constant_bits;
    int depth = 0;
};
struct InstrumentedStage {
    bool parsed = false;
    std::string why_not;
    std::string text;
    std::vector<InstrumentedNode> nodes;
    std::vector<std::string> captured;
};
InstrumentedStage InstrumentStage(const std::string& file_name, const std::string& text, GLenum stage);
