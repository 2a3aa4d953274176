#pragma once
// CONFIG.DAT, the game's own options: a 32-byte little-endian record (magic -9, language
// word, sound and music volume words, help, day/night/cave brightness, a spare word, a spare
// double word, two spare bytes, ten key scan codes). Written from the format alone; any
// field may hold any value, and the file may be cut or padded.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TempDir;

class ConfigDatWriter {
 public:
  // The start-up options: language 0, volumes 127, help on, brightness 0, the default keys.
  ConfigDatWriter();

  ConfigDatWriter& Magic(int32_t magic);
  ConfigDatWriter& Language(uint16_t word);
  ConfigDatWriter& Volumes(uint16_t sound, uint16_t music);
  ConfigDatWriter& Help(uint8_t help);
  ConfigDatWriter& Brightness(uint8_t day, uint8_t night, uint8_t cave);
  ConfigDatWriter& Spares(uint16_t word, uint32_t dword, uint8_t first, uint8_t second);
  ConfigDatWriter& Keys(const std::array<uint8_t, 10>& keys);

  std::vector<uint8_t> Bytes() const;
  // The record cut or padded (with zeros) to `size` bytes.
  std::vector<uint8_t> Sized(std::size_t size) const;
  // Writes the record as `name` (default CONFIG.DAT) in `folder` of `dir`; the full path.
  std::string Write(const TempDir& dir, const std::string& folder,
                    const std::string& name = "CONFIG.DAT") const;

 private:
  int32_t magic_ = -9;
  uint16_t language_ = 0;
  uint16_t sound_ = 127, music_ = 127;
  uint8_t help_ = 1;
  uint8_t day_ = 0, night_ = 0, cave_ = 0;
  uint16_t spareWord_ = 0;
  uint32_t spareDword_ = 0;
  uint8_t spareBytes_[2] = {};
  std::array<uint8_t, 10> keys_ = {72, 80, 75, 77, 28, 29, 56, 54, 54, 56};
};
