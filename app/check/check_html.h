// zuna-check's report as one HTML page that needs no network: the verdict, the
// findings on their code, pictures of the frames and the series plotted.
#pragma once

#include <string>

#include "app/check/check_summary.h"
#include "sets/findings.h"
#include "sets/set_reading.h"

// Why a report cannot be written at path (what WhyOutputRefused refuses, or no
// right to write beside it), or "" with *target the file the page goes
// to; leaves nothing behind
std::string WhyReportCannotBeWritten(const std::string& path, std::string* target);
// Writes the page beside path and puts it in place once whole; set is null
// where the set was not read. Returns why it could not, or "".
std::string WriteHtmlReport(const std::string& path, const CheckSummary& summary, const Findings& findings,
                            const ShaderSetTexts* set);
