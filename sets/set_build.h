// A shader set built as zuna builds it, with what is wrong as findings.
#pragma once

#include <string>

#include "sets/findings.h"
#include "sets/set_contract.h"
#include "sets/set_reading.h"
#include "shaders/program_builder.h"

// Reads the set in the working directory (absolute_dir) once and builds its two
// programs from those texts with zuna's builder, its lines not printed, then
// checks them. The new programs are the caller's. "" when frames can be run on
// them; else why not.
std::string BuildShaderSet(const std::string& absolute_dir, ShaderSetTexts* set, SetPrograms* programs,
                           SetBuild* build, Findings* findings);
