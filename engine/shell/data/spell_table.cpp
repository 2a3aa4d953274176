// The spell table: the built-in copy, its level records and the load of the spell file.
#include "engine/shell/data/spell_table.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/shell/core/logging.h"
#include "engine/shell/data/resource_table.h"

uint8_t SpellDefinitionTable[26][80] = {};
uint8_t* SpellDefinitionData = &SpellDefinitionTable[0][0];

namespace {

static_assert(sizeof SpellDefinitionTable == kSpellTableBytes);

// One level as the built-in table lists it.
struct BuiltInLevel {
  int16_t strength;
  int32_t cost;
  int32_t upkeep;
  int32_t singlePlayerThreshold;
  int32_t multiplayerThreshold;
  int16_t duration;
  uint8_t parameter;
};

// Kinds whose three levels are given whole; the others follow the rule of BuiltInLevelOf.
struct BuiltInKind {
  int kind;
  BuiltInLevel levels[3];
};
constexpr BuiltInKind kGivenKinds[] = {
    {0,
     {{250, 100, 0, 0, 0, 5, 0},
      {160, 250, 0, 400, 150, 11, 1},
      {80, 1500, 2500, 5000, 750, 15, 2}}},
    {2, {{0, 1000, 0, 0, 0, 101, 0}, {0, 1250, 0, 25, 4, 101, 1}, {1, 2000, 0, 125, 6, 101, 2}}},
    {14,
     {{5170, 2500, 10000, 0, 0, 195, 0},
      {7720, 3500, 15000, 100, 50, 395, 1},
      {7720, 5000, 20000, 200, 100, 603, 2}}},
};

// Per kind: the strength of level 0 (each level adds half of it), the cast duration of level
// 0 (each level adds the step) and the parameter of level 0 (each level adds 1, up to the
// kind's last parameter).
struct KindRule {
  int16_t strength;
  int16_t duration;
  int16_t durationStep;
  uint8_t firstParameter;
  uint8_t lastParameter;
};
constexpr KindRule kKindRules[kSpellKinds] = {
    {0, 0, 0, 0, 0},     {40, 12, 0, 0, 2},  {0, 0, 0, 0, 0},    {1, 200, 100, 0, 0},
    {0, 300, 200, 1, 3}, {10, 30, 0, 0, 0},  {0, 200, 0, 0, 1},  {150, 10, 0, 0, 2},
    {0, 200, 100, 0, 1}, {300, 8, 0, 0, 2},  {0, 20, 0, 0, 2},   {0, 400, 200, 1, 3},
    {0, 200, 200, 0, 2}, {200, 20, 0, 0, 2}, {0, 0, 0, 0, 0},    {200, 10, 0, 0, 2},
    {150, 10, 0, 0, 2},  {250, 10, 0, 0, 2}, {200, 10, 0, 0, 2}, {100, 10, 0, 0, 2},
    {300, 10, 0, 0, 2},  {400, 10, 0, 0, 2}, {200, 20, 0, 1, 3}, {2, 40, 0, 0, 2},
    {150, 10, 0, 0, 2},  {500, 10, 0, 0, 2},
};

BuiltInLevel BuiltInLevelOf(int kind, int level) {
  for (const BuiltInKind& given : kGivenKinds) {
    if (given.kind == kind) {
      return given.levels[level];
    }
  }
  const KindRule& rule = kKindRules[kind];
  const int32_t cost = (100 + 10 * kind) << level;
  return BuiltInLevel{
      static_cast<int16_t>(rule.strength + rule.strength / 2 * level),
      cost,
      0,
      level == 0 ? 0 : (level == 1 ? 100 + 20 * kind : 600 + 100 * kind),
      level == 0 ? 0 : (level == 1 ? 40 + 5 * kind : 200 + 20 * kind),
      static_cast<int16_t>(rule.duration + rule.durationStep * level),
      static_cast<uint8_t>(std::min(rule.firstParameter + level, int{rule.lastParameter})),
  };
}

void Put16(uint8_t* at, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  at[0] = static_cast<uint8_t>(bits);
  at[1] = static_cast<uint8_t>(bits >> 8);
}
void Put32(uint8_t* at, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) {
    at[i] = static_cast<uint8_t>(bits >> (8 * i));
  }
}
int16_t Get16(const uint8_t* at) { return static_cast<int16_t>(at[0] | at[1] << 8); }
int32_t Get32(const uint8_t* at) {
  return static_cast<int32_t>(uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 |
                              uint32_t{at[3]} << 24);
}

}  // namespace

void WriteSpellLevel(uint8_t* at, const SpellLevelValues& v) {
  Put16(at + 0, v.strength);
  Put16(at + 2, v.strengthHigh);
  Put32(at + 4, v.cost);
  Put32(at + 8, v.upkeep);
  Put32(at + 12, v.singlePlayerThreshold);
  Put32(at + 16, v.multiplayerThreshold);
  Put16(at + 20, v.nameText);
  Put16(at + 22, v.duration);
  at[24] = v.parameter;
  at[25] = v.flags;
}

SpellLevelValues ReadSpellLevel(const uint8_t* at) {
  SpellLevelValues v;
  v.strength = Get16(at + 0);
  v.strengthHigh = Get16(at + 2);
  v.cost = Get32(at + 4);
  v.upkeep = Get32(at + 8);
  v.singlePlayerThreshold = Get32(at + 12);
  v.multiplayerThreshold = Get32(at + 16);
  v.nameText = Get16(at + 20);
  v.duration = Get16(at + 22);
  v.parameter = at[24];
  v.flags = at[25];
  return v;
}

namespace {

void WriteLevel(uint8_t* record, int level, const SpellLevelValues& v) {
  WriteSpellLevel(record + kSpellFirstLevelByte + kSpellLevelEntryBytes * level, v);
}

struct BuiltInTable {
  uint8_t bytes[26][80] = {};
  BuiltInTable() {
    for (int kind = 0; kind < kSpellKinds; ++kind) {
      bytes[kind][kSpellLevelCountByte] = 3;
      for (int level = 0; level < 3; ++level) {
        const BuiltInLevel given = BuiltInLevelOf(kind, level);
        SpellLevelValues values;
        values.strength = given.strength;
        values.cost = given.cost;
        values.upkeep = given.upkeep;
        values.singlePlayerThreshold = given.singlePlayerThreshold;
        values.multiplayerThreshold = given.multiplayerThreshold;
        values.nameText = static_cast<int16_t>(186 + 3 * kind + level);
        values.duration = given.duration;
        values.parameter = given.parameter;
        WriteLevel(bytes[kind], level, values);
      }
    }
  }
};

const BuiltInTable& BuiltIn() {
  static const BuiltInTable table;
  return table;
}

// The table holds the built-in copy before anything reads it.
[[maybe_unused]] const bool kTableFilled = (RestoreBuiltInSpellTable(), true);

}  // namespace

int SpellLevelCount(int kind) {
  return std::clamp<int>(SpellDefinitionTable[kind][kSpellLevelCountByte], 1, 3);
}

int ClampSpellLevel(int kind, int level) { return std::clamp(level, 0, SpellLevelCount(kind) - 1); }

SpellLevelValues SpellLevel(int kind, int level) {
  return ReadSpellLevel(SpellLevelEntry(kind, ClampSpellLevel(kind, level)));
}

void SetSpellLevel(int kind, int level, const SpellLevelValues& values) {
  WriteLevel(SpellDefinitionTable[kind], level, values);
}

void RestoreBuiltInSpellTable() {
  std::memcpy(SpellDefinitionTable, BuiltIn().bytes, sizeof SpellDefinitionTable);
}

const uint8_t* BuiltInSpellTable() { return &BuiltIn().bytes[0][0]; }

bool LoadSpellTable(const std::string& path) {
  // Room for a file somewhat larger than the table, so that one too long is seen as such.
  std::vector<uint8_t> buffer(4 * kSpellTableBytes);
  const int32_t size = LoadPackedFile(path.c_str(), buffer.data(), buffer.size());
  // mend: the file landed in the table unchecked: a short file left a mix of old and new
  // records, a bad unpack left packed bytes. Only a whole table replaces it.
  if (size != kSpellTableBytes) {
    Log().error("The spell table {} gave {} bytes, not {}: the table stays", path, size,
                kSpellTableBytes);
    return false;
  }
  std::memcpy(SpellDefinitionTable, buffer.data(), kSpellTableBytes);
  return true;
}
