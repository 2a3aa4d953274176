// The cut scene after a won level of the campaign (or a bonus level), each at most once in
// a run of the game.
#include <cstdio>

#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/level_results.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/frontend/config_dat.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/menus/film_screen_steps.h"
#include "engine/ui/menus/front_end.h"
#include "engine/ui/menus/intro_screens.h"
#include "engine/ui/menus/level_select_map.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"

namespace {

constexpr uint8_t kMultiplayerFlag = 0x10;  // GameModeFlags[0]
constexpr uint8_t kLevelWonFlag = 0x02;     // byte 2 of the player's flags
constexpr int kLastCampaignLevel = 24;
// From this record on the cut scenes play without subtitles.
constexpr int kFirstUnsubtitledScene = 5;

// The unseen cut scene of `trigger`, or -1.
int UnseenSceneOf(int trigger) {
  for (int i = 0; i < kCutSceneCount; ++i) {
    if (CutScenes[i].trigger == trigger) {
      return CutScenes[i].seen == 0 ? i : -1;
    }
  }
  return -1;
}

// The cut scene due after the level just played, or -1: the level's own, else for a bonus
// level the one of the campaign level it branches off.
int DueCutScene() {
  const bool won = (LocalPlayerRecord().dw_w_b_0_2BDE_11230.byte[2] & kLevelWonFlag) != 0;
  const bool bonus = CurrentLevelNumber > kLastCampaignLevel;
  if (!won && !bonus) {
    return -1;
  }
  const int own = UnseenSceneOf(CurrentLevelNumber + 1);
  if (own >= 0 || !bonus) {
    return own;
  }
  const BonusLevelRecord* record = BonusRecordOfLevel(CurrentLevelNumber);
  return record != nullptr ? UnseenSceneOf(record->branchLevel + 1) : -1;
}

void PlayCutScene(int index) {
  CutSceneRecord& scene = CutScenes[index];
  scene.seen = 1;
  SubtitlesEnabled = index >= kFirstUnsubtitledScene ? 0 : SubtitlesForLanguage();
  if (SubtitlesEnabled != 0) {
    SubtitleText = nullptr;
  }
  SetFirstPointerSprite();
  ClearFilmScreen();
  const uint16_t entryMode = ScreenMode;
  if (ScreenMode != 1) {
    LeaveMenuScreenMode();
  }
  RebuildSubtitleFont();
  char path[512];
  std::snprintf(path, sizeof path, "%s/%s%d.DAT", ResolvedCdFolder.c_str(), kCutSceneFilmPrefix,
                scene.number);
  if (ConfigGlobals.extendedFonts) {
    LoadFixedFonts(0, "intro");
  }
  PlayMovie(0, scene.script, path);
  CloseFilmScreen();
  ClearFilmScreen();
  PresentMenuFrame();
  // The front end enters the menu mode next whatever the mode was; the menu mode stands in
  // for every other mode the level left.
  if (entryMode != 1) {
    EnterMenuScreenMode();
  }
}

}  // namespace

void PlayLevelCutScene() {
  LastKeyScan = 0;
  if (MainMenuFirstVisit != 0 || (GameModeFlags[0] & kMultiplayerFlag) != 0) {
    return;
  }
  LoadSubtitleFont();
  SubtitlesEnabled = 0;
  if (const int index = DueCutScene(); index >= 0) {
    PlayCutScene(index);
  }
  SubtitlesEnabled = 0;
}
