// The level selection map's static data: the campaign levels' places, the decorations and
// moving scenes, the map's two buttons and help lines, and the levels' names.
#include <algorithm>
#include <iterator>

#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/menus/level_select_map.h"

namespace {

// Every level icon's clickable box is this many pixels on each side; Level writes it to both w and
// h.
constexpr int16_t kIconSide = 40;

// Every level starts open and shows the initial icon, so right after a reset CurrentMapLevel
// returns 0.
constexpr LevelMapRecord Level(int16_t viewX, int16_t viewY, int16_t iconX, int16_t iconY) {
  LevelMapRecord record;
  record.viewX = viewX;
  record.viewY = viewY;
  record.w = kIconSide;
  record.h = kIconSide;
  record.iconX = iconX;
  record.iconY = iconY;
  record.iconSprite = kIconInitial;
  record.state = kLevelOpen;
  return record;
}

// The levels in campaign order, then one all-zero record. That record's viewX of 0 is what stops
// the scans in CurrentMapLevel, LastFinishedLevel and FinishedLevelCount. The twenty-first level
// has viewX 1 rather than 0, so those scans go past it.
const LevelMapRecord kInitialLevels[kMapLevels + 1] = {
    Level(116, 478, 420, 820), Level(368, 478, 666, 805), Level(576, 478, 881, 734),
    Level(260, 402, 549, 626), Level(260, 402, 450, 652), Level(304, 402, 610, 666),
    Level(304, 402, 763, 652), Level(304, 402, 732, 558), Level(304, 402, 644, 554),
    Level(304, 402, 536, 540), Level(512, 306, 822, 450), Level(638, 190, 1009, 412),
    Level(638, 92, 1058, 268), Level(478, 92, 901, 304),  Level(478, 92, 817, 202),
    Level(478, 92, 684, 262),  Level(122, 96, 530, 316),  Level(122, 96, 427, 206),
    Level(122, 96, 322, 254),  Level(306, 196, 627, 416), Level(1, 68, 180, 278),
    Level(296, 68, 609, 218),  Level(480, 0, 838, 96),    Level(308, 0, 679, 126),
    Level(308, 0, 605, 120),   LevelMapRecord{},
};

// One decoration's sound: a guard value, a sample number and a sample type. Decoration copies them
// into soundGuard, sample and sampleType.
struct Sound {
  int16_t guard;
  int16_t sample;
  uint8_t type;
};
// Used for a decoration that has no sound: its guard is -1 and its sample is 0.
constexpr Sound kSilent{-1, 0, 0};

// The frame argument is the starting frame, and it need not equal first. For example, the second
// decoration cycles from 115 to 138 but starts at 117.
constexpr MapDecoration Decoration(int16_t x, int16_t y, int16_t first, int16_t last, int16_t frame,
                                   int16_t delay, uint8_t oneShot, Sound sound) {
  MapDecoration d;
  d.x = x;
  d.y = y;
  d.first = first;
  d.last = last;
  d.frame = frame;
  d.delay = delay;
  d.oneShot = oneShot;
  d.soundGuard = sound.guard;
  d.sample = sound.sample;
  d.sampleType = sound.type;
  return d;
}

// Each of the four places from (545,54) to (614,123) appears twice: once held on frame 85 with
// delay 0, and once cycling from 86 to 92. The table ends with a zeroed decoration.
const MapDecoration kInitialDecorations[kMapDecorations + 1] = {
    Decoration(447, 628, 115, 138, 115, 4, 1, {7, 38, 2}),
    Decoration(876, 534, 115, 138, 117, 8, 1, {8, 38, 2}),
    Decoration(545, 54, 85, 85, 85, 0, 0, kSilent),
    Decoration(655, 58, 85, 85, 87, 0, 0, kSilent),
    Decoration(564, 88, 85, 85, 88, 0, 0, kSilent),
    Decoration(614, 123, 85, 85, 89, 0, 0, kSilent),
    Decoration(545, 54, 86, 92, 86, 8, 1, {9, 23, 3}),
    Decoration(655, 58, 86, 92, 88, 4, 1, kSilent),
    Decoration(564, 88, 86, 92, 89, 22, 1, kSilent),
    Decoration(614, 123, 86, 92, 90, 21, 1, kSilent),
    Decoration(831, 245, 46, 58, 49, 0, 0, {10, 5, 2}),
    Decoration(831, 245, 46, 58, 49, 0, 1, {10, 5, 2}),
    Decoration(863, 329, 46, 58, 46, 0, 0, kSilent),
    Decoration(630, 607, 46, 58, 52, 0, 0, kSilent),
    Decoration(244, 632, 46, 58, 56, 0, 0, kSilent),
    MapDecoration{},
};

// A sprite frame range with both ends included.
struct Frames {
  int16_t first;
  int16_t last;
};

// The current position starts at the start point and the frame starts at the first moving frame,
// so a freshly reset scene stands where it begins. The arrived frames go to endFirst and endLast.
constexpr MapScene Scene(uint8_t kind, int16_t startX, int16_t startY, int16_t endX, int16_t endY,
                         Frames moving, Frames arrived, int16_t delay, uint8_t level,
                         int16_t sample, uint8_t type) {
  MapScene s;
  s.kind = kind;
  s.x = startX;
  s.y = startY;
  s.startX = startX;
  s.startY = startY;
  s.endX = endX;
  s.endY = endY;
  s.moveFirst = moving.first;
  s.moveLast = moving.last;
  s.frame = moving.first;
  s.endFirst = arrived.first;
  s.endLast = arrived.last;
  s.delay = delay;
  s.level = level;
  s.sample = sample;
  s.sampleType = type;
  return s;
}

// The single kind 3 scene has the same start and end point (610,114), so it never travels.
const MapScene kInitialScenes[kMapScenes + 1] = {
    Scene(1, 384, 0, 543, 960, {140, 145}, {140, 145}, 50, 3, 37, 3),
    Scene(1, 395, 10, 550, 970, {140, 145}, {140, 145}, 50, 3, 37, 3),
    Scene(1, 400, 6, 555, 980, {140, 145}, {140, 145}, 50, 3, 37, 3),
    Scene(1, 1, 190, 1276, 308, {206, 211}, {206, 211}, 40, 3, 39, 3),
    Scene(1, 459, 0, 1278, 960, {146, 151}, {146, 151}, 20, 3, 37, 3),
    Scene(2, 595, 0, 570, 636, {277, 284}, {93, 103}, 0, 3, 3, 3),
    Scene(3, 610, 114, 610, 114, {297, 304}, {297, 304}, 0, 24, 3, 3),
    Scene(1, 357, 0, 287, 656, {107, 114}, {93, 103}, 15, 0, 3, 3),
    Scene(1, 939, 0, 879, 614, {107, 114}, {93, 103}, 15, 0, 3, 3),
    Scene(1, 431, 0, 361, 512, {107, 114}, {93, 103}, 11, 0, 3, 3),
    MapScene{},
};

// Every map button gets this stored 40 by 70 box, whatever sprites it shows.
constexpr int16_t kStoredButtonWidth = 40;
constexpr int16_t kStoredButtonHeight = 70;
// These kinds also end the first and fourth help lines, which ties each of those lines to its
// button.
constexpr uint8_t kLeaveKind = 11;
constexpr uint8_t kNewCampaignKind = 16;

// The normal sprite is stored as hoverSprite and the highlighted one as secondSprite. Every map
// button is built enabled and with mapFlag set to 1.
MenuButton MapButton(uint32_t action, int16_t x, int16_t y, uint8_t normal, uint8_t highlighted,
                     uint8_t kind, MenuButtonPanel panel) {
  MenuButton button;
  button.action = action;
  button.x = x;
  button.y = y;
  button.w = kStoredButtonWidth;
  button.h = kStoredButtonHeight;
  button.secondSprite = highlighted;
  button.hoverSprite = normal;
  button.kind = kind;
  button.enabled = 1;
  button.mapFlag = 1;
  button.panel = panel;
  return button;
}

// Its title text 467 is the same number that opens the fourth help line.
MenuButtonPanel NewCampaignPanel() {
  MenuButtonPanel panel;
  panel.x = 37;
  panel.y = 348;
  panel.size = 60;
  panel.titleText = 467;
  return panel;
}

}  // namespace

// The live tables, which ResetLevelMapTables fills from the constants above so that play can
// change them while the constants stay as the reset source.
LevelMapRecord LevelMapRecords[kMapLevels + 1];
MapDecoration MapDecorations[kMapDecorations + 1];
MapScene MapScenes[kMapScenes + 1];
MenuButton LevelMapButtonList[kMapButtons + 1];

// Four help lines followed by a zeroed one. Each line's last field is a kind, and 11 and 16 match
// the two map buttons.
const MenuHelpLine LevelMapHelpLines[kMapHelpLines + 1] = {
    {466, 303, 361, 476, 362, 0, 572, 440, 0, kLeaveKind},
    {405, 350, 65, 529, 82, 0, 596, 28, 0, 8},
    {406, 126, 65, 123, 82, 0, 55, 28, 0, 9},
    {467, 127, 360, 123, 374, 0, 52, 432, 0, kNewCampaignKind},
    MenuHelpLine{},
};

// Indexed by level number. Entries that hold only a number have no name. Many names keep a
// trailing space, which is drawn as it stands.
const char* const LevelNames[kLevelNames] = {
    "1. Jahwl",      "2. Kopahk",      "3. Myrnan Gor", "4. Arachnium",   "5. T'Klom",
    "6. Phyrydia",   "7. Perilium",    "8. Ul Buthnen", "9. Evirith Gor", "10. Cymmeria ",
    "11. Tropolos ", "12. Jaleen ",    "13. Galiphur ", "14. Tunuk ",     "15. Zyggogg ",
    "16. Darklava ", "17. C'lannesh ", "18. Gleph ",    "19. Baraghan ",  "20. Ammyridia ",
    "21. Cresidan ", "22. Hodor ",     "23. Jathnar ",  "24. Malak ",     "25. Uluth ",
    "26. ",          "27. ",           "28. ",          "29. ",           "30. ",
    "Karakir ",      "Ymbul",          "Pav Durivium",  "Beleem",         "Ommosyth",
    "36. ",          "37. ",           "38. ",          "39. ",           "40. ",
};

// Puts all map tables back to their first contents. The third button slot is cleared so that the
// list ends after two buttons.
void ResetLevelMapTables() {
  std::copy(std::begin(kInitialLevels), std::end(kInitialLevels), LevelMapRecords);
  std::copy(std::begin(kInitialDecorations), std::end(kInitialDecorations), MapDecorations);
  std::copy(std::begin(kInitialScenes), std::end(kInitialScenes), MapScenes);
  LevelMapButtonList[0] =
      MapButton(kActionLeaveMap, 581, 427, 246, 247, kLeaveKind, MenuButtonPanel{});
  LevelMapButtonList[1] =
      MapButton(kActionNewCampaign, 0, 427, 248, 249, kNewCampaignKind, NewCampaignPanel());
  LevelMapButtonList[2] = MenuButton{};
}

namespace {
// The tables hold their first contents from the start, as the front end's data did.
const bool kTablesReady = (ResetLevelMapTables(), true);
}  // namespace

// Returns the index of the first open level in table order, or -1 if every level before the zero
// terminator is in another state.
int CurrentMapLevel() {
  for (int i = 0; LevelMapRecords[i].viewX != 0; ++i) {
    if (LevelMapRecords[i].state == kLevelOpen) {
      return i;
    }
  }
  return -1;
}

// Returns the highest finished index rather than the first, or -1 when no level is finished.
int LastFinishedLevel() {
  int last = -1;
  for (int i = 0; LevelMapRecords[i].viewX != 0; ++i) {
    if (LevelMapRecords[i].state == kLevelFinished) {
      last = i;
    }
  }
  return last;
}

// Counts the finished records up to the terminator.
int FinishedLevelCount() {
  int count = 0;
  for (int i = 0; LevelMapRecords[i].viewX != 0; ++i) {
    count += LevelMapRecords[i].state == kLevelFinished ? 1 : 0;
  }
  // kept: the last scene of the campaign waits for 24 finished levels, and 25 count as 24.
  return std::min(count, kMapLevels - 1);
}

// The centre is the icon's corner plus half of the finished icon sprite's size. For a 40 by 40
// sprite at (420,820), that gives (440,840).
void IconCentre(int16_t iconX, int16_t iconY, int16_t& x, int16_t& y) {
  const SpriteDescriptor& icon = MenuSprite(kIconFinished);
  x = static_cast<int16_t>(iconX + icon.width / 2);
  y = static_cast<int16_t>(iconY + icon.height / 2);
}

// There is no bounds check here, so level must be a valid index into LevelMapRecords.
void LevelCentre(int level, int16_t& x, int16_t& y) {
  IconCentre(LevelMapRecords[level].iconX, LevelMapRecords[level].iconY, x, y);
}

// Walks BonusLevelTable until it reaches a record whose state is 0. It returns the first record
// whose bonusLevel matches, or null.
BonusLevelRecord* BonusRecordOfLevel(int level) {
  for (BonusLevelRecord* bonus = BonusLevelTable; bonus->state != 0; ++bonus) {
    if (bonus->bonusLevel == level) {
      return bonus;
    }
  }
  return nullptr;
}

// Uses the same walk, but matches branchLevel and passes over hidden records, so the first visible
// branch wins.
BonusLevelRecord* VisibleBonusBranchingOff(int branch) {
  for (BonusLevelRecord* bonus = BonusLevelTable; bonus->state != 0; ++bonus) {
    if (bonus->branchLevel == branch && bonus->state != kBonusHidden) {
      return bonus;
    }
  }
  return nullptr;
}
