// The lines one build prints, as tests over the fake and on real GL expect them.
#pragma once

#include <stdio.h>

#include <string>

inline std::string CaptureLine(unsigned error)
{
    char line[128];
    snprintf(line, sizeof(line), "DEBUG 00000083, CreateProgram glTransformFeedbackVaryings Proc -> glGetError=%08X\n",
             error);
    return line;
}

inline std::string LinkLine(unsigned error)
{
    char line[128];
    snprintf(line, sizeof(line), "DEBUG 00000097, glLinkProgram -> glGetError=%08X\n", error);
    return line;
}

inline std::string ProgramNameLines(unsigned ctrl, unsigned render)
{
    return "DEBUG ctrl_prog=" + std::to_string(ctrl) + "\nDEBUG render_prog=" + std::to_string(render) + "\n";
}

// A build with all four files, nothing logged and no error pending.
inline std::string CleanBuildLines(unsigned ctrl, unsigned render)
{
    return CaptureLine(0) + LinkLine(0) + LinkLine(0) + ProgramNameLines(ctrl, render);
}
