// The disk check: with the free space below one save, or not to be found out, the local
// player's status byte becomes 2 and nothing else changes; with room it stays. The space is
// asked of the save folder, or of the nearest folder above it that exists.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_folders.h"
#include "engine/shell/core/game_state.h"
#include "engine/ui/disk_space.h"
#include "engine/ui/ui.h"
#include "tests/support/temp_dir.h"

namespace {

class DiskSpaceTest : public testing::Test {
 protected:
  DiskSpaceTest() : state_(std::make_unique<GameStateBlock>(D41A0_0)) {
    ConfigGlobals.gameFolder = game_.str();
  }
  ~DiskSpaceTest() override {
    D41A0_0 = *state_;
    ConfigGlobals = config_;
  }

  TempDir game_;

 private:
  std::unique_ptr<GameStateBlock> state_;
  ConfigGlobalsRecord config_ = ConfigGlobals;
};

TEST_F(DiskSpaceTest, TooLittleOrUnknownFreeSpaceMarksTheLocalPlayer) {
  struct Case {
    const char* name;
    std::optional<uint64_t> free;
    bool marked;
  };
  const std::vector<Case> cases = {
      {"the space cannot be found out", std::nullopt, true},
      {"none", 0, true},
      {"one byte short of a save", kSaveBytesNeeded - 1, true},
      {"exactly a save", kSaveBytesNeeded, false},
      {"plenty", uint64_t{1} << 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&D41A0_0, 0, sizeof D41A0_0);
    D41A0_0.LevelIndex_0xc = 3;
    std::vector<std::string> asked;
    ScopedHook<std::optional<uint64_t>(const std::string&)> free(FreeDiskSpaceHook,
                                                                 [&](const std::string& folder) {
                                                                   asked.push_back(folder);
                                                                   return c.free;
                                                                 });
    const std::unique_ptr<GameStateBlock> before = std::make_unique<GameStateBlock>(D41A0_0);
    CheckDiskSpace();
    EXPECT_EQ(asked, std::vector<std::string>{SaveFolder()});
    EXPECT_EQ(D41A0_0.array_0x2BDE[3].dw_w_b_0_2BDE_11230.byte[0], c.marked ? 2 : 0);
    D41A0_0.array_0x2BDE[3].dw_w_b_0_2BDE_11230.byte[0] = 0;
    EXPECT_EQ(0, std::memcmp(&D41A0_0, before.get(), sizeof D41A0_0)) << "nothing else changes";
  }
}

TEST_F(DiskSpaceTest, AFolderNotMadeYetIsAskedThroughTheNearestOneAbove) {
  const std::optional<uint64_t> game = FreeDiskSpace(game_.str());
  ASSERT_TRUE(game.has_value());
  EXPECT_GT(*game, 0u);
  const std::optional<uint64_t> unmade = FreeDiskSpace(game_.str() + "/SAVE/not/made");
  ASSERT_TRUE(unmade.has_value());
  // The same file system: the two answers differ only by what others wrote in between.
  EXPECT_LT(*unmade > *game ? *unmade - *game : *game - *unmade, uint64_t{1} << 30);
  EXPECT_TRUE(FreeDiskSpace("relative/not/made").has_value());
  EXPECT_TRUE(FreeDiskSpace("").has_value());
}

}  // namespace
