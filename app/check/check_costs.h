// What a frame of the set costs against a minimal set's on the same driver.
#pragma once

#include "app/check/check_summary.h"
#include "app/findings.h"
#include "app/set_reading.h"
#include "gl/gl_entry_points.h"

// The minimal set's two programs (an identity update; one point a particle in one
// colour, through a geometry stage of one point where the set has one), built
// from the checker's own text; 0 for one that did not build.
void BuildMinimalSet(bool with_geometry, GLuint* update, GLuint* draw);
// A warning for each pass far dearer than the minimal set's, with the figures
void ReportCosts(const CheckSummary& summary, const ShaderSetTexts& set, Findings* findings);
