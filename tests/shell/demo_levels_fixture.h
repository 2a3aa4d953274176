#pragma once
// The demo tree's levels played headless from the run command's arguments: one tree per test
// program (a child copy plays in its parent's), a level run for a number of scripted turns,
// the scripted player's hands on the controls and the log lines a played level must not hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

struct Thing;

class DemoLevelsTest : public testing::Test {
 public:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  // The digests a child copy of this program writes when it runs `test` in this tree.
  static std::vector<uint64_t> ChildDigests(const char* variable, const std::string& test);

  // Runs the level as `scripts/play.sh --set_level N` does, headless, until the game ends or,
  // at turn `turns`, the player quits, calling `everyTurn` at the end of each turn; the turns
  // it ran. The run's log lines go to `log` when one is given. A `renderer` name is the
  // configured renderer's ("Original", "NG", "HD"); without one the resolution chooses.
  static int RunLevel(int level, int turns, const std::function<void(int)>& everyTurn,
                      std::vector<LoggedLine>* log = nullptr, const std::string& renderer = {});
  // RunLevel for all of `turns`; the digest of the level's state at the last.
  static uint64_t PlayLevel(int level, int turns, const std::function<void(int)>& everyTurn,
                            std::vector<LoggedLine>* log = nullptr);

 protected:
  static std::unique_ptr<TempDir> dir_;
  static std::filesystem::path tree_;
};

// The local packet's buttons of command 6 (the keys and mouse buttons held this turn).
inline constexpr uint8_t kButtonsCommand = 6;
inline constexpr uint8_t kForwardButton = 0x01, kBackButton = 0x02;
inline constexpr uint8_t kLeftButton = 0x04, kRightButton = 0x08;
inline constexpr uint8_t kFireLeft = 0x10, kFireRight = 0x20;

// Writes the local packet as the controls would: `buttons` held, the pointer's turn and climb
// (signed, the packet's roll and pitch) and the aim of a cast from the wizard's heading and
// pitch. Called at the end of a turn, so the next turn carries it out.
struct Controls {
  uint8_t buttons = 0;
  int8_t roll = 0, pitch = 0;
  uint16_t aimYaw = 0, aimPitch = 0;
};
void PressControls(const Controls& controls);

// A player's hands on the controls: forward nearly always, a turn or a climb now and then, a
// cast from one hand or the other every few dozen turns.
void ScriptPlayerInput(uint32_t& seed);

// The wizard's missiles in flight, as the missile list gathered them at the start of the
// turn's update: the class-9 things it launched.
int LiveMissilesOf(const Thing& wizard);

// Log lines a played level must not hold: errors, and services that are not there beyond
// those known (each placeholder notes itself once a process, so a level sees only the first
// use in this program).
std::vector<std::string> Amiss(const std::vector<LoggedLine>& log);
