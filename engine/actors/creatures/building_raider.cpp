// Kind 16, the raider of village buildings and players: facing its target within range it
// fires bursts of 15 heavy missiles, one a turn.
#include <cstdint>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "engine/world/thing_table.h"

namespace {

constexpr uint8_t kBase = 128;
constexpr uint8_t kRoamState = kBase + kRoam;
constexpr uint32_t kBurst = 15;
// A burst starts only when the target lies this near the heading (angle units).
constexpr int kBurstCone = 227;
// Other targets than player things are steered at only from this far (3-D distance).
constexpr uint32_t kSteerReach = 512;
constexpr int16_t kRaiderSound = 39;

void SteerAt(Thing& raider, const Thing& target) {
  if (target.type_0x3F_63 == 3 ||
      Distance3D(raider.array_0x4C_76, target.array_0x4C_76) >= kSteerReach) {
    raider.word_0x20_32 = DirectionTo(raider, target);
  }
}

}  // namespace

void Kind16Attack(Thing* thing) {
  Thing& raider = *thing;
  if (CreatureTakeDamage(raider, kBase) != DamageOutcome::None) {
    return;  // killed, or hurt with the attacker now its target
  }
  CreatureMoveStep(raider);
  Thing* target = CreatureBlinkVisibility(&raider, &ThingAtIndex(raider.word_0x96_150));
  if (target == nullptr || IsNone(*target)) {
    return;  // kept: a target the blink hides leaves it waiting in its attack state
  }
  if ((raider.byte_0x3E_62 & 7) == 0) {
    SteerAt(raider, *target);
  }
  if (!IsLiving(*target)) {
    raider.byte_0x45_69 = kRoamState;
    return;
  }
  if (raider.dword_0x10_16 != 0) {
    // kept: the burst counts down even when no missile could be made.
    --raider.dword_0x10_16;
    CreatureShootBurstMissile(raider, *target);
  }
  if (!ThinkTurn(raider)) {
    return;
  }
  if (HorizontalDistanceSquared(raider, *target) >= RangeSquared(raider)) {
    raider.byte_0x45_69 = kRoamState;
    return;
  }
  if (raider.byte_0x3E_62 % (2 * TypeOf(raider).thinkInterval) == 0) {
    CreatureSound(raider, kRaiderSound);
  }
  if (AngleDifference(raider.word_0x1C_28, DirectionTo(raider, *target)) < kBurstCone) {
    raider.dword_0x10_16 = kBurst;  // the first missile leaves next turn
    MarkWizardTarget(*target);
  }
}
