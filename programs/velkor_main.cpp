// Entry of the game program: options, process buffers, GameMain.
#include <cstdio>
#include <stdexcept>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/game_main.h"

int main(int argc, char** argv) {
  try {
    // An option error ends the program with status 1 before any process buffer exists, so these
    // early returns have nothing to free.
    ParseCommandLineOptions(argc, argv);
  } catch (const BadOptionValue& e) {
    std::fprintf(stderr, "velkor: option %s needs a number: %s\n", e.option().c_str(), e.what());
    return 1;
  } catch (const MissingOptionValue& e) {
    std::fprintf(stderr, "velkor: option %s needs a value\n", e.option().c_str());
    return 1;
  } catch (const OptionValueOutOfRange& e) {
    std::fprintf(stderr, "velkor: the value of option %s is out of range: %s\n", e.option().c_str(),
                 e.what());
    return 1;
  }
  // The buffers span the whole GameMain call and are freed before its result becomes the exit
  // status.
  AllocateProcessBuffers();
  const int result = GameMain(argc, argv);
  FreeProcessBuffers();
  return result;
}
