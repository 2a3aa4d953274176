#pragma once
// The memory-image frames of the recorded sequences hold the map planes at fixed offsets;
// a fake game or a benchmark sets the live planes from such a frame.
#include <cstdint>
#include <vector>

// Copies the five compared planes out of a 0x70000-byte memory-image frame.
void SetLivePlanes(const std::vector<uint8_t>& image);
