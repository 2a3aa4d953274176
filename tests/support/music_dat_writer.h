#pragma once
// Test-only MUSIC.DAT writer: music banks by column (0 general MIDI, 1 MT-32, 2 FM, 3 AWE),
// each a data block of XMI images and a table of 32-byte track entries, raw or RNC-packed,
// with the directory at the offset the last 4 bytes give.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct MusicDatTrack {
  std::string name;
  std::vector<uint8_t> xmi;
};

struct MusicDatColumn {
  std::vector<MusicDatTrack> tracks;
  bool packData = false;   // RNC method 1
  bool packTable = false;  // RNC method 1
  // Extra bytes after the track entries (a table larger than its entries).
  uint32_t tablePadding = 0;
  // A track entry's offset replaced (track index, offset), to point outside the data.
  std::optional<std::pair<size_t, uint32_t>> trackOffsetOverride;
};

class MusicDatWriter {
 public:
  // Bank `bank` of `column` (banks are numbered from 0 in every column).
  MusicDatWriter& Column(size_t bank, int column, MusicDatColumn content);
  // The bank count written for `column` (default: the number of banks).
  MusicDatWriter& Count(int column, int16_t count);
  std::vector<uint8_t> Build() const;
  void Write(const std::filesystem::path& file) const;

  // The table bytes of a column as the file holds them unpacked (for expectations).
  static std::vector<uint8_t> TableBytes(const MusicDatColumn& column,
                                         const std::vector<uint32_t>& offsets);

 private:
  std::vector<std::array<std::optional<MusicDatColumn>, 4>> banks_;
  std::array<std::optional<int16_t>, 4> counts_;
};
