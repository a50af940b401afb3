// zuna-live's syntax errors: the parser's token names followed by words, the
// driver's text kept whole.
#include <gtest/gtest.h>

#include "sets/parser_words.h"

namespace {

// Passes driver messages through WithParserWords and compares the whole result. A known token name
// keeps its place and gains words in brackets; an unknown token, or a message that is not a syntax
// error, comes back unchanged.
TEST(LiveParserWords, TokensReadAsWordsAndTheDriversTextIsKept)
{
    // NEW_IDENTIFIER contains IDENTIFIER, so a name has to be matched whole: matching the shorter
    // one inside it would add the wrong words. The row with LEFT_OP and INC_OP needs three
    // replacements in one message.
    const struct {
        const char* driver;
        const char* shown;
    } cases[] = {
        {"syntax error, unexpected BASIC_TYPE_TOK, expecting ',' or ';'",
         "syntax error, unexpected BASIC_TYPE_TOK (a type name such as float or vec4), expecting ',' or ';'"},
        {"syntax error, unexpected IDENTIFIER, expecting '{'", "syntax error, unexpected IDENTIFIER (a name), expecting '{'"},
        {"syntax error, unexpected NEW_IDENTIFIER", "syntax error, unexpected NEW_IDENTIFIER (a name not declared before)"},
        {"syntax error, unexpected IN_TOK, expecting LEFT_OP or INC_OP",
         "syntax error, unexpected IN_TOK (the keyword in), expecting LEFT_OP ('<<') or INC_OP ('++')"},
        {"syntax error, unexpected end of file", "syntax error, unexpected end of file"},
        {"syntax error, unexpected SOMETHING_NEW", "syntax error, unexpected SOMETHING_NEW"},
        // Not a parser's message: the same words are left alone
        {"'IDENTIFIER' : undeclared identifier", "'IDENTIFIER' : undeclared identifier"},
        {"ctrl_prog (tfvs.fx) did not link", "ctrl_prog (tfvs.fx) did not link"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithParserWords(c.driver), c.shown) << c.driver;
}

} // namespace
