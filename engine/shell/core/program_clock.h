#pragma once
// Wall time since process start. The 1995 code (and the Windows port after it) used the C
// clock() as wall time; on Linux clock() counts CPU time, which would stall every timer,
// so every such use reads this steady clock instead.
#include <cstdint>

// Milliseconds of steady time since the process started.
uint64_t ProgramMillis();

// Nanoseconds of steady time since the process started.
uint64_t ProgramNanos();
