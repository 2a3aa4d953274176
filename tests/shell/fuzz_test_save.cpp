// Fuzzes the test-save reader: any bytes as SAVE<n>.GAM, parsed and, when they parse,
// applied as slot 1-8. The bonus table must keep its end record whatever the file holds. An
// applied save opens the level map, which the harness's after-load mode ends after one frame.
#include <cstdlib>
#include <span>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_exit.h"
#include "engine/shell/data/campaign_save_file.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/ui/ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    Log().set_level(spdlog::level::off);
    UnderHarness = true;
    CommandLineOptions.mode_test_regressions = 2;
    SetSleepHook([](unsigned) {});  // the map's fades would sleep
    return true;
  }();
  (void)quiet;
  const std::optional<CampaignSaveImage> image =
      ParseCampaignSave(std::span<const uint8_t>(data, size));
  if (image) {
    ApplyTestSave(*image, 1 + static_cast<int>(size % 8));
    if (BonusLevelTable[kBonusLevels].state != 0) {
      std::abort();
    }
  } else if (size >= kCampaignSaveBytes && data[0] == 0xF7 && data[1] == 0xFF && data[2] == 0xFF &&
             data[3] == 0xFF) {
    std::abort();  // a whole file with the magic must parse
  }
  return 0;
}
