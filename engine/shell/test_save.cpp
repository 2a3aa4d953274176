// The test save of --mode_test_save_index: a 1995 save game read from the running test's
// folder before the level part of a match, restoring the campaign state it holds.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/campaign_save_file.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/ui/ui.h"
#include "regression/harness.h"

namespace {

constexpr uint16_t kFinishedIcon = 305;
constexpr uint16_t kOtherIcon = 270;

}  // namespace

void ApplyTestSave(const CampaignSaveImage& image, int n) {
  SetSaveSlotName(n - 1, image.slotName);
  std::memcpy(LocalPlayerName, image.playerName, sizeof LocalPlayerName);
  SetSecondPlayerName(image.secondName);
  // mend: the sixth chunk lands on the table's end record; a non-zero state there erased the
  // end of the table, so only the five bonus levels take their states.
  for (int i = 0; i < kBonusLevels; ++i) {
    BonusLevelTable[i].state = BonusChunkState(image, static_cast<std::size_t>(i));
    BonusLevelTable[i].iconSprite = BonusLevelTable[i].state == 1 ? kFinishedIcon : kOtherIcon;
  }
  D41A0_0.m_GameSettings = image.settings;
  PlayerRecord& local = LocalPlayerRecord();
  local.dword_0x3E6_2BE4_12228.str_611 = image.spellBook;
  RestoreLevelChoiceTables(reinterpret_cast<const uint8_t*>(image.levelResults),
                           reinterpret_cast<const uint8_t*>(image.bonusResults));
  local.dw_w_b_0_2BDE_11230.word[1] = 0;
  // mend: the count marked rows past the level table's end; a negative count marks none, and
  // the table itself stops at its end row.
  const int32_t last = MarkFinishedLevels(std::max<int32_t>(image.finishedLevels, 0));
  if (last >= 0) {
    CurrentLevelNumber = static_cast<int16_t>(last);
  }
  ResetLevelChoiceState();
  ShowSavedLevelChoice(n - 1);
}

bool LoadTestSave(int n) {
  if (n < 1 || n > 8) {
    // mend: N indexed the eight save-slot records unchecked.
    Log().warn("Test save {} is not a save slot (1-8); nothing loaded", n);
    return false;
  }
  // kept: a missing, short or foreign test save is skipped without a message.
  const std::optional<std::vector<uint8_t>> bytes =
      ReadCampaignSaveBytes(SaveGamePath(RegressionTestFolder, static_cast<int16_t>(n)));
  const std::optional<CampaignSaveImage> image = bytes ? ParseCampaignSave(*bytes) : std::nullopt;
  if (!image) {
    return false;
  }
  ApplyTestSave(*image, n);
  return true;
}
