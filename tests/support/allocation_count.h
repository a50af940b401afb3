#pragma once

#include <atomic>

// Every operator new in the test process, counted.
extern std::atomic<long> allocation_count;
