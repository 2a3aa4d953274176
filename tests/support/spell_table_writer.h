#pragma once
// SPELLS.DAT as the game reads it: 26 records of 80 bytes (level count, kind bits, three
// 26-byte level records), starting from the built-in table; fields set by name, written plain
// or RNC-packed.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/shell/data/spell_table.h"

class SpellTableWriter {
 public:
  SpellTableWriter();  // the built-in table

  SpellLevelValues Level(int kind, int level) const;
  SpellTableWriter& SetLevel(int kind, int level, const SpellLevelValues& values);
  SpellTableWriter& SetLevelCount(int kind, uint8_t count);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // The file's bytes: the table as it stands, or packed by the kit's RNC packer (method 1).
  std::vector<uint8_t> FileBytes(bool packed) const;
  void Write(const std::string& path, bool packed) const;

 private:
  std::vector<uint8_t> bytes_;
};

// The engine's spell table, put back at the end of the scope.
class ScopedSpellTable {
 public:
  ScopedSpellTable();
  ~ScopedSpellTable();
  ScopedSpellTable(const ScopedSpellTable&) = delete;
  ScopedSpellTable& operator=(const ScopedSpellTable&) = delete;

  // Level `level` (0-2) of spell kind `kind`: its strength and its parameter (read as a
  // signed byte by the placed objects).
  void SetLevel(int kind, int level, uint16_t damage, int8_t life);
  // The whole table from the writer.
  void Use(const SpellTableWriter& writer);

 private:
  std::vector<uint8_t> saved_;
};
