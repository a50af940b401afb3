/*
 * Reads the shader texts, builds the programs with their printed lines captured and dropped, then
 * returns CheckPrograms' answer.
 */
#include "app/set_build.h"

#include "app/stdout_capture.h"
#include "shaders/program_builder.h"

std::string BuildShaderSet(const std::string& absolute_dir, ShaderSetTexts* set, SetBuild* build, Findings* findings)
{
    ReadShaderSet(set, absolute_dir, findings);
    BeginStdoutCapture();
    LoadPrograms();
    EndStdoutCapture();
    return CheckPrograms(*set, build, findings);
}
