/*
 * Constant tables indexed by the header's FILE_ and PROGRAM_ numbers, so entries must keep that
 * order; CAPTURE_LIST repeats CAPTURE_NAMES as prose and must change with it.
 */
#include "shaders/shader_set.h"

const char* const SET_FILE_NAMES[SET_FILE_COUNT] = {"tfvs.fx", "rendervs.fx", "rendergs.fx", "renderfs.fx"};

const SetProgram SET_PROGRAMS[SET_PROGRAM_COUNT] = {
    {"ctrl_prog", FILE_UPDATE_VERTEX, NO_FILE, NO_FILE, "ctrl_prog (tfvs.fx)"},
    {"render_prog", FILE_RENDER_VERTEX, FILE_RENDER_GEOMETRY, FILE_RENDER_FRAGMENT,
     "render_prog (rendervs.fx, rendergs.fx, renderfs.fx)"},
};

const char* const CAPTURE_NAMES[CAPTURE_COUNT] = {"nextpos", "nextacc", "nextstate"};
const char CAPTURE_LIST[] = "nextpos, nextacc and nextstate";
