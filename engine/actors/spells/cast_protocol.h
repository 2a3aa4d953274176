#pragma once
// The steps every cast procedure shares: the caster, the guard, the mana debit, the
// count-down with the put-off level change, the take-over cool-down and the aim points.
#include <cstdint>

#include "engine/shell/core/game_state.h"

// The owner of a held spell and its record; both null when the owner index names no wizard.
struct Caster {
  Thing* thing = nullptr;
  WizardRecord* record = nullptr;
  uint16_t AimYaw() const;
  uint16_t AimPitch() const;
};
Caster CasterOf(const Thing& spell);

// The caster's mana or life below 0, or the castle short of the castle mana the level needs.
bool CastGuardFails(const Thing& spell, const Caster& caster);
bool CastManaShort(const Thing& spell, const Caster& caster);
// The first cast turn: the timer equals the cast duration.
bool AtLaunchTick(const Thing& spell);
// The launch tick charges the cost once in place of that turn's regeneration; other turns of
// a running cast stop a positive regeneration.
void DebitCast(const Thing& spell, Thing& owner, bool launchTick);
// Timer - 1; at 0 the level change that arrived during the cast.
void CountDownCast(Thing& spell);
// The take-over cool-down, every turn in every held state.
void CoolDownCast(Thing& spell);

// The point `far` (16,384) or 10,240 units along the aim from the caster, and the ground
// 4,096 units ahead.
Axis3D AimPoint(const Thing& caster, uint16_t yaw, uint16_t pitch, bool far);
Axis3D GroundPoint(const Thing& caster, uint16_t yaw);
