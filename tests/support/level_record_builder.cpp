/*
 * Builds a level record at fixed offsets. head_ holds the bytes before kLevelOrdersOffset, and
 * orders_ holds the 11 level orders at 12 bytes each; every setter writes little-endian through
 * Put. Stored appends the first 8 bytes of each order, giving 26,028 + 88 = 26,116 bytes.
 * EditorImage appends all 12, giving 26,028 + 132 = 26,160. Setters can come in any order, and
 * where fields overlap the later call wins: Seed and Terrain both write offset 23, and Rivers and
 * Terrain both write 39.
 */
#include "tests/support/level_record_builder.h"

#include <random>

#include "tests/support/terrain_levels.h"

// head_ is 26,028 zero bytes; orders_ is zeroed by its initializer.
LevelRecordBuilder::LevelRecordBuilder() : head_(kLevelOrdersOffset, 0) {}

void LevelRecordBuilder::Put(std::size_t offset, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    // at throws std::out_of_range if a write would run past head_, so a bad offset or index fails
    // instead of landing elsewhere.
    head_.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
  }
}

LevelRecordBuilder& LevelRecordBuilder::FillPattern(uint32_t seed) {
  // The same seed gives the same bytes on every run; head_ and then the orders draw from one
  // stream.
  std::mt19937 random(seed);
  for (uint8_t& byte : head_) {
    byte = static_cast<uint8_t>(random());
  }
  for (auto& order : orders_) {
    for (uint8_t& byte : order) {
      byte = static_cast<uint8_t>(random());
    }
  }
  // Map type is set after the fill, so offset 6 is 0 rather than random.
  return MapType(0);
}

LevelRecordBuilder& LevelRecordBuilder::LevelId(uint16_t id) {
  Put(2, id, 2);
  return *this;
}

LevelRecordBuilder& LevelRecordBuilder::Flags(uint8_t flags) {
  Put(4, flags, 1);
  return *this;
}

LevelRecordBuilder& LevelRecordBuilder::CaveCeiling(uint8_t height) {
  Put(5, height, 1);
  return *this;
}

LevelRecordBuilder& LevelRecordBuilder::MapType(uint8_t type) {
  Put(kMapTypeOffset, type, 1);
  return *this;
}

LevelRecordBuilder& LevelRecordBuilder::Players(uint16_t count) {
  Put(9, count, 2);
  return *this;
}

LevelRecordBuilder& LevelRecordBuilder::Seed(uint16_t seed) {
  Put(23, seed, 2);
  return *this;
}

LevelRecordBuilder& LevelRecordBuilder::Rivers(int32_t rivers) {
  // The signed value is stored as its 32-bit two's complement, so -1 becomes four 0xFF bytes.
  Put(39, static_cast<uint32_t>(rivers), 4);
  return *this;
}

LevelRecordBuilder& LevelRecordBuilder::Terrain(const TerrainParams& params) {
  // The parameters sit 4 bytes apart from 23 to 67; a field narrower than 4 bytes leaves the bytes
  // after it untouched.
  Put(23, params.seed, 2);
  Put(27, params.offset, 2);
  Put(31, params.raise, 2);
  Put(35, params.gnarl, 2);
  Put(39, static_cast<uint32_t>(params.river), 4);
  Put(43, params.lriver, 1);
  Put(47, params.source, 1);
  Put(51, params.snLin, 2);
  Put(55, params.snFlt, 1);
  Put(59, params.bhLin, 1);
  Put(63, params.bhFlt, 1);
  Put(67, params.rkSte, 1);
  return *this;
}

LevelRecordBuilder& LevelRecordBuilder::Entry(std::size_t index, uint16_t type, uint16_t subtype,
                                              uint16_t x, uint16_t y) {
  // Entry 3 starts at 1,091 + 20 x 3 = 1,151; type, subtype, x and y take its first 8 bytes.
  const std::size_t at = kEntriesOffset + kEntryBytes * index;
  Put(at, type, 2);
  Put(at + 2, subtype, 2);
  Put(at + 4, x, 2);
  Put(at + 6, y, 2);
  return *this;
}

LevelRecordBuilder& LevelRecordBuilder::EntryParams(std::size_t index, uint16_t key,
                                                    uint16_t word10, uint16_t stageTag,
                                                    uint16_t par1, uint16_t par2, uint16_t par3) {
  // The six words after the first 8 bytes fill the entry to 8 + 12 = 20 bytes.
  std::size_t at = kEntriesOffset + kEntryBytes * index + 8;
  for (const uint16_t value : {key, word10, stageTag, par1, par2, par3}) {
    Put(at, value, 2);
    at += 2;
  }
  return *this;
}

LevelRecordBuilder& LevelRecordBuilder::LevelOrder(std::size_t index, uint8_t kind, uint8_t next,
                                                   uint16_t subject, uint32_t value,
                                                   uint32_t editorTail) {
  // at throws for an index of 11 or more.
  auto& order = orders_.at(index);
  // kind goes in byte 0, next in byte 1, subject in bytes 2-3 and value in bytes 4-7.
  const uint64_t low =
      uint64_t{kind} | uint64_t{next} << 8 | uint64_t{subject} << 16 | uint64_t{value} << 32;
  for (int i = 0; i < 8; ++i) {
    order[i] = static_cast<uint8_t>(low >> (8 * i));
  }
  for (int i = 0; i < 4; ++i) {
    // The tail fills bytes 8-11, which only EditorImage writes out.
    order[8 + i] = static_cast<uint8_t>(editorTail >> (8 * i));
  }
  return *this;
}

std::vector<uint8_t> LevelRecordBuilder::Stored() const {
  std::vector<uint8_t> bytes = head_;
  for (const auto& order : orders_) {
    // Only the first 8 bytes of each order go into the stored layout.
    bytes.insert(bytes.end(), order.begin(), order.begin() + 8);
  }
  return bytes;
}

std::vector<uint8_t> LevelRecordBuilder::EditorImage() const {
  std::vector<uint8_t> bytes = head_;
  for (const auto& order : orders_) {
    bytes.insert(bytes.end(), order.begin(), order.end());
  }
  return bytes;
}

LevelRecordBuilder& LevelRecordBuilder::Objective(std::size_t index, uint8_t kind,
                                                  uint16_t parameter, uint16_t x, uint16_t y) {
  // Objective 2 starts at 25,972 + 14 = 25,986, with kind at +0 and words at +1, +3 and +5;
  // objective 7 ends exactly at kLevelOrdersOffset.
  const std::size_t base = kObjectivesOffset + kObjectiveBytes * index;
  Put(base, kind, 1);
  Put(base + 1, parameter, 2);
  Put(base + 3, x, 2);
  Put(base + 5, y, 2);
  return *this;
}

LevelRecordBuilder& LevelRecordBuilder::WizardSpell(std::size_t slot, std::size_t kind,
                                                    uint8_t starting, uint8_t level,
                                                    uint8_t blocked) {
  // Slot 1 with kind 2 writes starting at 25,092 + 110 + 17 = 25,219, level at 25,245 and blocked
  // at 25,271.
  const std::size_t base = kWizardSettingsOffset + kWizardSettingsBytes * slot;
  Put(base + 15 + kind, starting, 1);
  Put(base + 41 + kind, level, 1);
  Put(base + 67 + kind, blocked, 1);
  return *this;
}

LevelRecordBuilder& LevelRecordBuilder::WizardSkills(std::size_t slot, uint16_t aggression,
                                                     uint16_t reflexes, uint16_t perception,
                                                     uint16_t life) {
  const std::size_t base = kWizardSettingsOffset + kWizardSettingsBytes * slot;
  Put(base + 3, aggression, 2);
  Put(base + 7, reflexes, 2);
  Put(base + 11, perception, 2);
  // life is at offset 93, well after the other three words at 3, 7 and 11.
  Put(base + 93, life, 2);
  return *this;
}

LevelRecordBuilder& LevelRecordBuilder::StartingCastle(std::size_t slot, uint8_t levels) {
  // Each slot is one byte from offset 11, just after the two bytes of the player count at 9-10.
  Put(kStartingCastlesOffset + slot, levels, 1);
  return *this;
}
