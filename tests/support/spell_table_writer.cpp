/*
 * Keeps a byte copy of the built-in spell table that tests read and edit one level at a time
 * through ReadSpellLevel and WriteSpellLevel, then save plain or RNC-packed. ScopedSpellTable
 * copies the engine's live SpellDefinitionTable when constructed and copies it back in its
 * destructor, so changes made through Use or SetLevel last only for the scope.
 */
#include "tests/support/spell_table_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "engine/shell/data/resource_table.h"
#include "tests/support/rnc_pack.h"

namespace {
// Each kind is 80 bytes: byte 0 holds the level count, and levels start at byte 2, 26 bytes each;
// kind 2 level 1 starts at 160 + 2 + 26 = 188. Indices are not checked.
std::size_t LevelOffset(int kind, int level) { return 80u * kind + 2 + 26u * level; }
}  // namespace

SpellTableWriter::SpellTableWriter()
    : bytes_(BuiltInSpellTable(), BuiltInSpellTable() + kSpellTableBytes) {}

SpellLevelValues SpellTableWriter::Level(int kind, int level) const {
  return ReadSpellLevel(&bytes_[LevelOffset(kind, level)]);
}

SpellTableWriter& SpellTableWriter::SetLevel(int kind, int level, const SpellLevelValues& v) {
  WriteSpellLevel(&bytes_[LevelOffset(kind, level)], v);
  return *this;
}

SpellTableWriter& SpellTableWriter::SetLevelCount(int kind, uint8_t count) {
  // Changes only the count byte, so a count can disagree with the levels stored.
  bytes_[80u * kind] = count;
  return *this;
}

std::vector<uint8_t> SpellTableWriter::FileBytes(bool packed) const {
  return packed ? RncPack(1, bytes_) : bytes_;
}

void SpellTableWriter::Write(const std::string& path, bool packed) const {
  const std::vector<uint8_t> file = FileBytes(packed);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

ScopedSpellTable::ScopedSpellTable()
    : saved_(&SpellDefinitionTable[0][0],
             &SpellDefinitionTable[0][0] + sizeof SpellDefinitionTable) {}

ScopedSpellTable::~ScopedSpellTable() {
  std::copy(saved_.begin(), saved_.end(), &SpellDefinitionTable[0][0]);
}

// Reads the level as it stands and changes only strength and parameter; a damage above 32767
// becomes negative in int16_t.
void ScopedSpellTable::SetLevel(int kind, int level, uint16_t damage, int8_t life) {
  SpellLevelValues values = SpellLevel(kind, level);
  values.strength = static_cast<int16_t>(damage);
  values.parameter = static_cast<uint8_t>(life);
  SetSpellLevel(kind, level, values);
}

void ScopedSpellTable::Use(const SpellTableWriter& writer) {
  // Takes kSpellTableBytes from the writer, which is the exact length its constructor copies; the
  // destructor still restores the saved table.
  std::memcpy(&SpellDefinitionTable[0][0], writer.Bytes().data(), kSpellTableBytes);
}
