// A finding as zuna-live prints it: a line in the compilers' form, the parser's
// words as the guide says them.
#pragma once

#include "sets/findings.h"

// A finding line, printed at once
void PrintFinding(const Finding& finding);
