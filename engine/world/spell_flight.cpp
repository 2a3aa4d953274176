// A spell object that a wizard drops or hands over rises out of the releaser's hand, then
// flies, faster each turn, to a point just in front of its receiver and lands.
#include <cstdint>

#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_state.h"
#include "engine/world/collisions.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"

namespace {

// Steps 0 to 5 of the counter in dword_0x10_16 are spent rising from the hand; flight starts at
// step 6.
constexpr int kRisingSteps = 6;
constexpr int kHandReach = 384;  // from the releaser's hand, and ahead of the receiver
constexpr int kLandingHeight = 64;

int Sine(int angle) { return SineTable[angle & kAngleMask]; }
// Reads 512 entries past the masked angle without wrapping again, so SineTable must hold at least
// kAngleMask + 513 entries.
int Cosine(int angle) { return SineTable[(angle & kAngleMask) + 512]; }

// A thing an index names that is dead, dying or past the table (a damaged save).
bool Gone(const Thing* thing) {
  return thing == nullptr || thing->dword_0x8 < 0 || (thing->struct_byte_0xc_12_15 & kThingDead);
}

// Each rising step puts the object kHandReach from the releaser's hand along the releaser's
// heading, with the pitch lowered by 16 per step; products with table values are shifted right by
// 16, so table values act as fractions of 65536.
void RiseFromHand(Thing* object, const Thing* releaser, uint32_t step) {
  object->word_0x1C_28 = releaser->word_0x1C_28;
  object->word_0x1E_30 = releaser->word_0x1E_30;
  const int pitch = (releaser->word_0x1E_30 - 16 * static_cast<int>(step)) & kAngleMask;
  const int heading = releaser->word_0x1C_28 & kAngleMask;
  const int reach = kHandReach * Cosine(pitch) >> 16;
  const Axis3D& hand = releaser->array_0x4C_76;
  MoveThingTo(object, {static_cast<uint16_t>(hand.x + (reach * Sine(heading) >> 16)),
                       static_cast<uint16_t>(hand.y - (reach * Cosine(heading) >> 16)),
                       static_cast<uint16_t>(hand.z - (kHandReach * Sine(pitch) >> 16))});
}

bool FlyToward(Thing* object, const Thing* receiver, uint32_t step) {
  const Axis3D& at = object->array_0x4C_76;
  const Axis3D& there = receiver->array_0x4C_76;
  const int receiverHeading = receiver->word_0x1C_28;
  const uint16_t goalX =
      static_cast<uint16_t>(there.x + (kHandReach * Sine(receiverHeading) >> 16));
  const uint16_t goalY =
      static_cast<uint16_t>(there.y - (kHandReach * Cosine(receiverHeading) >> 16));
  // Casting the 16-bit difference to int16_t takes the short way round a wrapping map: goalX 10
  // and at.x 65530 give dx 16.
  const int dx = static_cast<int16_t>(goalX - at.x), dy = static_cast<int16_t>(goalY - at.y);
  const int d =
      static_cast<int>(IntegerSqrt(static_cast<uint32_t>(int64_t{dx} * dx + int64_t{dy} * dy)));
  // Speed grows by 32 per turn from the first flight step: step 6 moves 32, step 7 moves 64.
  const int speed = (static_cast<int>(step) - 5) * 32;
  // The climb or dive aims at the receiver's own height, while the horizontal goal sits kHandReach
  // ahead of it along its heading.
  const int pitch = VectorAngle(static_cast<int16_t>(at.z - there.z), static_cast<int16_t>(-d));
  const int heading = VectorAngle(static_cast<int16_t>(dx), static_cast<int16_t>(dy));
  const int across = speed * Cosine(pitch) >> 16;
  Axis3D to{static_cast<uint16_t>(at.x + (across * Sine(heading) >> 16)),
            static_cast<uint16_t>(at.y - (across * Cosine(heading) >> 16)),
            static_cast<uint16_t>(at.z - (speed * Sine(pitch) >> 16))};
  MoveThingTo(object, to);
  const int ground = TerrainHeightAt(to.x, to.y);
  // Landing means ending below kLandingHeight above the terrain; the object is then set onto the
  // ground and the flight ends.
  if (object->array_0x4C_76.z < ground + kLandingHeight) {
    object->array_0x4C_76.z = static_cast<uint16_t>(ground);
    return true;
  }
  return false;
}

}  // namespace

// Returns 1 when the flight is over (releaser or receiver gone, or landed) and 0 while it goes on;
// the releaser must stay alive through both phases.
int FlySpellObject(Thing* object) {
  const Thing* releaser = FollowedThing(object->word_0x28_40);
  if (Gone(releaser)) {
    return 1;
  }
  const uint32_t step = object->dword_0x10_16;
  if (step < kRisingSteps) {
    RiseFromHand(object, releaser, step);
    object->dword_0x10_16 = step + 1;
    return 0;
  }
  const Thing* receiver = FollowedThing(object->word_0x26_38);
  // The step counts up even on the turn the receiver is found gone.
  object->dword_0x10_16 = step + 1;
  if (Gone(receiver)) {
    return 1;
  }
  return FlyToward(object, receiver, step) ? 1 : 0;
}
