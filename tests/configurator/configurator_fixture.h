#pragma once
// A configurator installed in a temporary folder (logo and stand-in game beside it) with a
// temporary HOME, and main frames opened on it in-process. Frames left open at the end of a
// test are destroyed, so nothing leaks into the next test.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <wx/weakref.h>

#include "configurator/main_frame.h"
#include "tests/configurator/dialog_script.h"
#include "tests/support/install_folder.h"
#include "tests/support/stub_game_run.h"
#include "tests/support/temp_home.h"

class ConfiguratorTest : public testing::Test {
 public:
  ConfiguratorTest();
  ~ConfiguratorTest() override;

  // Opens the main frame on the install folder.
  MainFrame* OpenFrame();
  // Clicks a main-frame button and handles what the click queued.
  void ClickButton(MainFrame* frame, int id);
  // True once the last opened frame has been closed (it is destroyed when the toolkit is
  // idle).
  bool FrameClosed() const;
  // The config.json the game would read: in HOME.
  std::string HomeConfig() const { return home_.HomeConfig().string(); }
  std::string ReadHomeConfig() const { return ReadFileBytes(home_.HomeConfig()); }
  // Writes `text` as the home config.json.
  void WriteHomeConfig(const std::string& text) const;
  std::string GamePath() const { return install_.File("velkor").string(); }

  TempHome home_;
  InstallFolder install_;
  StubGameRun game_;
  std::vector<wxWeakRef<MainFrame>> frames_;
};

// Processes queued events and idle work (pending deletions) until nothing is left.
void DrainEvents();
