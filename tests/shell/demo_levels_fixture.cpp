/*
 * Plays demo levels headless against one demo tree per test suite, either built here or taken from
 * a parent process through an environment variable. RunLevel drives a HeadlessGame with scripted
 * turns that end in a quit command, and it can capture the log. PlayLevel wraps RunLevel to take a
 * state digest at the last turn. The free helpers write the local input packet, pick pseudo-random
 * controls, count a wizard's missiles and filter log lines.
 */
#include "tests/shell/demo_levels_fixture.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_state.h"
#include "engine/world/thing_table.h"
#include "tests/support/child_digests.h"
#include "tests/support/computer_wizards.h"
#include "tests/support/demo_tree.h"
#include "tests/support/headless_game.h"
#include "tests/support/lifecycle_script.h"
#include "tests/support/state_digest.h"

namespace fs = std::filesystem;

namespace {

// The computers' generator's seed in the level runs.
constexpr uint32_t kAiSeed = 1;

// A child copy of the test program plays in its parent's tree: building one takes seconds
// under the sanitizers.
constexpr const char* kTreeVariable = "VELKOR_TEST_DEMO_LEVELS_TREE";

}  // namespace

std::unique_ptr<TempDir> DemoLevelsTest::dir_;
fs::path DemoLevelsTest::tree_;

void DemoLevelsTest::SetUpTestSuite() {
  // A child copy reuses its parent's tree and leaves dir_ null, so its teardown deletes nothing
  // the parent owns.
  if (const char* parentTree = std::getenv(kTreeVariable)) {
    tree_ = parentTree;
    return;
  }
  dir_ = std::make_unique<TempDir>();
  tree_ = dir_->path() / "demo";
  // A failed write ends set-up here, because ASSERT returns from this void function.
  ASSERT_EQ(WriteDemoTree(tree_, BuildDemoTree()).result, DemoWriteResult::Written);
}

void DemoLevelsTest::TearDownTestSuite() { dir_.reset(); }

std::vector<uint64_t> DemoLevelsTest::ChildDigests(const char* variable, const std::string& test) {
  // The child sees the variable and skips building its own tree.
  ScopedEnv tree(kTreeVariable, tree_.c_str());
  return DigestsFromChild(variable, "DemoLevelsTest." + test);
}

int DemoLevelsTest::RunLevel(int level, int turns, const std::function<void(int)>& everyTurn,
                             std::vector<LoggedLine>* log, const std::string& renderer) {
  HeadlessGame game;
  // This is set before Run because the loader does not reset it, so a previous run's choice would
  // otherwise carry over.
  ConfigGlobals.RendererChoice = renderer;  // the loader leaves it as it finds it
  std::optional<ScopedLogCapture> capture;  // the game's logger exists from here on
  if (log != nullptr) {
    capture.emplace();
  }
  // Reseeding on every run keeps runs repeatable, since the generator otherwise continues from the
  // previous level.
  ScopedAiRandom seed(kAiSeed);  // the computers' generator runs on across levels
  ScriptedTurns script({{turns, {kQuitCommand}}}, everyTurn);
  ScopedEnv home("HOME", tree_.parent_path().c_str());
  const fs::path config = tree_ / "config.json";
  EXPECT_EQ(game.Run({"--config_file_path", config.string(), "skipscreens", "--set_level",
                      std::to_string(level)}),
            0);
  if (capture) {
    *log = capture->sink().LoggedLines();
  }
  return script.Turns();
}

uint64_t DemoLevelsTest::PlayLevel(int level, int turns, const std::function<void(int)>& everyTurn,
                                   std::vector<LoggedLine>* log) {
  // The digest stays 0 if the game ends before turn turns - 1; the EXPECT_GE below reports that
  // short run.
  uint64_t digest = 0;
  const int played = RunLevel(
      level, turns,
      [&](int turn) {
        everyTurn(turn);
        if (turn == turns - 1) {
          digest = LevelStateDigest();
        }
      },
      log);
  EXPECT_GE(played, turns);
  return digest;
}

void PressControls(const Controls& controls) {
  // Only the slot at the current level index is written, which is the packet the next turn reads.
  PlayerInput& packet = D41A0_0.playerInputs_0x6E3E[D41A0_0.LevelIndex_0xc];
  packet.PlayerAction_byte0 = kButtonsCommand;
  packet.entityIndex_0x6E3E_byte5 = controls.buttons;
  packet.roll = static_cast<uint8_t>(controls.roll);
  packet.pitch = static_cast<uint8_t>(controls.pitch);
  packet.nextEntity_0x6E3E_word6 = controls.aimYaw;
  packet.entityIndex2_0x6E3E_word8 = controls.aimPitch;
}

// Fields of one number n select the controls. Forward is held unless the low 4 bits are 0, which
// is 15 turns in 16. Bits 4-6 give left or right, each 1 turn in 8. Bits 7-11 fire one hand or the
// other, each 1 turn in 32. Bits 12-17 less 32 give a roll of -32..31, and bits 18-22 less 16 give
// a pitch of -16..15.
void ScriptPlayerInput(uint32_t& seed) {
  const uint32_t n = NextScriptNumber(seed);
  uint8_t buttons = (n & 0xF) != 0 ? kForwardButton : 0;
  buttons |= (n >> 4 & 0x7) == 0 ? kLeftButton : 0;
  buttons |= (n >> 4 & 0x7) == 1 ? kRightButton : 0;
  buttons |= (n >> 7 & 0x1F) == 0 ? kFireLeft : 0;
  buttons |= (n >> 7 & 0x1F) == 1 ? kFireRight : 0;
  PressControls({.buttons = buttons,
                 .roll = static_cast<int8_t>(static_cast<int>(n >> 12 & 0x3F) - 32),
                 .pitch = static_cast<int8_t>(static_cast<int>(n >> 18 & 0x1F) - 16)});
}

int LiveMissilesOf(const Thing& wizard) {
  int missiles = 0;
  ForEachInList(TurnThingLists[kTurnListMissiles],
                [&](Thing* missile) { missiles += missile->word_0x1A_26 == ThingIndex(&wizard); });
  return missiles;
}

std::vector<std::string> Amiss(const std::vector<LoggedLine>& log) {
  // A played level reaches no placeholder: every service it calls is built.
  constexpr std::string_view kPendingNote = "not built yet: ";
  std::vector<std::string> amiss;
  for (const LoggedLine& line : log) {
    // Errors count at any text, while the placeholder note counts at any level.
    if (line.level >= spdlog::level::err || line.text.starts_with(kPendingNote)) {
      amiss.push_back(line.text);
    }
  }
  return amiss;
}
