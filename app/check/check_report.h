// zuna-check's report: the findings and the summary, as lines or as one JSON object.
#pragma once

#include <string>

#include "app/check/check_summary.h"
#include "sets/findings.h"

void PrintText(const CheckSummary& summary, const Findings& findings);
void PrintJson(const CheckSummary& summary, const Findings& findings);
// The JSON object PrintJson prints, without its line break
std::string CheckJson(const CheckSummary& summary, const Findings& findings);
