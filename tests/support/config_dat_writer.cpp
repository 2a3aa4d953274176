/*
 * Builds CONFIG.DAT bytes for tests. Chained setters overwrite fields whose defaults are the
 * start-up options. Bytes lays them out in a fixed order, Sized cuts or pads that result, and
 * Write saves it under a TempDir.
 */
#include "tests/support/config_dat_writer.h"

#include "tests/support/temp_dir.h"

namespace {

// Writes little-endian, low byte first: 0x1234 at width 2 gives 0x34 0x12, and the magic -9 gives
// F7 FF FF FF.
void Put(std::vector<uint8_t>& bytes, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) {
    bytes.push_back(uint8_t(value >> (8 * i)));
  }
}

}  // namespace

ConfigDatWriter::ConfigDatWriter() = default;

ConfigDatWriter& ConfigDatWriter::Magic(int32_t magic) {
  magic_ = magic;
  return *this;
}
ConfigDatWriter& ConfigDatWriter::Language(uint16_t word) {
  language_ = word;
  return *this;
}
ConfigDatWriter& ConfigDatWriter::Volumes(uint16_t sound, uint16_t music) {
  sound_ = sound;
  music_ = music;
  return *this;
}
ConfigDatWriter& ConfigDatWriter::Help(uint8_t help) {
  help_ = help;
  return *this;
}
ConfigDatWriter& ConfigDatWriter::Brightness(uint8_t day, uint8_t night, uint8_t cave) {
  day_ = day;
  night_ = night;
  cave_ = cave;
  return *this;
}
ConfigDatWriter& ConfigDatWriter::Spares(uint16_t word, uint32_t dword, uint8_t first,
                                         uint8_t second) {
  spareWord_ = word;
  spareDword_ = dword;
  spareBytes_[0] = first;
  spareBytes_[1] = second;
  return *this;
}
ConfigDatWriter& ConfigDatWriter::Keys(const std::array<uint8_t, 10>& keys) {
  keys_ = keys;
  return *this;
}

// Offsets are magic 0, language 4, sound 6, music 8, help 10, day, night and cave 11 to 13, spare
// word 14, spare dword 16, spare bytes 20 and 21, and keys 22 to 31, for 32 bytes in all.
std::vector<uint8_t> ConfigDatWriter::Bytes() const {
  std::vector<uint8_t> bytes;
  Put(bytes, uint32_t(magic_), 4);
  Put(bytes, language_, 2);
  Put(bytes, sound_, 2);
  Put(bytes, music_, 2);
  for (uint8_t byte : {help_, day_, night_, cave_}) {
    bytes.push_back(byte);
  }
  Put(bytes, spareWord_, 2);
  Put(bytes, spareDword_, 4);
  bytes.push_back(spareBytes_[0]);
  bytes.push_back(spareBytes_[1]);
  bytes.insert(bytes.end(), keys_.begin(), keys_.end());
  return bytes;
}

// resize truncates or zero-fills, so Sized(20) stops just after the spare dword.
std::vector<uint8_t> ConfigDatWriter::Sized(std::size_t size) const {
  std::vector<uint8_t> bytes = Bytes();
  bytes.resize(size, 0);
  return bytes;
}

std::string ConfigDatWriter::Write(const TempDir& dir, const std::string& folder,
                                   const std::string& name) const {
  return dir.Write(folder + "/" + name, Bytes());
}
