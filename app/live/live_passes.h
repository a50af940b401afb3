// zuna-live's two passes by name, as the lines and the watchdog give them, and
// their wall time.
#pragma once

#include <string>

// "the update (tfvs.fx)" or "the draw (rendervs.fx, rendergs.fx, renderfs.fx)"
std::string PassName(bool update);
// The passes' names as the watchdog takes them, kept for the program's life
const char* UpdateDoing();
const char* DrawDoing();

// A pass's wall time from its span on GlClockSeconds' clock, less the time the process was seen stopped
double PassWallSeconds(const double span[2]);
