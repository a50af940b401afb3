// The minimal set a set's costs are weighed against: an identity update, and one
// point a particle scattered over the screen in one colour, through a geometry
// stage of one point where the set has one. zuna-check and zuna-live run it beside
// a set's frames, on the same driver under the same load.
#pragma once

#include "shaders/program_builder.h"

// Its two programs; 0 for one that did not build
SetPrograms BuildMinimalSet(bool with_geometry);
