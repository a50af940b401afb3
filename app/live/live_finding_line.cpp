/*
 * Prints a finding to stdout from a reworded copy, leaving the caller's own text unchanged.
 */
#include "app/live/live_finding_line.h"

#include <stdio.h>

#include "sets/parser_words.h"

void PrintFinding(const Finding& finding)
{
    Finding worded = finding;
    worded.text = WithParserWords(finding.text);
    printf("%s\n", ShownFindingLine(worded).c_str());
}
