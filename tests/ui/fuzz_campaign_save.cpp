// SAVE<n>.GAM bytes under libFuzzer: the slot list and the load read the file; a whole file
// with the magic is taken (its bytes come back from the image, the names ended in their
// fields) and put into the campaign, anything else is refused and shows as an empty slot.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/shell/core/process_state.h"
#include "engine/ui/menus/campaign_saves.h"
#include "engine/ui/menus/level_select_map.h"
#include "tests/support/temp_dir.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "SAVE.GAM: %s\n", what);
    std::abort();
  }
}

// The bytes a whole file gives back: the names' last bytes end them.
std::vector<uint8_t> Expected(const uint8_t* data) {
  std::vector<uint8_t> bytes(data, data + kCampaignSaveBytes);
  bytes[4 + kSaveSlotNameBytes - 1] = 0;
  bytes[24 + kSaveNameBlockBytes - 1] = 0;
  bytes[56 + kSaveNameBlockBytes - 1] = 0;
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempDir dir;
  static const bool once = [] {
    ResolvedGameFolder = dir.MakeDir("GLOAMRE");
    dir.MakeDir("GLOAMRE/SAVE");
    return true;
  }();
  (void)once;
  dir.Write("GLOAMRE/SAVE/SAVE1.GAM", std::vector<uint8_t>(data, data + size));
  int32_t magic = 0;
  if (size >= 4) {
    std::memcpy(&magic, data, 4);
  }
  const bool whole = size >= kCampaignSaveBytes && magic == kCampaignSaveMagic;

  ReadSaveSlotList();
  Require(SaveSlots[0].valid == (whole ? 1 : 0), "slot listed wrongly");
  Require(std::strlen(SaveSlots[0].name) < kSaveSlotNameBytes, "slot name without an end");
  const std::optional<CampaignSaveImage> image = ReadCampaignSaveFile(1);
  Require(image.has_value() == whole, "file taken or refused wrongly");
  if (image) {
    Require(CampaignSaveBytes(*image) == Expected(data), "the bytes did not come back");
    ResetLevelMapTables();
    ApplyCampaign(*image);
    Require(CurrentMapLevel() < kMapLevels, "the campaign runs past its levels");
  }
  return 0;
}
