#pragma once
// RIFF WAVE images as the sound bank holds them, with knobs for the chunk layout and the
// damage a bank may carry; and the header of a Creative VOC file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct WaveImage {
  uint16_t channels = 1;
  uint32_t rate = 11025;
  uint16_t bits = 8;
  std::vector<uint8_t> data;  // the "data" chunk's content
  // Chunks written between "fmt " and "data" (id, content; odd sizes get their pad byte).
  std::vector<std::pair<std::string, std::vector<uint8_t>>> extraChunks;
  // --- Damage ---
  bool dataFirst = false;                 // "data" before "fmt "
  bool noFormat = false;                  // no "fmt " chunk at all
  std::optional<uint32_t> formatSize;     // the "fmt " chunk's size field (content cut to it)
  std::optional<uint32_t> dataSizeField;  // the "data" size as written (content unchanged)

  std::vector<uint8_t> Bytes() const;
};

// A Creative VOC image: the 26-byte header whose u16 at byte 20 is the header size, then
// `body`.
std::vector<uint8_t> VocImage(const std::vector<uint8_t>& body, uint16_t headerSize = 26);
