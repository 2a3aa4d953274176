#pragma once
// Ending the process from deep inside the 1995 logic, and the shell's wait.

// A hook that replaces the process exit; it must not return (a test's hook throws).
using ExitHook = void (*)(int code);
void SetExitHook(ExitHook hook);
// Ends the process with `code` (through the hook when one is set).
[[noreturn]] void ExitProcess(int code);

// Blocks the calling thread for `ms` milliseconds (through the hook when one is set).
using SleepHook = void (*)(unsigned ms);
void SetSleepHook(SleepHook hook);
void SleepMs(unsigned ms);
