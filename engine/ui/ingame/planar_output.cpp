/*
 * Prepares the line-pair stereo output unless an in-game hook replaces the whole setup. It clears
 * the planar display memory, fills the per-column plane-bit table and the per-line offset table,
 * and then sets the game palette.
 */
#include "engine/ui/ingame/planar_output.h"

#include <cstring>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/output/screen_output.h"

uint8_t PlanarPlaneMask[kPlanarColumns] = {};
uint16_t PlanarRowOffset[kPlanarLines] = {};

namespace {

// Each plane holds one byte per four columns, so a line is 320 / 4 = 80 bytes.
constexpr int kPlaneBytesPerLine = 80;

}  // namespace

void SetupPlanarOutput() {
  if (const auto& hook = InGameHooksInUse().setupPlanarOutput) {
    return hook();
  }
  if (CommandLineOptions.show_debug_show_perifery) {
    UnknownPeripheralWarning();
  }
  // The display memory was cleared with every plane enabled: all four layers.
  std::memset(PlanarOutputMemory, 0, sizeof PlanarOutputMemory);
  for (int x = 0; x < kPlanarColumns; ++x) {
    PlanarPlaneMask[x] = static_cast<uint8_t>(1u << (x % 4));
  }
  for (int y = 0; y < kPlanarLines; ++y) {
    PlanarRowOffset[y] = static_cast<uint16_t>(kPlaneBytesPerLine * y);
  }
  SetPalette(GamePalette);
}
