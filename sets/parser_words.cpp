/*
 * Adds a plain-words gloss after each known parser token in a syntax error message. The text is
 * scanned once from the error phrase onward, runs of capitals are looked up in a fixed table, and
 * all other characters are copied through unchanged. Taking the glosses out of the result gives
 * back the driver's message.
 */
#include "sets/parser_words.h"

#include "sets/glsl_text.h"

struct ParserWord {
    const char* token;
    const char* words;
};

// Mesa's token names as its syntax errors print them
static const ParserWord PARSER_WORDS[] = {
    {"IDENTIFIER", "a name"},
    {"NEW_IDENTIFIER", "a name not declared before"},
    {"TYPE_IDENTIFIER", "a struct's type name"},
    {"BASIC_TYPE_TOK", "a type name such as float or vec4"},
    {"FIELD_SELECTION", "a field or swizzle after '.'"},
    {"FLOATCONSTANT", "a float number"},
    {"DOUBLECONSTANT", "a double number"},
    {"INTCONSTANT", "an int number"},
    {"UINTCONSTANT", "a uint number"},
    {"BOOLCONSTANT", "true or false"},
    {"INC_OP", "'++'"},
    {"DEC_OP", "'--'"},
    {"LE_OP", "'<='"},
    {"GE_OP", "'>='"},
    {"EQ_OP", "'=='"},
    {"NE_OP", "'!='"},
    {"AND_OP", "'&&'"},
    {"OR_OP", "'||'"},
    {"XOR_OP", "'^^'"},
    {"LEFT_OP", "'<<'"},
    {"RIGHT_OP", "'>>'"},
    {"ADD_ASSIGN", "'+='"},
    {"SUB_ASSIGN", "'-='"},
    {"MUL_ASSIGN", "'*='"},
    {"DIV_ASSIGN", "'/='"},
    {"MOD_ASSIGN", "'%='"},
    {"IN_TOK", "the keyword in"},
    {"OUT_TOK", "the keyword out"},
    {"INOUT_TOK", "the keyword inout"},
    {"CONST_TOK", "the keyword const"},
    {"VOID_TOK", "the keyword void"},
    {"LAYOUT_TOK", "the keyword layout"},
    {"UNIFORM", "the keyword uniform"},
    {"STRUCT", "the keyword struct"},
    {"IF", "the keyword if"},
    {"ELSE", "the keyword else"},
    {"FOR", "the keyword for"},
    {"WHILE", "the keyword while"},
    {"DO", "the keyword do"},
    {"RETURN", "the keyword return"},
    {"BREAK", "the keyword break"},
    {"CONTINUE", "the keyword continue"},
    {"DISCARD", "the keyword discard"},
    {"VERSION_TOK", "a #version line"},
    {"HASH_TOKEN", "'#', a preprocessor line where none can be"},
};

static bool TokenCharacter(char c)
{
    // Digits are left out here because they can't begin a token; the scan in WithParserWords
    // accepts them after the first character.
    return (c >= 'A' && c <= 'Z') || c == '_';
}

static const char* WordsOf(const std::string& token)
{
    // The match is on the whole token, so INOUT_TOK never picks up the words of OUT_TOK, and the
    // order of the table doesn't matter.
    for (const ParserWord& word : PARSER_WORDS)
        if (token == word.token)
            return word.words;
    return nullptr;
}

std::string WithParserWords(const std::string& text)
{
    // Only a parser's message names its tokens
    size_t syntax = text.find("syntax error, unexpected ");
    if (syntax == std::string::npos)
        return text;
    // What stands before the phrase, such as a file name in capitals, is copied without being
    // searched for tokens.
    std::string out = text.substr(0, syntax);
    size_t at = syntax;
    while (at < text.size()) {
        // A run may start only where no name is already under way. In "myVAR" the V follows a name
        // character, so the capitals are copied one by one and never looked up.
        if (!TokenCharacter(text[at]) || (at > 0 && IsNameCharacter(text[at - 1]))) {
            out += text[at++];
            continue;
        }
        size_t end = at;
        // The run ends at the first lower-case letter: "Spin" yields the token "S", which the
        // table doesn't have, and the rest is copied as plain text.
        while (end < text.size() && (TokenCharacter(text[end]) || (text[end] >= '0' && text[end] <= '9')))
            end++;
        std::string token = text.substr(at, end - at);
        // The token goes out whether or not it is known, and the gloss only follows it:
        // "unexpected IF" becomes "unexpected IF (the keyword if)".
        out += token;
        const char* words = WordsOf(token);
        if (words != nullptr)
            out += std::string(" (") + words + ")";
        at = end;
    }
    return out;
}
