#pragma once
// The 1995 code's console text. It goes to the log (with --text_output_to_console) and to
// the window's debug text, which the platform layer draws: the game's start-up installs
// that output here, so the floors below the platform layer can print without calling up.
// The console's "Press return" wait lives here for the same reason.
#include <unistd.h>

// Receives each piece of console text; null drops it.
using DebugTextOutput = void (*)(const char* text);
// Installs `output` (null: none) and returns the one it replaces.
DebugTextOutput SetDebugTextOutput(DebugTextOutput output);

// printf-style console text: formatted into 1,024 bytes (cut, never overrun), logged at
// debug with --text_output_to_console, always handed to the debug-text output.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ProgressText(const char* text);
// Where the 1995 code talked to a device the system does not emulate: a debug log line.
// Callers call it only while --show_debug_show_perifery is set.
void UnknownPeripheralWarning();

// One look at the game window for the answer to a "Press return" line: true when Return or
// Escape was pressed or the window was asked to close. The platform layer installs it while a
// window the player can use is open.
using WindowReturnPoll = bool (*)();
// Installs `poll` (null: no window) and returns the one it replaces.
WindowReturnPoll SetWindowReturnPoll(WindowReturnPoll poll);

// Waits for the player to answer a "Press return" line: Return, Escape or the close box in the
// game window, or a line (or the end of input) on `input` when that is a terminal. With
// neither, logs that nothing can answer and returns at once, as after the key.
void WaitForReturnKey(int input = STDIN_FILENO);
