// The process's processor time, every thread's: on a software driver, whose own
// threads do a pass's work, what the pass cost, which the machine's other load
// moves far less than the time it took on the clock.
#pragma once

// User and kernel time together, in ms since the process started; negative where
// the system does not say
double ProcessCpuMs();
