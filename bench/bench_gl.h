// The real window and GL context for a benchmark, and a clock.
#pragma once

#include "gl_window.h"

GlWindow StartBenchGl();
double NowMs();
double Median(double* values, int count);
