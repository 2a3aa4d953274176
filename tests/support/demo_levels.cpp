#include "tests/support/demo_levels.h"

#include "tests/support/level_record_builder.h"

const std::vector<DemoLevel>& DemoLevels() {
  // Parameters: seed, offset, raise, gnarl, river, lriver, source, snLin, snFlt, bhLin, bhFlt,
  // rkSte.
  static const std::vector<DemoLevel> levels = {
      {"meadows", {0x2461, 0x8080, 700, 20, 6, 50, 150, 8, 70, 10, 30, 12}, 0},
      {"highlands", {0x1234, 0x8080, 1000, 30, 20, 40, 120, 6, 60, 8, 24, 10}, 0},
      {"frost night", {0xBEEF, 0x10F0, 1500, 200, 12, 30, 100, 4, 80, 12, 16, 6}, 1, 0x02},
      {"caverns", {0x0C0C, 0x4020, 2500, 50, 10, 30, 140, 5, 50, 10, 20, 8}, 2, 0, 150},
      {"river delta", {0x7A31, 0x6090, 1100, 40, 25, 30, 110, 7, 65, 9, 26, 10}, 0},
  };
  return levels;
}

std::vector<uint8_t> DemoLevelRecord(const DemoLevel& level, uint16_t number) {
  LevelRecordBuilder builder;
  if (number == 0) {
    // The first level's objectives: reach a place, then a group of creatures of kind 1.
    builder.Objective(0, 5, 0, 0x9000, 0x7000).Objective(1, 7, 1, 0, 0);
  }
  if (number == 1) {
    // The run command's level: the local wizard and a computer wizard that starts with a
    // castle of two levels, both with the castle spell and a missile spell, and orbs.
    builder.Entry(0, 3, 4, 0x6000, 0x8000).Entry(1, 3, 5, 0xA000, 0x8000);
    for (std::size_t orb = 0; orb < 8; ++orb) {
      builder.Entry(2 + orb, 10, 39, static_cast<uint16_t>(0x7000 + 0x600 * orb), 0x9000);
    }
    for (std::size_t slot = 0; slot < 2; ++slot) {
      builder.WizardSpell(slot, 2, 1, 0, 0).WizardSpell(slot, 0, 1, 0, 0);
    }
    builder.WizardSkills(1, 120, 160, 200, 256).StartingCastle(1, 2);
  }
  return builder.LevelId(number)
      .Flags(level.flags)
      .CaveCeiling(level.caveCeiling)
      .MapType(level.mapType)
      .Players(2)
      .Terrain(level.terrain)
      .Stored();
}

LevelsArchiveWriter DemoLevelsArchive() {
  LevelsArchiveWriter archive;
  uint16_t number = 0;
  for (const DemoLevel& level : DemoLevels()) {
    archive.AddRecord(DemoLevelRecord(level, number++), 1);
  }
  return archive;
}
