#pragma once
// The spell table: 26 records of 80 bytes (SpellDefinitionTable), one per spell kind: the
// level count, the kind bits and three 26-byte level records. The built-in copy stays in use
// unless DATA/SPELLS.DAT replaces it whole at start-up.
#include <cstdint>
#include <string>

inline constexpr int kSpellKinds = 26;
inline constexpr int kSpellRecordBytes = 80;
inline constexpr int kSpellTableBytes = kSpellKinds * kSpellRecordBytes;  // 2,080

// Bytes of a spell record.
inline constexpr int kSpellLevelCountByte = 0;
inline constexpr int kSpellKindBitsByte = 1;
inline constexpr int kSpellFirstLevelByte = 2;

// Bits of the kind byte.
inline constexpr uint8_t kSpellKindSustained = 0x04;
inline constexpr uint8_t kSpellKindPlain = 0x08;
inline constexpr uint8_t kSpellKindCheapLevel1 = 0x10;
inline constexpr uint8_t kSpellKindCheapLevel2 = 0x20;

// One level record as read from the table (26 bytes, little-endian).
struct SpellLevelValues {
  int16_t strength = 0;
  int16_t strengthHigh = 0;  // 0 in every record: the high half of the 32-bit strength
  int32_t cost = 0;
  int32_t upkeep = 0;  // castle mana a cast needs
  int32_t singlePlayerThreshold = 0;
  int32_t multiplayerThreshold = 0;
  int16_t nameText = 0;
  int16_t duration = 0;
  uint8_t parameter = 0;
  uint8_t flags = 0;

  // The strength with the field after it, as the casts that divide it read it.
  uint32_t Strength32() const {
    return static_cast<uint16_t>(strength) | uint32_t{static_cast<uint16_t>(strengthHigh)} << 16;
  }
};

// A level record's 26 bytes at `at`, read and written.
SpellLevelValues ReadSpellLevel(const uint8_t* at);
void WriteSpellLevel(uint8_t* at, const SpellLevelValues& values);

// The levels of spell kind `kind` (0-25): its level-count byte limited to 1..3.
// mend: the byte (0 or 4 and more in a damaged file) took level reads past the record.
int SpellLevelCount(int kind);
// `level` limited to 0..SpellLevelCount(kind) - 1 (levels from saves and hit blocks).
int ClampSpellLevel(int kind, int level);
// Level `level` of spell kind `kind` (0-25), the level clamped as above.
SpellLevelValues SpellLevel(int kind, int level);
// Writes the values back as level `level` of the kind (both within range).
void SetSpellLevel(int kind, int level, const SpellLevelValues& values);

// Puts the built-in table back (start-up and tests).
void RestoreBuiltInSpellTable();
// The built-in table's bytes.
const uint8_t* BuiltInSpellTable();

// Loads the spell file at `path` (plain or RNC-packed) over the table: true when it gave
// exactly kSpellTableBytes; otherwise the table stays as it was and an error is logged.
bool LoadSpellTable(const std::string& path);
