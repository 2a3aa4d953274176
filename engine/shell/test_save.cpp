// The test save of --mode_test_save_index: a 1995 save game read from the running test's
// folder before the level part of a match, restoring the campaign state it holds.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/ui/ui.h"
#include "regression/harness.h"

namespace {

constexpr std::size_t kBonusChunkBytes = 17;
constexpr std::size_t kBonusChunks = 6;
constexpr std::size_t kBonusStateOffset = 12;
constexpr uint16_t kFinishedIcon = 305;
constexpr uint16_t kOtherIcon = 270;

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  void Take(void* out, std::size_t n) {
    std::memcpy(out, bytes_.data() + at_, n);
    at_ += n;
  }
  template <class T>
  T Value() {
    T value;
    Take(&value, sizeof value);
    return value;
  }
  const uint8_t* Here() const { return bytes_.data() + at_; }
  void Skip(std::size_t n) { at_ += n; }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<TestSaveImage> ParseTestSave(std::span<const uint8_t> bytes) {
  // mend: the 1995 reader read field by field into the live tables, so a short file left
  // them half overwritten; the whole file is checked first and a short one changes nothing.
  if (bytes.size() < kTestSaveBytes) {
    return std::nullopt;
  }
  Reader in(bytes);
  if (in.Value<int32_t>() != kTestSaveMagic) {
    return std::nullopt;
  }
  TestSaveImage image{};
  in.Take(image.slotName, sizeof image.slotName);
  in.Take(image.playerName, sizeof image.playerName);
  in.Take(image.secondName, sizeof image.secondName);
  for (std::size_t i = 0; i < kBonusChunks; ++i) {
    std::memcpy(&image.bonusStates[i], in.Here() + kBonusStateOffset, sizeof(uint16_t));
    in.Skip(kBonusChunkBytes);
  }
  in.Take(&image.settings, sizeof image.settings);
  image.finishedLevels = in.Value<int32_t>();
  image.unused = in.Value<int32_t>();
  in.Take(image.spellBook, sizeof image.spellBook);
  in.Take(image.choiceTable500, sizeof image.choiceTable500);
  in.Take(image.choiceTable100, sizeof image.choiceTable100);
  return image;
}

void ApplyTestSave(const TestSaveImage& image, int n) {
  SetSaveSlotName(n - 1, image.slotName);
  std::memcpy(LocalPlayerName, image.playerName, sizeof LocalPlayerName);
  SetSecondPlayerName(image.secondName);
  // mend: the sixth chunk lands on the table's end record; a non-zero state there erased the
  // end of the table, so only the five bonus levels take their states.
  for (int i = 0; i < kBonusLevels; ++i) {
    BonusLevelTable[i].state = image.bonusStates[i];
    BonusLevelTable[i].iconSprite = image.bonusStates[i] == 1 ? kFinishedIcon : kOtherIcon;
  }
  D41A0_0.m_GameSettings = image.settings;
  PlayerRecord& local = LocalPlayerRecord();
  std::memcpy(&local.dword_0x3E6_2BE4_12228.str_611, image.spellBook, sizeof image.spellBook);
  RestoreLevelChoiceTables(image.choiceTable500, image.choiceTable100);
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
  const std::string path = SaveGamePath(RegressionTestFolder, static_cast<int16_t>(n));
  FILE* file = path.empty() ? nullptr : myopen(path.c_str(), kOpenRead);
  if (file == nullptr) {
    return false;
  }
  std::vector<uint8_t> bytes(kTestSaveBytes);
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  bytes.resize(got);
  const std::optional<TestSaveImage> image = ParseTestSave(bytes);
  if (!image) {
    return false;
  }
  ApplyTestSave(*image, n);
  return true;
}
