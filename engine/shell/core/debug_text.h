#pragma once
// The 1995 code's console text. It goes to the log (with --text_output_to_console) and to
// the window's debug text, which the platform layer draws: the game's start-up installs
// that output here, so the floors below the platform layer can print without calling up.

// Receives each piece of console text; null drops it.
using DebugTextOutput = void (*)(const char* text);
// Installs `output` (null: none) and returns the one it replaces.
DebugTextOutput SetDebugTextOutput(DebugTextOutput output);

// printf-style console text: formatted into 1,024 bytes (cut, never overrun), logged at
// debug with --text_output_to_console, always handed to the debug-text output.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ProgressText(const char* text);
