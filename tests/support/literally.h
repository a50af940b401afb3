// Text as a regular expression that matches it as it stands, for the death
// tests' expected lines.
#pragma once

#include <string.h>

#include <string>

inline std::string Literally(const std::string& text)
{
    std::string pattern;
    for (char c : text) {
        if (strchr("\\.^$|()[]{}*+?", c) != NULL)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}
