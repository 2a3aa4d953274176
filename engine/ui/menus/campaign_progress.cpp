// The campaign's progress: a new campaign, and what a campaign save takes from and gives back
// to the level map, the bonus levels, the results and the local wizard's spell book.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "engine/platform/platform.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/level_results.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/ui/menus/campaign_saves.h"
#include "engine/ui/menus/level_select_map.h"
#include "engine/ui/menus/menu_picture_sets.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/menus/name_field.h"
#include "engine/ui/ui.h"

namespace {

// The bonus block starts this many bytes before the bonus-level table.
constexpr std::size_t kBonusBlockLead = kBonusStateInChunk - offsetof(BonusLevelRecord, state);
static_assert(kBonusBlockLead == 4);
constexpr uint16_t kBonusIconOther = 270;

SpellBook& LocalSpellBook() { return LocalPlayerRecord().dword_0x3E6_2BE4_12228.str_611; }

void ResetProgress() {
  CurrentLevelNumber = 0;
  std::memset(LevelResultTable, 0, sizeof LevelResultTable);
  std::memset(BonusLevelResults, 0, sizeof BonusLevelResults);
  for (int i = 0; LevelMapRecords[i].viewX != 0; ++i) {
    LevelMapRecords[i].iconSprite = kIconOpening;
    LevelMapRecords[i].state = kLevelOpen;
    LevelMapRecords[i].phase = 0;
  }
  // mend: the table's end record (state 0) is left alone; hiding it lost the table's end.
  for (int i = 0; i < kBonusLevels; ++i) {
    BonusLevelTable[i].state = kBonusHidden;
    BonusLevelTable[i].iconSprite = static_cast<uint16_t>(kIconOpening);
    BonusLevelTable[i].animationFlag = 0;
  }
  std::memset(&LocalSpellBook(), 0, sizeof(SpellBook));
  StopCdTrack();
}

// The paths are drawn into the map picture; a new campaign reads it again without them.
void ReloadMapPicture() {
  const std::string path = MenuScreenFilePath();
  if (LevelMapPicture != nullptr) {
    const MenuScreenPiece map = MenuPieces::kLevelMapPicture;
    ReadScreenChunk(path.c_str(), {LevelMapPicture, LevelMapPictureBytes}, map.offset, map.length);
  }
  CloseScreenDataFile();
}

void ResetMapForNewCampaign() {
  LevelMapState.briefingPlayed = 0;
  LevelStateFlags(LocalPlayerRecord()) = 0;
  ResetLevelChoiceState();
  ResetMapMarker();
  x_DWORD_17DB70str.x_BYTE_17DB8F = kMapPlacing;
}

void CloseButtonPanel(MenuButton& button) {
  button.pressed = 0;
  button.panel.clearedOnUse = 0;
  button.panel.slide = 0;
}

void CaptureBonusBlock(uint8_t (&block)[kBonusBlockBytes]) {
  static_assert(sizeof BonusLevelTable >= kBonusBlockBytes - kBonusBlockLead);
  std::memset(block, 0, kBonusBlockLead);
  std::memcpy(block + kBonusBlockLead, BonusLevelTable, kBonusBlockBytes - kBonusBlockLead);
}

int32_t LeadingFinishedLevels() {
  int32_t count = 0;
  while (LevelMapRecords[count].viewX != 0 && LevelMapRecords[count].state != kLevelOpen) {
    ++count;
  }
  return count;
}

void RestoreBonusStates(const CampaignSaveImage& image) {
  // mend: the sixth chunk landed on the table's end record; a state there erased the end of
  // the table, so only the five bonus levels take theirs.
  for (int i = 0; i < kBonusLevels; ++i) {
    const uint16_t state = BonusChunkState(image, static_cast<std::size_t>(i));
    BonusLevelTable[i].state = state;
    BonusLevelTable[i].iconSprite = state == kBonusFinished ? kBonusIconFinished : kBonusIconOther;
  }
}

}  // namespace

char SecondNameBlock[kSaveNameBlockBytes] = {};

int NewCampaign(MenuButton* button) {
  if (button != nullptr) {
    const int16_t answer = UpdateMenuButton(button->panel);
    if (answer == 2) {
      CloseButtonPanel(*button);
      return 1;
    }
    if (answer != 1) {
      return 0;
    }
  }
  ResetProgress();
  ReloadMapPicture();
  ResetMapForNewCampaign();
  if (button != nullptr) {
    CloseButtonPanel(*button);
  }
  return 1;
}

CampaignSaveImage CaptureCampaign(const char* slotName) {
  CampaignSaveImage image;
  CopyNameField(image.slotName, sizeof image.slotName, slotName);
  CopyNameField(image.playerName, sizeof image.playerName, LocalPlayerName);
  std::memcpy(image.secondName, SecondNameBlock, sizeof image.secondName);
  CaptureBonusBlock(image.bonusBlock);
  image.settings = D41A0_0.m_GameSettings;
  image.finishedLevels = LeadingFinishedLevels();
  image.flags = static_cast<int8_t>(LevelStateFlags(LocalPlayerRecord()));
  // The campaign is always played as player 0.
  image.spellBook = D41A0_0.array_0x2BDE[0].dword_0x3E6_2BE4_12228.str_611;
  std::memcpy(image.levelResults, LevelResultTable, sizeof image.levelResults);
  std::memcpy(image.bonusResults, BonusLevelResults, sizeof image.bonusResults);
  return image;
}

void ApplyCampaign(const CampaignSaveImage& image) {
  std::memcpy(LocalPlayerName, image.playerName, sizeof image.playerName);
  std::memcpy(SecondNameBlock, image.secondName, sizeof SecondNameBlock);
  RestoreBonusStates(image);
  D41A0_0.m_GameSettings = image.settings;
  PlayerRecord& local = LocalPlayerRecord();
  local.dword_0x3E6_2BE4_12228.str_611 = image.spellBook;
  RestoreLevelChoiceTables(reinterpret_cast<const uint8_t*>(image.levelResults),
                           reinterpret_cast<const uint8_t*>(image.bonusResults));
  local.dw_w_b_0_2BDE_11230.word[1] = 0;
  // mend: the count marked records past the table's end; a negative one marks none.
  const int32_t last = MarkFinishedLevels(std::max<int32_t>(image.finishedLevels, 0));
  if (last >= 0) {
    CurrentLevelNumber = static_cast<int16_t>(last);
  }
  x_DWORD_17DB70str.x_BYTE_17DB8F = kMapPlacing;
  LevelMapState.briefingState = kBriefingNone;
  x_DWORD_17DB70str.x_WORD_17DB8A = -1;
}

void ShowLoadedCampaign(MenuButton* button) {
  if (button != nullptr && button->mapFlag != 0) {
    DrawLevelPath();
    return;
  }
  LevelSelectScreen(button);
  if (button != nullptr) {
    button->result = 2;
  }
}

void SetSaveSlotName(int slot, const char* name20) {
  if (slot < 0 || slot >= kCampaignSaveSlots) {
    return;
  }
  CopyNameField(SaveSlots[slot].name, sizeof SaveSlots[slot].name, name20);
}

void ShowSavedLevelChoice(int /*slot*/) {
  // mend: the 1995 test save handed the slot's name record to the map as if it were a
  // button; the map now runs without one.
  ShowLoadedCampaign(nullptr);
}
