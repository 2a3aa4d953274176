// The steps every cast procedure shares.
#include "engine/actors/spells/cast_protocol.h"

#include "engine/actors/actors.h"
#include "engine/actors/spells/spells.h"
#include "engine/shell/core/angles.h"
#include "engine/world/terrain_queries.h"

namespace {
// The mask wraps any angle, negative ones too, into the table.
int Sine(int angle) { return SineTable[angle & kAngleMask]; }
// Reads the same table 512 entries further on, so the table must hold 512 entries past the masked
// range.
int Cosine(int angle) { return SineTable[(angle & kAngleMask) + 512]; }
// Reads a stored unsigned word as signed, so a value with the top bit set compares as negative;
// 0xFFFFFFFF becomes -1.
int32_t Signed(uint32_t value) { return static_cast<int32_t>(value); }
}  // namespace

// The record's offset plus the thing's own heading, wrapped to 16 bits but not masked; Sine and
// Cosine mask it when it is used.
uint16_t Caster::AimYaw() const {
  return static_cast<uint16_t>(record->nextEntity_0x18_24 + thing->word_0x1C_28);
}
uint16_t Caster::AimPitch() const {
  return static_cast<uint16_t>(record->entityIndex2_0x1A_26 + thing->word_0x1E_30);
}

// Both fields stay null when the owner named by word_0x28_40 has no wizard record; the casts test
// caster.thing before any use.
Caster CasterOf(const Thing& spell) {
  Thing& owner = ThingAtIndex(spell.word_0x28_40);
  WizardRecord* record = WizardRecordOf(&owner);
  return record ? Caster{&owner, record} : Caster{};
}

// The compare is signed, so a negative mana pool is always short: mana 300 against a cost of 500
// fails.
bool CastManaShort(const Thing& spell, const Caster& caster) {
  return Signed(caster.thing->dword_0x90_144) < Signed(spell.dword_0x8C_140);
}

// The casts lower the timer after this test, so it holds only on the first turn unless something
// puts the timer back to the duration.
bool AtLaunchTick(const Thing& spell) { return spell.word_0x2E_46 == spell.word_0x30_48; }

// The order matters: negative mana or life fails first, and a spell with no upkeep passes even
// when the caster has no castle.
bool CastGuardFails(const Thing& spell, const Caster& caster) {
  const Thing& owner = *caster.thing;
  if (Signed(owner.dword_0x90_144) < 0 || owner.dword_0x8 < 0) {
    return true;
  }
  const int32_t upkeep = Signed(spell.dword_0x88_136);
  if (upkeep == 0) {
    return false;
  }
  if (caster.record->CastleEntityIndex_0x3A_58 == 0) {
    return true;
  }
  // The castle's stored mana must cover the upkeep: 50 against an upkeep of 80 fails.
  return Signed(ThingAtIndex(caster.record->CastleEntityIndex_0x3A_58).dword_0x90_144) < upkeep;
}

// dword_0x88_136 is the owner's change per turn. A launch adds the cost to a drain already running
// (-10 and a cost of 200 give -210) or replaces a zero or positive change with -200; the sum is
// done in 64 bits before the cast back.
void DebitCast(const Thing& spell, Thing& owner, bool launchTick) {
  const int32_t change = Signed(owner.dword_0x88_136);
  if (launchTick) {
    const int32_t cost = Signed(spell.dword_0x8C_140);
    owner.dword_0x88_136 = static_cast<uint32_t>(change < 0 ? change - static_cast<int64_t>(cost)
                                                            : -static_cast<int64_t>(cost));
  } else if (change > 0) {
    owner.dword_0x88_136 = 0;
  }
}

// The timer wraps at 16 bits; ApplyPendingSpellLevel runs on every call and sees the lowered
// value.
void CountDownCast(Thing& spell) {
  spell.word_0x2E_46 = static_cast<uint16_t>(spell.word_0x2E_46 - 1);
  ApplyPendingSpellLevel(spell);
}

// Stops at 0 instead of wrapping to 65535.
void CoolDownCast(Thing& spell) {
  if (spell.word_0x36_54 != 0) {
    --spell.word_0x36_54;
  }
}

Axis3D AimPoint(const Thing& caster, uint16_t yaw, uint16_t pitch, bool far) {
  Axis3D at = caster.array_0x4C_76;
  // (v*16384)>>16 is v/4 and (v*10240)>>16 is v*5/32, so a table value of 65536 gives exactly the
  // 16,384 or 10,240 that a zero pitch uses.
  const auto scaled = [far](int value) {
    // 16,384 shifts by 14; 10,240 is 5 x 2,048.
    return far ? (value * 16384) >> 16 : (value * 5 * 2048) >> 16;
  };
  int h = far ? 16384 : 10240;
  // A zero pitch skips the table, keeping the caster's z and the full horizontal length.
  if (pitch != 0) {
    at.z = static_cast<uint16_t>(at.z - scaled(Sine(pitch)));
    h = scaled(Cosine(pitch));
  }
  at.x = static_cast<uint16_t>(at.x + ((h * Sine(yaw)) >> 16));
  at.y = static_cast<uint16_t>(at.y - ((h * Cosine(yaw)) >> 16));
  return at;
}

// One sixteenth of the table value ahead along the yaw, with z put on the terrain whatever the
// caster's height; pitch plays no part.
Axis3D GroundPoint(const Thing& caster, uint16_t yaw) {
  Axis3D at = caster.array_0x4C_76;
  at.x = static_cast<uint16_t>(at.x + ((Sine(yaw) * 4096) >> 16));
  at.y = static_cast<uint16_t>(at.y - ((Cosine(yaw) * 4096) >> 16));
  at.z = static_cast<uint16_t>(TerrainHeightAt(at.x, at.y));
  return at;
}
