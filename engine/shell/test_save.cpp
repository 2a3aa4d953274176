// The test save of --mode_test_save_index: a 1995 save game read from the running test's
// folder before the level part of a match, restoring the campaign state it holds.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/campaign_save_file.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/ui/menus/campaign_saves.h"
#include "engine/ui/ui.h"
#include "regression/harness.h"

void ApplyTestSave(const CampaignSaveImage& image, int n) {
  SetSaveSlotName(n - 1, image.slotName);
  ApplyCampaign(image);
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
