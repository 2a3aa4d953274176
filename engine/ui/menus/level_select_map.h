#pragma once
// The level selection map: a 1,280 x 960 picture seen through a 640 x 480 window, with one
// icon per campaign level, the bonus levels branching off some of them, dotted paths between
// the finished levels, decorations and moving scenes, and a marker arrow that walks to the
// level the player clicks. LevelSelectScreen (menus.h) runs it; these are its parts.
#include <cstddef>
#include <cstdint>

#include "engine/shell/core/level_results.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/menus/menu_picture_sets.h"
#include "engine/ui/menus/menus.h"

// --- The pictures menu screen 6 brings (LoadMenuPictureSet fills them).

inline constexpr int kLevelMapWidth = 1280;
inline constexpr int kLevelMapHeight = 960;
inline constexpr std::size_t kLevelMapBytes = std::size_t{kLevelMapWidth} * kLevelMapHeight;
// The whole map (LevelMapPicture, 1,280 x 960 bytes, the dotted paths drawn into it), the
// mirror-coded frame laid over its window and the second font are the loaded picture set's
// (engine/ui/menus/menu_picture_sets.h).

// --- The map's data.

// One campaign level on the map (record i is level i); the list ends at a view x of 0.
struct LevelMapRecord {
  int16_t viewX = 0;  // scroll position that centres the map on the level (0..638)
  int16_t viewY = 0;  // (0..478)
  int16_t w = 0;      // the icon's hit box
  int16_t h = 0;
  int16_t iconX = 0;  // top-left corner of the icon on the map
  int16_t iconY = 0;
  int16_t iconSprite = 0;  // 33 initially, 70 not finished, 37 finished
  uint8_t state = 0;       // 1 finished, 2 not finished
  uint8_t phase = 0;       // the icon's opening animation (0 sound, 1 opening, 2 pulsing)
  MenuAnimationRecord anim;
};
inline constexpr int kMapLevels = 25;
// Icon sprites: a level not reached yet, the next level's pulse, a finished level (whose size
// is every icon's), the first frame of an icon's opening, a finished bonus level.
inline constexpr int16_t kIconInitial = 33;
inline constexpr int16_t kIconFinished = 37;
inline constexpr int16_t kIconOpening = 70;
inline constexpr uint16_t kBonusIconFinished = 305;
inline constexpr uint8_t kLevelFinished = 1;
inline constexpr uint8_t kLevelOpen = 2;
extern LevelMapRecord LevelMapRecords[kMapLevels + 1];
// Bonus-level states (BonusLevelTable, level_results.h).
inline constexpr uint16_t kBonusFinished = 1;
inline constexpr uint16_t kBonusOpen = 2;
inline constexpr uint16_t kBonusHidden = 3;

// A decoration of the map: a looping or one-shot animation with an optional sound.
struct MapDecoration {
  uint32_t startTime = 0;
  uint32_t stepTime = 0;
  int16_t x = 0;
  int16_t y = 0;
  int16_t first = 0;
  int16_t last = 0;
  int16_t frame = 0;
  int16_t delay = 0;  // seconds
  uint8_t state = 0;  // 0 new, 1 animating, 2 waiting
  uint8_t oneShot = 0;
  int16_t soundGuard = -1;  // -1 no sound
  int16_t sample = 0;
  uint8_t sampleType = 0;
  uint8_t loops = 0;
};
inline constexpr int kMapDecorations = 15;
extern MapDecoration MapDecorations[kMapDecorations + 1];

// A scene that moves across the map: kind 1 repeats on its own, kind 2 runs while the number
// of finished levels equals `level`, kind 3 while the last finished level is `level`.
struct MapScene {
  uint32_t time = 0;
  int16_t sample = 0;
  uint8_t sampleType = 0;
  int16_t x = 0;
  int16_t y = 0;
  int16_t startX = 0;
  int16_t startY = 0;
  int16_t endX = 0;
  int16_t endY = 0;
  int16_t moveFirst = 0;
  int16_t moveLast = 0;
  int16_t frame = 0;
  int16_t endFirst = 0;
  int16_t endLast = 0;
  int16_t delay = 0;  // seconds
  uint8_t kind = 0;
  uint8_t state = 0;
  uint8_t level = 0;
  LineStepRecord line;
};
inline constexpr int kMapScenes = 10;
extern MapScene MapScenes[kMapScenes + 1];

// The action codes of the map's own two buttons, beside the campaign codes of menus.h; any
// other code on a map button stops the program.
inline constexpr uint32_t kActionLeaveMap = 0x258AD0;
inline constexpr uint32_t kActionNewCampaign = 0x258C00;
// The map's buttons (leave, new campaign) and end record; its help lines and end record.
inline constexpr int kMapButtons = 2;
extern MenuButton LevelMapButtonList[kMapButtons + 1];
inline constexpr int kMapHelpLines = 4;
extern const MenuHelpLine LevelMapHelpLines[kMapHelpLines + 1];
// The result panel's title of each level number (0..39).
inline constexpr int kLevelNames = 40;
extern const char* const LevelNames[kLevelNames];

// The map tables as the front end's data starts them (a new process).
void ResetLevelMapTables();

// --- The map's state.

// Map modes.
inline constexpr uint8_t kMapPlacing = 1;
inline constexpr uint8_t kMapScrolling = 2;
inline constexpr uint8_t kMapInteractive = 3;
inline constexpr uint8_t kMapWonPanel = 4;
inline constexpr uint8_t kMapResultPanel = 5;

// The map's variables (the 1995 record's member names).
struct LevelMapVariables {
  int16_t unk_17DB76_posx = 0;           // scroll position of the window (0..638)
  int16_t unk_17DB78_posy = 0;           // (0..478)
  int16_t unk_17DB7E = 0;                // scroll target x of the scrolling mode
  int16_t unk_17DB80 = 0;                // scroll target y
  int16_t x_WORD_17DB82_shift_step = 0;  // edge-scroll speed (0..24)
  int16_t x_WORD_17DB84 = 0;             // icon x of the clicked level
  int16_t x_WORD_17DB86 = 0;             // icon y of the clicked level
  int16_t x_WORD_17DB88 = 0;             // state of the clicked level (1 for a bonus icon)
  int16_t x_WORD_17DB8A = -1;            // level of interest: the level just played, -1 none
  int16_t x_WORD_17DB8C = 0;             // level whose result panel is open (mode 5)
  uint8_t x_BYTE_17DB8E = 0;             // 1 while the marker walks to a clicked level
  uint8_t x_BYTE_17DB8F = 0;             // map mode
  LineStepRecord unk_17DB90;             // the scrolling's line stepper
};
extern LevelMapVariables x_DWORD_17DB70str;

// The travelling marker: an arrow that turns toward where it walks.
struct MapMarker {
  int16_t x = 0;
  int16_t y = 0;
  int16_t targetX = 0;
  int16_t targetY = 0;
  int16_t startX = 0;
  int16_t startY = 0;
  int16_t dotX = 0;  // the last trail dot
  int16_t dotY = 0;
  uint8_t walkState = 0;  // 0 start, 1 and 2 walking, 3 arrived
  LineStepRecord line;
  MenuSpriteLoop arrow;
};
extern MapMarker LevelMapMarker;

// Briefing states.
inline constexpr uint8_t kBriefingNone = 0;
inline constexpr uint8_t kBriefingTitle = 1;
inline constexpr uint8_t kBriefingHidden = 2;
inline constexpr uint8_t kBriefingNoTitle = 3;

// The front end's further map variables.
struct LevelMapExtras {
  uint8_t briefingState = kBriefingNone;
  uint32_t titleTime = 0;
  uint8_t briefingPlayed = 0;
  uint8_t noEdgeScroll = 0;
  uint8_t helpMode = 2;  // 2 cycling, 3 pause
  int16_t helpRecord = 0;
  uint32_t helpTime = 0;
  uint32_t noteTime = 0;
  uint8_t noteAtFinished = 0;  // which help note shows: 0 the current level, 1 the last finished
};
extern LevelMapExtras LevelMapState;

// ResetLevelChoiceState (ui.h) clears the map variables: modes, scroll, marker walk, the
// level of interest (-1).
// The marker arrow's initial animation and place (frames 13..16 at (0, 480)).
void ResetMapMarker();

// --- Queries on the level records.

// The first level whose state is 2 (the campaign's next level); -1 when all are finished.
int CurrentMapLevel();
// The last level whose state is 1; -1 when none is.
int LastFinishedLevel();
// How many levels are finished (25 count as 24).
int FinishedLevelCount();
// The centre of the icon at (iconX, iconY), and of level `level`'s icon (icons are as large
// as menu sprite 37).
void IconCentre(int16_t iconX, int16_t iconY, int16_t& x, int16_t& y);
void LevelCentre(int level, int16_t& x, int16_t& y);
// The bonus record of bonus level `level`, or the one branching off campaign level `branch`
// with a state other than hidden; null when none.
BonusLevelRecord* BonusRecordOfLevel(int level);
BonusLevelRecord* VisibleBonusBranchingOff(int branch);

// --- One frame of the map.

int LevelMapFrame(int16_t& scrollX, int16_t& scrollY, int16_t& targetX, int16_t& targetY,
                  uint8_t& mode, LineStepRecord& line);
// The map's buttons and, with no button under the pointer, the cycling help line, which
// passes over the records whose box would meet `keepClear` (the level's title).
int LevelMapButtons(const ScreenArea& keepClear = {});
void DrawLevelInfo(int16_t x, int16_t y, int16_t width);
void LevelMapHelpLine(const ScreenArea& keepClear = {});

// --- The drawing.

void BlitLevelMap(const uint8_t* picture, int16_t scrollX, int16_t scrollY);
void DrawLevelPath();
void DrawMapIcons(int16_t scrollX, int16_t scrollY, uint8_t mode);
void DrawMapScenes(int16_t scrollX, int16_t scrollY);
int MoveMapMarker(int16_t scrollX, int16_t scrollY, int16_t iconX, int16_t iconY, int16_t flag);
void PointMapArrow(int16_t x, int16_t y, int16_t targetX, int16_t targetY, int16_t scrollX,
                   int16_t scrollY);
// A help line or note of the map: the dotted arrow and the text box, in the second font.
void DrawMapHelpRecord(const MenuHelpLine& line);
// The screen the record's text box covers.
ScreenArea MapHelpRecordArea(const MenuHelpLine& line);
