// Standard output held back while zuna's own code runs in the checker: its
// fixed build lines are not the checker's results, and a JSON reader must see
// one object alone.
#pragma once

#include <string>

void BeginStdoutCapture();
// What was printed since BeginStdoutCapture; standard output is the terminal's again
std::string EndStdoutCapture();
