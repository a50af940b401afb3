// A shader set built as zuna builds it, with what is wrong as findings.
#pragma once

#include <string>

#include "app/findings.h"
#include "app/set_contract.h"
#include "app/set_reading.h"

// Reads the set in the working directory (absolute_dir) and makes ctrl_prog and
// render_prog from it with zuna's LoadPrograms, its lines held back, then checks
// them. The programs there before are the caller's to delete or keep. "" when
// frames can be run on the new programs; else why not.
std::string BuildShaderSet(const std::string& absolute_dir, ShaderSetTexts* set, SetBuild* build, Findings* findings);
