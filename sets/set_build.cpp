/*
 * Builds and checks the same texts it has just read, so findings refer to what was built.
 */
#include "sets/set_build.h"

std::string BuildShaderSet(const std::string& absolute_dir, ShaderSetTexts* set, SetPrograms* programs,
                           SetBuild* build, Findings* findings)
{
    ReadShaderSet(set, absolute_dir, findings);
    *programs = BuildPrograms(*set, false);
    return CheckPrograms(*set, *programs, build, findings);
}
