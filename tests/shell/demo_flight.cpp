/*
 * Turns the local wizard's position and heading into one turn's Controls. FlyTowards holds forward
 * and turns the pointer toward a cell's centre, with the turn clamped. AimedAt sets a cast's yaw
 * and pitch as offsets from the wizard's current heading and pitch.
 */
#include "tests/shell/demo_flight.h"

#include <algorithm>
#include <cstdint>

#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_state.h"
#include "engine/world/thing_table.h"

namespace {

constexpr int kCell = 256;
constexpr int kAngleBits = 11;  // 2,048 units to the circle
constexpr int kMostTurn = 100;  // the pointer's turn when the place lies well aside

}  // namespace

Controls FlyTowards(DemoCell goal) {
  const Thing& wizard = ThingAtIndex(LocalPlayerRecord().playerIndex_0x00a_2BE4_11240);
  // Cells are kCell units wide, so a cell's centre is its index times 256 plus 128; cell 3 gives
  // 896.
  const auto dx = static_cast<int16_t>(goal.x * kCell + kCell / 2 - wizard.array_0x4C_76.x);
  const auto dy = static_cast<int16_t>(goal.y * kCell + kCell / 2 - wizard.array_0x4C_76.y);
  // The turn to the place's bearing, signed: a positive roll turns the heading up.
  const int aside =
      static_cast<int16_t>((VectorAngle(dx, dy) - wizard.word_0x1C_28) << (16 - kAngleBits)) >>
      (16 - kAngleBits);
  // Shifting the 11-bit difference to the top of 16 bits and back wraps it into -1024..1023. For
  // example, bearing 100 and heading 2000 give -1900, which becomes 148 and is then clamped to
  // 100.
  return {.buttons = kForwardButton,
          .roll = static_cast<int8_t>(std::clamp(aside, -kMostTurn, kMostTurn))};
}

Controls AimedAt(const Thing& target, uint8_t buttons) {
  const Thing& wizard = ThingAtIndex(LocalPlayerRecord().playerIndex_0x00a_2BE4_11240);
  const auto dx = static_cast<int16_t>(target.array_0x4C_76.x - wizard.array_0x4C_76.x);
  const auto dy = static_cast<int16_t>(target.array_0x4C_76.y - wizard.array_0x4C_76.y);
  return {.buttons = buttons,
          .aimYaw = static_cast<uint16_t>(VectorAngle(dx, dy) - wizard.word_0x1C_28),
          .aimPitch = static_cast<uint16_t>(PitchAngle(wizard.array_0x4C_76, target.array_0x4C_76) -
                                            wizard.word_0x1E_30)};
}
