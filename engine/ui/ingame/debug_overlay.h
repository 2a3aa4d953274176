#pragma once
// The developer's overlay (DrawDebugScreen, engine/ui/ui.h), drawn over every in-level frame
// by the local player's debug bits: 0x08 an information panel at x 320 (build, level, frame
// rate, sound, turn, thing and memory figures), 0x40 an inspector of the selected thing at
// x 10; and the images the renderer comparison writes.
#include <cstdint>
#include <string>

// The thing the inspector shows (an index of the thing table; 0 none). The debugging pick of
// the in-game keys sets it.
extern uint16_t DebugSelectedThing;

// Writes the palette as BufferOut/PaletteOut.bmp and the 8-bit buffer as BufferOut/<name>.
// A missing BufferOut is made beside the program, else under $HOME/velkor; when neither can
// be made, one error line and nothing written.
void DumpBufferBmp(int width, int height, const uint8_t* palette, const uint8_t* buffer,
                   const std::string& name);
