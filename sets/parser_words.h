// The names a GLSL compiler's parser gives its tokens in a syntax error
// (Mesa's "unexpected BASIC_TYPE_TOK"), each followed by what it means in words,
// the driver's own text kept whole.
#pragma once

#include <string>

// "syntax error, unexpected BASIC_TYPE_TOK (a type name such as float or vec4)";
// any other text as it is
std::string WithParserWords(const std::string& text);
