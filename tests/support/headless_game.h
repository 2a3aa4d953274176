#pragma once
// GameMain run in-process as a test runs it: the window and the sound on SDL's dummy
// drivers with the kit's debug fonts (sound and music start when the game's tree holds their
// drivers and banks), exits and waits recorded, a fresh start-up state (the sound layer's
// and the front end's included), the process buffers allocated, and log.txt written into a
// temporary working folder. Nobody is at the menus: unless the test scripts the front end,
// a level the command line chose passes through it and a later match ends the game.
#include <string>
#include <vector>

#include "tests/support/process_hooks.h"
#include "tests/support/temp_dir.h"

// The level the first HeadlessGame of a process starts the logger at: trace, so that tests
// read every line, unless set before (the benchmarks' main sets the game's default, so that
// they time what a player's game logs). Inline, so that setting it links nothing of the game.
inline int& HeadlessGameLogLevel() {
  static int level = 0;
  return level;
}

class HeadlessGame {
 public:
  HeadlessGame();
  ~HeadlessGame();
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;

  // Parses `args` as the program's options and runs GameMain with them; an exit of the
  // engine throws FatalStop.
  int Run(std::vector<std::string> args = {});
  const ScopedProcessHooks& hooks() const { return hooks_; }

 private:
  TempDir cwd_;
  ScopedCwd inCwd_{cwd_.path()};
  ScopedProcessHooks hooks_;
};
