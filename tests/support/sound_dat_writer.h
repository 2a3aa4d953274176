#pragma once
// SOUND.DAT: sound-effect banks in six quality columns (0 = 16-bit 44,100 Hz ... 5 = 8-bit
// 11,025 Hz). Each bank of a column is a data block of WAVE images and a table of 32-byte
// entries behind a 32-byte header (its first 8 bytes the tag); the table size written
// includes that header. Blocks are raw or RNC-packed; damage hooks bend the directory.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct SoundDatSample {
  std::string name;            // up to 18 bytes
  std::vector<uint8_t> image;  // usually a WaveImage
};

struct SoundDatBank {
  std::string tag = "SNDBANK";
  std::vector<SoundDatSample> samples;
  bool packData = false;  // RNC method 1
  bool packTable = false;
  // --- Damage ---
  std::optional<uint32_t> tableSizeField;  // written instead of 32 + 32 n
  std::optional<uint32_t> dataSizeField;
  std::optional<uint32_t> dataOffsetField;
  std::optional<uint32_t> tableOffsetField;
  std::optional<uint32_t> sampleOffsetField;      // every entry's image offset
  std::optional<uint32_t> packedUnpackedSizeLie;  // the data block's RNC unpacked size field
  std::vector<uint8_t> extraTableBytes;           // appended to the table (a longer table)
};

class SoundDatWriter {
 public:
  // Adds a bank to `column`; its number there is the count before it.
  SoundDatWriter& Bank(int column, SoundDatBank bank);
  // Overrides a column's bank count in the directory head.
  SoundDatWriter& Count(int column, int16_t count);
  // Marks bank `bank` of `column` absent (data offset 0xFFFFFFFF) while the count keeps it.
  SoundDatWriter& Absent(int column, int bank);

  std::vector<uint8_t> Bytes() const;
  std::string Write(const std::filesystem::path& path) const;

 private:
  std::array<std::vector<SoundDatBank>, 6> columns_;
  std::array<std::optional<int16_t>, 6> counts_{};
  std::vector<std::pair<int, int>> absent_;
};
