#pragma once
// The music tracks are XMI (IFF chunks; delays as runs of bytes at 120 ticks a second;
// note-ons that carry their duration). SDL2_mixer plays standard MIDI files, so each track
// is converted into a format-0 standard MIDI file in memory.
#include <cstddef>
#include <cstdint>
#include <vector>

// The MIDI file of the XMI image `image` (`length` bytes); empty when the image holds no
// event chunk, an event is cut short, there are no events, or a delta time does not fit a
// MIDI variable-length number. Nothing outside the image is read.
std::vector<uint8_t> XmiToMidi(const uint8_t* image, size_t length);

// The bytes the calling thread's conversions keep between tracks (their event lists): at
// most 1 MiB once a conversion has returned.
size_t XmiToMidiScratchBytes();
