#pragma once
// Level records as LEVELS.DAT stores them (26,116 bytes) and as the editor saves them
// (26,160 bytes: the same bytes, with the 11 level orders 12 bytes apart instead of 8).
// Offsets come from the record's documented layout, not from the engine's structs, so a
// test compares two readings of the layout.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct TerrainParams;

class LevelRecordBuilder {
 public:
  static constexpr std::size_t kStoredBytes = 26116;
  static constexpr std::size_t kEditorImageBytes = 26160;
  static constexpr std::size_t kLevelOrdersOffset = 26028;
  static constexpr std::size_t kLevelOrderCount = 11;
  static constexpr std::size_t kEntriesOffset = 1091;
  static constexpr std::size_t kEntryBytes = 20;
  static constexpr std::size_t kMapTypeOffset = 6;

  LevelRecordBuilder();  // every byte 0

  // Every byte, level-order tails included, from `seed`, so a misplaced byte shows; the
  // map type is then set to 0.
  LevelRecordBuilder& FillPattern(uint32_t seed);
  LevelRecordBuilder& LevelId(uint16_t id);         // offset 2
  LevelRecordBuilder& Flags(uint8_t flags);         // 4 (bit 1: second night texture set)
  LevelRecordBuilder& CaveCeiling(uint8_t height);  // 5
  LevelRecordBuilder& MapType(uint8_t type);        // 6
  LevelRecordBuilder& Players(uint16_t count);      // 9
  LevelRecordBuilder& Seed(uint16_t seed);          // 23
  LevelRecordBuilder& Rivers(int32_t rivers);       // 39
  // The twelve terrain parameters, each at the width the generator reads (23 to 67).
  LevelRecordBuilder& Terrain(const TerrainParams& params);
  // A LevelThingEntry (1,091 + 20 x index): class, model, x, y.
  LevelRecordBuilder& Entry(std::size_t index, uint16_t type, uint16_t subtype, uint16_t x,
                            uint16_t y);
  // The rest of entry `index`: its key (DisId), word_10, stageTag_12, par1_14 .. par3_18.
  LevelRecordBuilder& EntryParams(std::size_t index, uint16_t key, uint16_t word10,
                                  uint16_t stageTag, uint16_t par1 = 0, uint16_t par2 = 0,
                                  uint16_t par3 = 0);
  // The spell settings of WizardMapSettings entry `slot` (25,092 + 110 x slot) for spell kind
  // `kind`: starting (offset 15 + kind), level (41 + kind) and blocked (67 + kind).
  static constexpr std::size_t kWizardSettingsOffset = 25092;
  static constexpr std::size_t kWizardSettingsBytes = 110;
  LevelRecordBuilder& WizardSpell(std::size_t slot, std::size_t kind, uint8_t starting,
                                  uint8_t level, uint8_t blocked);
  // The computer wizard's skills of entry `slot`: aggression (offset 3), reflexes (7),
  // perception (11) and life (93, 256 = the full 10,000).
  LevelRecordBuilder& WizardSkills(std::size_t slot, uint16_t aggression, uint16_t reflexes,
                                   uint16_t perception, uint16_t life);
  // The levels of the castle player `slot` starts with (11 + slot, 0 = none).
  static constexpr std::size_t kStartingCastlesOffset = 11;
  LevelRecordBuilder& StartingCastle(std::size_t slot, uint8_t levels);
  // Objective definition `index` (0-7, 25,972 + 7 x index): its kind (255 none), its
  // parameter (a level-entry index, a count or a percentage, by kind) and two further words.
  static constexpr std::size_t kObjectivesOffset = 25972;
  static constexpr std::size_t kObjectiveBytes = 7;
  LevelRecordBuilder& Objective(std::size_t index, uint8_t kind, uint16_t parameter, uint16_t x,
                                uint16_t y);
  // Level order `index`: its stored 8 bytes, and the 4 bytes only the editor image holds.
  LevelRecordBuilder& LevelOrder(std::size_t index, uint8_t kind, uint8_t next, uint16_t subject,
                                 uint32_t value, uint32_t editorTail = 0);

  std::vector<uint8_t> Stored() const;
  std::vector<uint8_t> EditorImage() const;

 private:
  void Put(std::size_t offset, uint64_t value, int bytes);

  std::vector<uint8_t> head_;  // bytes 0 .. 26,027, the same in both layouts
  std::array<std::array<uint8_t, 12>, kLevelOrderCount> orders_{};
};
