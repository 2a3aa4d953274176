// The level selection map's loop: it places or scrolls the view, lets the player scroll at
// the window's edges and click a level, walks the marker there and hands the chosen level to
// the game shell; the map's buttons, the briefing title and the help line.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/level_results.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_exit.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/frontend/config_dat.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/menus/front_end.h"
#include "engine/ui/menus/level_select_map.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"
#include "regression/harness.h"

namespace {

// The marker as a new campaign places it: at (0, 480), the arrow on frames 13..16.
MapMarker InitialMarker() {
  // Only y and the arrow's frame loop are set, so x, the walk targets, the trail dot and walkState
  // keep the zero defaults from the struct.
  MapMarker marker;
  marker.y = 480;
  marker.arrow.first = 13;
  marker.arrow.last = 16;
  marker.arrow.frame = 13;
  return marker;
}

}  // namespace

// The map's variables as one global; ResetLevelChoiceState replaces it with a default record,
// which puts the level of interest back at -1 and the mode at 0.
LevelMapVariables x_DWORD_17DB70str;
// Set once at static initialisation; ResetMapMarker restores this same value.
MapMarker LevelMapMarker = InitialMarker();
LevelMapExtras LevelMapState;

namespace {

constexpr uint8_t kMenuMode = 8;
constexpr uint8_t kMapScreen = 6;
// Step count and per-step time handed to FadePalette when the map is entered and again when it is
// left.
constexpr uint8_t kFadeSteps = 16;
constexpr int32_t kFadeStepMs = 10;
constexpr int kMapPointerSprite = 239;
// Largest scroll position on each axis, and also the pointer position at or past which the right
// and bottom window edges start edge scrolling.
constexpr int16_t kMaxScrollX = 638;
constexpr int16_t kMaxScrollY = 478;
// Edge-scroll speed grows by 4 each frame the pointer stays at an edge and stops at 24, giving 4,
// 8, 12, 16, 20, 24, 24, ...
constexpr int16_t kScrollAcceleration = 4;
constexpr int16_t kMaxScrollSpeed = 24;
constexpr int16_t kViewStep = 4;
constexpr uint8_t kScanEscape = 1;
constexpr uint8_t kScanF1 = 59;
// Compared with differences of MenuTime(), as are kHelpStep and the help line's pause.
constexpr uint32_t kTitleShownFor = 1600;
constexpr uint32_t kHelpStep = 200;
constexpr int kLastCampaignLevel = 24;
// Bit of GameModeFlags[2] that CdAudioAvailable tests; without it no briefing cue is played and
// the title is always shown first.
constexpr uint8_t kCdAudioBit = 0x40;
// The level-choice bits the map sets: finished before (the shell then updates no spell
// levels), an open bonus level branches off, the campaign's last level (spells to their
// most experience when it is won).
constexpr uint8_t kChoiceFinished = kChoiceNoSpellUpdate;
constexpr uint8_t kChoiceBonusOpen = 0x10;
constexpr uint8_t kChoiceLastLevel = kChoiceMaxExperience;
constexpr int16_t kButtonSample = 14;
// Level i's title is game text i + 23, so level 0 uses text 23.
constexpr int kFirstTitleText = 23;
constexpr uint32_t kBadActionWaitMs = 10000;

LevelMapVariables& Map() { return x_DWORD_17DB70str; }

bool CdAudioAvailable() { return (GameModeFlags[2] & kCdAudioBit) != 0; }

// Set by StartWalkTo on a click and cleared in LevelMapFrame once MoveMapMarker reports arrival;
// while set, buttons, clicks, edge scrolling and the briefing step are all skipped.
bool WalkUnderWay() { return Map().x_BYTE_17DB8E != 0; }

bool AnyInput() { return MenuKey.scanCode != 0 || MenuButtons != 0; }

// MenuKey is replaced by a value-initialised press as well, so later steps of the same frame, such
// as the Escape test in LevelMapFrame, do not see the key that closed a panel.
void ClearAllMenuInput() {
  ClearMenuInput();
  MenuKey = MenuKeyPress{};
}

void ClearScreenToBlack() {
  if (ScreenBuffer == nullptr) {
    return;
  }
  // Fills with the palette index nearest black, limited to the smaller of the target's size and
  // one 640 x 480 screen.
  const uint8_t black = NearestPaletteColour(MenuPalette, 0, 0, 0);
  std::memset(ScreenBuffer, black, std::min<std::size_t>(ScreenTargetBytes(), 640 * 480));
}

// The flags a click on campaign level `level` leaves for the game shell.
void MarkChoiceOfLevel(int level) {
  // Out-of-range numbers, including bonus levels, set nothing. Flags are only OR-ed in and never
  // cleared here, so a click on finished level 24 leaves both the finished and the last-level
  // bits.
  if (level < 0 || level >= kMapLevels) {
    return;
  }
  if (LevelMapRecords[level].state == kLevelFinished) {
    LevelChoiceFlags |= kChoiceFinished;
  }
  const BonusLevelRecord* bonus = VisibleBonusBranchingOff(level);
  if (bonus != nullptr && bonus->state == kBonusOpen) {
    LevelChoiceFlags |= kChoiceBonusOpen;
  }
  if (level == kLastCampaignLevel) {
    LevelChoiceFlags |= kChoiceLastLevel;
  }
}

// Scroll position that shows `level` (a bonus level by its branch level's view).
void CentreViewOn(int level) {
  // A bonus level is numbered past the campaign records and is shown by its branch level's view: a
  // bonus branching off level 7 centres on record 7. An unknown bonus or an out-of-range branch
  // leaves the scroll unchanged.
  if (level >= kMapLevels) {
    const BonusLevelRecord* bonus = BonusRecordOfLevel(level);
    if (bonus == nullptr) {
      return;
    }
    level = bonus->branchLevel;
  }
  if (level < 0 || level >= kMapLevels) {
    return;
  }
  Map().unk_17DB76_posx = LevelMapRecords[level].viewX;
  Map().unk_17DB78_posy = LevelMapRecords[level].viewY;
}

void StartBriefing() {
  // The marker is placed at the scroll position, not at an icon.
  LevelMapMarker.x = Map().unk_17DB76_posx;
  LevelMapMarker.y = Map().unk_17DB78_posy;
  uint8_t state = kBriefingTitle;
  // Without CD audio the title always shows. With it, the title shows only when objectives
  // auto-show for foreign languages and the language number is not 2; otherwise the briefing
  // starts hidden.
  if (CdAudioAvailable()) {
    state = (ConfigGlobals.autoShowObjectivesForForeignLanguages && LanguageNumber() != 2)
                ? kBriefingTitle
                : kBriefingHidden;
  }
  LevelMapState.briefingState = state;
  // Restarts the title's clock, which BriefingStateThisFrame compares against kTitleShownFor.
  LevelMapState.titleTime = MenuTime();
}

// Mode 1: the first frame after entry places the view and draws the paths.
void PlaceView(int16_t& scrollX, int16_t& scrollY, int16_t& targetX, int16_t& targetY,
               uint8_t& mode, LineStepRecord& line) {
  LevelMapVariables& map = Map();
  const int finished = LastFinishedLevel();
  // The level of interest is dropped when nothing is finished, when it is already -1, or when it
  // is the last finished level. Otherwise the view jumps straight to it and the map goes
  // interactive with no scroll or briefing.
  if (finished < 0 || map.x_WORD_17DB8A == -1 || map.x_WORD_17DB8A == finished) {
    map.x_WORD_17DB8A = -1;
  } else {
    CentreViewOn(map.x_WORD_17DB8A);
    mode = kMapInteractive;
  }
  LevelMapState.briefingState = kBriefingNone;
  if (map.x_WORD_17DB8A == -1) {
    // When every level is finished, CurrentMapLevel gives -1 and level 0's view is used.
    const int current = std::max(CurrentMapLevel(), 0);
    targetX = LevelMapRecords[current].viewX;
    targetY = LevelMapRecords[current].viewY;
    if (current != 0) {
      mode = kMapScrolling;
      // The view glides from the current scroll position to the target, 4 pixels per step on each
      // axis; StepMode's scrolling mode finishes it and starts the briefing.
      InitLineStep(line, targetX, targetY, scrollX, scrollY, kViewStep, kViewStep);
    } else {
      // Level 0 needs no glide: the view jumps there, clamped to 640 x 480, and the briefing
      // starts at once.
      scrollX = std::min<int16_t>(targetX, 640);
      scrollY = std::min<int16_t>(targetY, 480);
      mode = kMapInteractive;
      StartBriefing();
    }
  }
  DrawLevelPath();
  if (mode == kMapPlacing && !WalkUnderWay()) {
    mode = kMapInteractive;
  }
}

void EdgeScroll(int16_t& scrollX, int16_t& scrollY) {
  int16_t& speed = Map().x_WORD_17DB82_shift_step;
  const bool left = MenuPointerX <= 0;
  const bool right = MenuPointerX >= kMaxScrollX;
  const bool up = MenuPointerY <= 0;
  const bool down = MenuPointerY >= kMaxScrollY;
  // Leaving every edge, or noEdgeScroll being set, resets the speed, so the next edge contact
  // accelerates from 4 again.
  if (!(left || right || up || down) || LevelMapState.noEdgeScroll != 0) {
    speed = 0;
    return;
  }
  speed = std::min<int16_t>(static_cast<int16_t>(speed + kScrollAcceleration), kMaxScrollSpeed);
  // In a corner both axes move. With the pointer held at x 0 for three frames, scrollX falls by 4,
  // 8 and 12, stopping at 0.
  const int dx = (right ? speed : 0) - (left ? speed : 0);
  const int dy = (down ? speed : 0) - (up ? speed : 0);
  scrollX = static_cast<int16_t>(std::clamp(scrollX + dx, 0, int{kMaxScrollX}));
  scrollY = static_cast<int16_t>(std::clamp(scrollY + dy, 0, int{kMaxScrollY}));
}

// Mode 4 draws the paths as they were before the level just won: its predecessor unfinished
// and the list cut at the current level, both put back afterwards.
void DrawPathBeforeWin() {
  const int current = CurrentMapLevel();
  if (current < 0) {
    DrawLevelPath();
    return;
  }
  LevelMapRecord& cut = LevelMapRecords[current];
  const int16_t cutView = cut.viewX;
  // Level 0 has no predecessor; only the cut applies then, and the 0 stored here is never written
  // back.
  const uint8_t previousState = current > 0 ? LevelMapRecords[current - 1].state : 0;
  if (current > 0) {
    LevelMapRecords[current - 1].state = kLevelOpen;
  }
  // A view x of 0 is the list's end mark, so zeroing it stops the path drawing at this record.
  // Both changes are undone right after the draw, so other code never sees them.
  cut.viewX = 0;
  DrawLevelPath();
  cut.viewX = cutView;
  if (current > 0) {
    LevelMapRecords[current - 1].state = previousState;
  }
}

void StepMode(int16_t& scrollX, int16_t& scrollY, int16_t& targetX, int16_t& targetY, uint8_t& mode,
              LineStepRecord& line) {
  switch (mode) {
    case kMapPlacing:
      PlaceView(scrollX, scrollY, targetX, targetY, mode, line);
      break;
    case kMapScrolling:
      // StepLine returning 1 ends the glide; the interactive mode and the briefing start on that
      // frame.
      if (StepLine(scrollX, scrollY, line) == 1) {
        mode = kMapInteractive;
        StartBriefing();
      }
      break;
    case kMapInteractive:
      if (!WalkUnderWay()) {
        EdgeScroll(scrollX, scrollY);
      }
      break;
    case kMapWonPanel:
      // While the won panel is up, the view is held on the level just played each frame. Any key
      // or button moves to placing mode, which runs PlaceView on the next frame.
      CentreViewOn(Map().x_WORD_17DB8A);
      if (AnyInput()) {
        mode = kMapPlacing;
        ClearAllMenuInput();
      }
      DrawPathBeforeWin();
      break;
    case kMapResultPanel:
      // Any input closes a finished level's result panel; clearing it keeps that same click from
      // choosing a level in HandleClicks later in the frame.
      if (AnyInput()) {
        mode = kMapInteractive;
        ClearAllMenuInput();
      }
      break;
    default:
      break;
  }
}

bool BriefingKeyPressed() { return MenuKey.character == 'O' || MenuKey.character == 'o'; }

// The briefing state this frame's key and clock lead to: O hides the title or shows it again,
// and a title shown for 16 seconds hides itself.
uint8_t BriefingStateThisFrame() {
  const LevelMapExtras& s = LevelMapState;
  if (BriefingKeyPressed() && s.briefingState == kBriefingHidden) {
    return kBriefingTitle;  // its time starts anew
  }
  if (s.briefingState == kBriefingTitle &&
      (BriefingKeyPressed() || MenuTime() - s.titleTime >= kTitleShownFor)) {
    return kBriefingHidden;
  }
  return s.briefingState;
}

// The title of DrawLevelInfo at the top of the window while the view is at the map's foot,
// else lower down.
constexpr int16_t kTitleX = 130;
constexpr int16_t kTitleWidth = 380;
int16_t TitleY(int16_t scrollY) { return scrollY < kMaxScrollY ? 280 : 60; }

void StepBriefing(int16_t scrollY) {
  LevelMapExtras& s = LevelMapState;
  const uint8_t before = s.briefingState;
  s.briefingState = BriefingStateThisFrame();
  // O while the title is up marks the briefing as played, so DrawLevelInfo starts no cue. O while
  // hidden clears that mark and restarts the clock, so the cue can play again.
  if (BriefingKeyPressed() && before == kBriefingTitle) {
    s.briefingPlayed = 1;
  } else if (BriefingKeyPressed() && before == kBriefingHidden) {
    s.briefingPlayed = 0;
    s.titleTime = MenuTime();
  }
  if (s.briefingState == kBriefingTitle) {
    DrawLevelInfo(kTitleX, TitleY(scrollY), kTitleWidth);
  } else {
    // A zero box makes DrawLevelInfo skip the title but still lets it start the briefing cue.
    DrawLevelInfo(0, 0, 0);
  }
}

// The level's title in the box of DrawLevelInfo (x, y, width): four characters in from x,
// three short of x + width.
struct TitleBox {
  const char* text;
  int x1;
  int x2;
};
TitleBox TitleBoxOf(int level, int16_t x, int16_t width) {
  // The cell is the width of font glyph 65. With a width of 8, x 130 and width 380, the text runs
  // from 162 to 486; with no font both margins are 0.
  const int cell = MenuFont != nullptr ? MenuFont[65].width : 0;
  return {GameText(level + kFirstTitleText), x + 4 * cell, x + width - 3 * cell};
}

// Where the level's title stands in this frame of the map, empty when none is drawn: only
// while the map is interactive, the title is up and no bonus level is shown beside the level.
ScreenArea TitleAreaThisFrame(int16_t scrollY, uint8_t mode) {
  const int current = CurrentMapLevel();
  // These are the same conditions under which DrawLevelInfo draws its title, since it draws
  // nothing when a bonus level branches off the current one.
  if (mode != kMapInteractive || BriefingStateThisFrame() != kBriefingTitle || current < 0 ||
      VisibleBonusBranchingOff(current) != nullptr) {
    return {};
  }
  const TitleBox box = TitleBoxOf(current, kTitleX, kTitleWidth);
  return TextBoxArea(box.text, box.x1, box.x2, TitleY(scrollY), kShadedMenuBox, 1);
}

bool PointerIn(int16_t x, int16_t y, int16_t w, int16_t h) {
  // Half-open: a box at x 10 with width 5 takes pointer x 10 to 14.
  return MenuPointerX >= x && MenuPointerX < x + w && MenuPointerY >= y && MenuPointerY < y + h;
}

bool PointerOnIcon(int16_t iconX, int16_t iconY, int16_t w, int16_t h) {
  // Icons are in map coordinates; subtracting the scroll position gives window coordinates to
  // compare with the pointer.
  return PointerIn(static_cast<int16_t>(iconX - Map().unk_17DB76_posx),
                   static_cast<int16_t>(iconY - Map().unk_17DB78_posy), w, h);
}

void StartWalkTo(int16_t iconX, int16_t iconY, int16_t flag, int level) {
  LevelMapVariables& map = Map();
  map.x_WORD_17DB84 = iconX;
  map.x_WORD_17DB86 = iconY;
  map.x_WORD_17DB88 = flag;
  // walkState 0 makes MoveMapMarker begin a new walk. The level number is set at the click, but
  // the frame only returns 1 when the marker arrives.
  map.x_BYTE_17DB8E = 1;
  LevelMapMarker.walkState = 0;
  CurrentLevelNumber = static_cast<int16_t>(level);
}

constexpr int16_t kBonusIconSide = 40;

bool LeftClickOnLevel() {
  for (int i = 0; LevelMapRecords[i].viewX != 0; ++i) {
    const LevelMapRecord& level = LevelMapRecords[i];
    // The hit test comes before the state test, so the first unfinished level (the campaign's
    // next) can still be chosen. With levels 0 to 2 finished, clicks on 0 to 3 count, and a click
    // on 4 falls through to the bonus icons.
    if (PointerOnIcon(level.iconX, level.iconY, level.w, level.h)) {
      StartWalkTo(level.iconX, level.iconY, level.state, i);
      MarkChoiceOfLevel(i);
      return true;
    }
    if (level.state != kLevelFinished) {
      return false;  // levels beyond the campaign's next one cannot be chosen
    }
  }
  return false;
}

void LeftClickOnBonus() {
  // The table ends at a state of 0. Hidden bonus icons cannot be clicked, and a bonus click passes
  // 1 as the walk flag and skips MarkChoiceOfLevel.
  for (const BonusLevelRecord* bonus = BonusLevelTable; bonus->state != 0; ++bonus) {
    if (bonus->state != kBonusHidden &&
        PointerOnIcon(bonus->iconX, bonus->iconY, kBonusIconSide, kBonusIconSide)) {
      if (bonus->state == kBonusFinished) {
        LevelChoiceFlags |= kChoiceFinished;
      }
      StartWalkTo(bonus->iconX, bonus->iconY, 1, bonus->bonusLevel);
      return;
    }
  }
}

void RightClickOnFinished(uint8_t& mode) {
  for (int i = 0; LevelMapRecords[i].viewX != 0; ++i) {
    const LevelMapRecord& level = LevelMapRecords[i];
    if (level.state == kLevelFinished &&
        PointerOnIcon(level.iconX, level.iconY, level.w, level.h)) {
      // Only finished levels open a panel. HandleClicks runs after this frame's panel drawing, so
      // the panel first appears on the next frame.
      Map().x_WORD_17DB8C = static_cast<int16_t>(i);
      mode = kMapResultPanel;
      return;
    }
  }
  for (const BonusLevelRecord* bonus = BonusLevelTable; bonus->state != 0; ++bonus) {
    if (bonus->state == kBonusFinished &&
        PointerOnIcon(bonus->iconX, bonus->iconY, kBonusIconSide, kBonusIconSide)) {
      Map().x_WORD_17DB8C = static_cast<int16_t>(bonus->bonusLevel);
      mode = kMapResultPanel;
      return;
    }
  }
}

void HandleClicks(uint8_t& mode) {
  // The left button wins when both are down.
  if ((MenuButtons & 1) != 0) {
    if (!LeftClickOnLevel()) {
      LeftClickOnBonus();
    }
  } else if ((MenuButtons & 2) != 0) {
    RightClickOnFinished(mode);
  }
}

// --- Buttons.

// The help record after `record`, back to the first after the last.
int16_t NextMapHelpRecord(int16_t record) {
  ++record;
  // A record with textX 0 ends the table, so with four lines record 3 is followed by 0; a negative
  // record also restarts at 0.
  return record < 0 || LevelMapHelpLines[record].textX == 0 ? int16_t{0} : record;
}

const MenuHelpLine* MapHelpLineOfKind(uint8_t kind) {
  for (const MenuHelpLine* line = LevelMapHelpLines; line->textX != 0; ++line) {
    if (line->buttonKind == kind) {
      return line;
    }
  }
  return nullptr;
}

[[noreturn]] void StopOnUnknownAction(uint32_t action) {
  Log().error("Level map button with unknown action {:#x}; stopping", action);
  // Waits ten seconds before ending the process with status 1. Being noreturn lets RunMapAction's
  // switch end without a return.
  SleepMs(kBadActionWaitMs);
  ExitProcess(1);
}

// Runs a map button's action: 0 while it is still running, else its result.
int RunMapAction(MenuButton& button) {
  switch (button.action) {
    case kActionLeaveMap:
      // 2 means leave the map; LevelMapFrame turns it into its own result 2.
      return 2;
    case kActionNewCampaign:
      return NewCampaign(&button);
    case kActionSaveCampaign:
      return SaveCampaignScreen(button);
    case kActionLoadCampaign:
      return LoadCampaignScreen(button);
    default:
      StopOnUnknownAction(button.action);
  }
}

// Sizes the hit box by the highlighted sprite, as the map's buttons do each frame.
void SizeFromHighlight(MenuButton& button) {
  const SpriteDescriptor& sprite = MenuSprite(button.secondSprite);
  button.w = sprite.width;
  button.h = sprite.height;
}

}  // namespace

// Used to put the marker back to where a new campaign starts it.
void ResetMapMarker() { LevelMapMarker = InitialMarker(); }

void ResetLevelChoiceState() {
  x_DWORD_17DB70str = LevelMapVariables{};
  LevelMapMarker.walkState = 0;
}

void RestoreLevelChoiceTables(const uint8_t* table500, const uint8_t* table100) {
  // Each copy is fixed at 500 and 100 bytes, pinned by the assertion, so both sources must hold at
  // least that many bytes.
  static_assert(sizeof LevelResultTable == 500 && sizeof BonusLevelResults == 100);
  std::memcpy(LevelResultTable, table500, sizeof LevelResultTable);
  std::memcpy(BonusLevelResults, table100, sizeof BonusLevelResults);
}

int32_t MarkFinishedLevels(int32_t count) {
  int32_t last = -1;
  for (int32_t i = 0; LevelMapRecords[i].viewX != 0; ++i) {
    // With a count of 3, levels 0 to 2 become finished, the rest open, and the result is 2. A
    // count of 0 gives -1, and a count past the list marks every level finished.
    LevelMapRecords[i].state = i < count ? kLevelFinished : kLevelOpen;
    if (i < count) {
      last = i;
    }
  }
  return last;
}

void DrawLevelInfo(int16_t x, int16_t y, int16_t width) {
  const int current = CurrentMapLevel();
  // A box of 0, 0 draws no title; the call then serves only to start the briefing cue.
  if (x + y > 0) {
    if (VisibleBonusBranchingOff(current) != nullptr) {
      // When a bonus level branches off, no title is drawn and no cue starts; the briefing stays
      // in this state until it is set again.
      LevelMapState.briefingState = kBriefingNoTitle;
      return;
    }
    if (current >= 0) {
      const TitleBox box = TitleBoxOf(current, x, width);
      DrawTextBox(box.text, box.x1, box.x2, y, kShadedMenuBox,
                  NearestPaletteColour(MenuPalette, 63, 63, 63), 1);
    }
  }
  if (LevelMapState.briefingState == kBriefingNoTitle || !CdAudioAvailable() ||
      LevelMapState.briefingPlayed != 0) {
    return;
  }
  // The cue plays once until StepBriefing or EnterMap clears briefingPlayed.
  LevelMapState.briefingPlayed = 1;
  if (current >= 0) {
    // A level's briefing is entry 0 of its speech-cue set.
    PlayCdCue(current, 0, false);
  }
}

void LevelMapHelpLine(const ScreenArea& keepClear) {
  if (GameOptions.help != 1) {
    return;
  }
  LevelMapExtras& s = LevelMapState;
  // Mode 3 is the pause after a button was hovered. Once the help step has passed, cycling resumes
  // on the next frame, restarting from the record that was showing.
  if (s.helpMode == 3) {
    if (MenuTime() - s.helpTime >= kHelpStep) {
      s.helpMode = 2;
    }
    return;
  }
  if (MenuTime() - s.helpTime >= kHelpStep) {
    s.helpTime = MenuTime();
    s.helpRecord = NextMapHelpRecord(s.helpRecord);
  }
  // mend: the records at the window's top (load, save) were drawn over the level's title
  // when the view stood at the map's foot; the line passes over what would cover the title.
  for (int passed = 0; MapHelpRecordArea(LevelMapHelpLines[s.helpRecord]).Meets(keepClear);
       ++passed) {
    // When every record meets the title's area, nothing is drawn this frame.
    if (passed == kMapHelpLines) {
      return;
    }
    s.helpRecord = NextMapHelpRecord(s.helpRecord);
  }
  const MenuHelpLine& line = LevelMapHelpLines[s.helpRecord];
  for (MenuButton* b = LevelMapButtonList; b->x != 0 || b->y != 0; ++b) {
    if (b->enabled != 0 && b->kind == line.buttonKind) {
      // These highlights are drawn, then cleared, by LevelMapButtons on the next frame.
      b->highlighted = 1;
    }
  }
  DrawMapHelpRecord(line);
}

// Returns 0 for nothing, 1 while a pressed button's action is still running, 2 to leave the map,
// or another action's own result.
int LevelMapButtons(const ScreenArea& keepClear) {
  for (MenuButton* b = LevelMapButtonList; b->x != 0 || b->y != 0; ++b) {
    if (b->enabled != 0) {
      DrawSprite(b->x, b->y, MenuSprite(b->hoverSprite), 1);
    }
  }
  // During a walk, buttons are drawn but neither act nor respond to the pointer.
  if (WalkUnderWay()) {
    return 0;
  }
  for (MenuButton* b = LevelMapButtonList; b->x != 0 || b->y != 0; ++b) {
    if (b->pressed != 0) {
      // A press is stored on one frame and acted on at the next, after the click sample has
      // started. An action returning 0 stays pressed and is run again on each following frame.
      const int result = RunMapAction(*b);
      if (result == 0) {
        return 1;
      }
      b->pressed = 0;
      return result;
    }
  }
  for (MenuButton* b = LevelMapButtonList; b->x != 0 || b->y != 0; ++b) {
    if (b->enabled != 0 && b->highlighted != 0) {
      DrawSprite(b->x, b->y, MenuSprite(b->secondSprite), 1);
    }
    // Highlights from the previous frame are drawn, then every button's press and highlight flags
    // are cleared before this frame's hit test.
    b->pressed = 0;
    b->highlighted = 0;
  }
  for (MenuButton* b = LevelMapButtonList; b->x != 0 || b->y != 0; ++b) {
    // Every button is resized each frame, disabled ones too, before the hit test.
    SizeFromHighlight(*b);
    if (b->enabled == 0 || !PointerIn(b->x, b->y, b->w, b->h)) {
      continue;
    }
    if ((MenuButtons & 1) != 0) {
      b->pressed = 1;
      PlaySample_8F100(0, kButtonSample, 127, 64, 100, 0, 3);
      return 0;
    }
    b->highlighted = 1;
    // Hovering pauses the cycling help line and shows the hovered button's own help line instead.
    LevelMapState.helpMode = 3;
    LevelMapState.helpTime = MenuTime();
    const MenuHelpLine* line = MapHelpLineOfKind(b->kind);
    if (GameOptions.help == 1 && line != nullptr) {
      DrawMapHelpRecord(*line);
    }
    return 0;
  }
  LevelMapHelpLine(keepClear);
  return 0;
}

int LevelMapFrame(int16_t& scrollX, int16_t& scrollY, int16_t& targetX, int16_t& targetY,
                  uint8_t& mode, LineStepRecord& line) {
  // The mode step runs first, so the scroll position is final before the map and overlays are
  // drawn at it.
  StepMode(scrollX, scrollY, targetX, targetY, mode, line);

  BlitLevelMap(LevelMapPicture, scrollX, scrollY);
  DrawMapIcons(scrollX, scrollY, mode);
  DrawMapScenes(scrollX, scrollY);
  LevelMapVariables& map = Map();
  // Sampled before the marker moves, so the frame of arrival still counts as walking: no briefing
  // step and no clicks on that frame.
  const bool walking = WalkUnderWay();
  int arrived = 0;
  if (walking && MoveMapMarker(scrollX, scrollY, map.x_WORD_17DB84, map.x_WORD_17DB86,
                               map.x_WORD_17DB88) == 1) {
    map.x_BYTE_17DB8E = 0;
    arrived = 1;
  }
  ExpandSymmetricPicture(MirrorFramePicture, MirrorFramePictureBytes);
  if (mode == kMapWonPanel) {
    DrawLevelResultPanel(map.x_WORD_17DB8A);
  } else if (mode == kMapResultPanel) {
    DrawLevelResultPanel(map.x_WORD_17DB8C);
  }

  // The title's area is worked out before StepBriefing, so the help line can avoid a title that
  // will be drawn later in the same frame.
  const int buttons = LevelMapButtons(TitleAreaThisFrame(scrollY, mode));
  if (!walking && arrived == 0 && buttons == 0 && mode == kMapInteractive) {
    StepBriefing(scrollY);
  }
  if (mode == kMapInteractive && !walking) {
    HandleClicks(mode);
  }
  if (arrived != 0) {
    return 1;
  }
  // Escape leaves the map even during a walk; the button result 2 only counts when no walk is
  // under way.
  if ((buttons == 2 && !walking) || MenuKey.scanCode == kScanEscape) {
    return 2;
  }
  return 0;
}

namespace {

void ResetLevelRecordsForVisit(bool won) {
  for (int i = 0; LevelMapRecords[i].viewX != 0; ++i) {
    LevelMapRecord& level = LevelMapRecords[i];
    if (level.state == kLevelOpen) {
      level.iconSprite = kIconOpening;
    }
    // A bonus level's number is past the campaign records, so a won bonus finishes no record here;
    // RecordBonusVisit handles it.
    if (won && i == CurrentLevelNumber) {
      level.state = kLevelFinished;
    }
    if (level.state == kLevelFinished) {
      level.iconSprite = kIconFinished;
    }
    // Phase and animation restart, so each entry replays the icons' opening animations.
    level.phase = 0;
    level.anim = MenuAnimationRecord{};
  }
}

void RecordBonusVisit(bool won) {
  if (CurrentLevelNumber < kMapLevels) {
    return;
  }
  BonusLevelRecord* bonus = BonusRecordOfLevel(CurrentLevelNumber);
  if (bonus == nullptr) {
    return;
  }
  if (won) {
    bonus->state = kBonusFinished;
    bonus->iconSprite = kBonusIconFinished;
  } else if (bonus->state == kBonusHidden) {
    bonus->state = kBonusOpen;
    bonus->iconSprite = static_cast<uint16_t>(kIconOpening);
  }
  if (bonus->branchLevel < kMapLevels) {
    LevelMapRecords[bonus->branchLevel].state = kLevelFinished;
    LevelMapRecords[bonus->branchLevel].iconSprite = kIconFinished;
  }
}

void EnterMap(bool won) {
  ResetLevelChoiceState();
  LevelMapState.briefingPlayed = 0;
  // Winning shows the result panel of the level just played first; otherwise the view is placed.
  Map().x_BYTE_17DB8F = won ? kMapWonPanel : kMapPlacing;
  LevelMapMarker.arrow = InitialMarker().arrow;
  LoadMenuPictureSet(kMenuMode, kMapScreen);
  SetPointerSprite(PointerSprite(0));
  ClearMenuInput();
  // The old screen fades out, and a black frame is presented before the map's palette is set, so
  // the switch shows black rather than the old picture in new colours.
  FadePalette(nullptr, kFadeSteps, 0, kFadeStepMs);
  ClearScreenToBlack();
  PresentMenuFrame();
  SetPalette(MenuPalette);
}

// The test-regression option of the command line overrides the frame's result.
int RegressionChoice(int result) {
  const int32_t option = CommandLineOptions.mode_test_regressions;
  // -1 leaves the frame's result alone. 0 chooses the regression level. Any other value ends the
  // map after its first frame with whatever level is current.
  if (option == -1) {
    return result;
  }
  if (option == 0) {
    CurrentLevelNumber = static_cast<int16_t>(RegLevelNumber);
    MarkChoiceOfLevel(RegLevelNumber);
  }
  return 1;
}

void ToggleHelp() {
  ConfigDirty = 1;
  // Any value other than 1 turns help on; 1 turns it off. The config is marked dirty so the change
  // is saved.
  GameOptions.help = GameOptions.help != 1 ? 1 : 0;
}

}  // namespace

int LevelSelectScreen(MenuButton* button) {
  if (MenuHooks.levelSelectScreen.IsSet()) {
    return MenuHooks.levelSelectScreen(button);
  }
  PlayerRecord& local = LocalPlayerRecord();
  LevelMapState.noEdgeScroll = 0;
  const bool won = (LevelStateFlags(local) & kLevelWon) != 0;
  // Winning the last campaign level shows the end credits before the map.
  if (won && CurrentLevelNumber == kLastCampaignLevel) {
    EndCreditsScreen();
  }
  LevelMapState.helpTime = 0;
  LevelMapState.noteTime = 0;
  LevelMapState.helpMode = 2;
  // A level given on the command line skips the map entirely and is taken as chosen.
  if (CommandLineLevel >= 0) {
    FrontEndDone = 1;
    CurrentLevelNumber = CommandLineLevel;
    if (button != nullptr) {
      button->result = 0;
    }
    return 1;
  }
  EnterMap(won);
  ResetLevelRecordsForVisit(won);
  RecordBonusVisit(won);
  PointerDrawn = 0;
  WarpPointer(320, 240);
  SetPointerSprite(MenuSprite(kMapPointerSprite));
  LevelMapVariables& map = Map();
  // EnterMap reset the level of interest to -1; it is now the level just played, which PlaceView
  // and the won panel use.
  map.x_WORD_17DB8A = CurrentLevelNumber;

  int result = 0;
  while (result == 0) {
    UpdateStateMonitor();
    NoteFrameStart();
    if (MenuKey.scanCode == kScanF1) {
      ToggleHelp();
    }
    result = LevelMapFrame(map.unk_17DB76_posx, map.unk_17DB78_posy, map.unk_17DB7E, map.unk_17DB80,
                           map.x_BYTE_17DB8F, map.unk_17DB90);
    result = RegressionChoice(result);
    PresentMenuFrame();
    // Input is read after presenting, so the next frame's F1 test and LevelMapFrame see it.
    ReadMenuInput();
  }

  StopCdTrack();
  LevelStateFlags(local) = 0;
  StopAllSamples();
  LevelMapState.noEdgeScroll = 0;
  // A chosen level ends the front end with a button result of 0; leaving the map gives 1. The
  // function itself always returns 1.
  if (result == 1) {
    FrontEndDone = 1;
    if (button != nullptr) {
      button->result = 0;
    }
  } else if (button != nullptr) {
    button->result = 1;
  }
  SetPointerSprite(PointerSprite(0));
  FadePalette(nullptr, kFadeSteps, 0, kFadeStepMs);
  return 1;
}
