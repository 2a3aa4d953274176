// The human wizard's turn: castle contact, its controls and hand casts, hits, the flight
// and the regeneration of life and mana.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/actors/actors.h"
#include "engine/actors/players/players.h"
#include "engine/actors/spells/spells.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/world/update_all_things.h"

namespace {

// Bits of the control word read from entityIndex_0x0 each turn.
constexpr uint32_t kFaster = 0x1, kSlower = 0x2, kStrafeLeft = 0x4, kStrafeRight = 0x8;
constexpr uint32_t kCastLeft = 0x10, kCastRight = 0x20, kCastSelected = 0x40;
constexpr uint32_t kLeftHand = 0x100, kRightHand = 0x200;
// Gives one turn of the contact regeneration rates; SetNextRegeneration clears it.
constexpr uint32_t kBoostedRegeneration = 0x1000;  // flag byte 1, bit 4
constexpr int16_t kSpeedLimit = 80;
constexpr int16_t kControlStep = 16;
constexpr int16_t kStrafeDecay = 4;
constexpr uint8_t kChargeLimit = 200;
// Turns of hit immunity after touching the castle.
constexpr uint16_t kContactImmunity = 2;
constexpr uint8_t kDyingState = 2;
constexpr int16_t kDyingSound = 16;
constexpr int kDyingScene = 4;

// |a - b| of two 16-bit coordinates, the difference wrapped to 16 bits first.
int Gap(uint16_t a, uint16_t b) { return std::abs(static_cast<int16_t>(a - b)); }
// The sum of two extents, taken as a signed 16-bit value.
int Sum(uint16_t a, uint16_t b) { return static_cast<int16_t>(a + b); }

bool TouchesCastle(const Thing& wizard, const Thing& castle) {
  const Axis3D& w = wizard.array_0x4C_76;
  const Axis3D& c = castle.array_0x4C_76;
  const ViewAngles& wb = wizard.array_0x52_82;
  const ViewAngles& cb = castle.array_0x52_82;
  // Each axis is tested for overlap: x against the pitch extents, y against roll, and z between
  // positions lifted by yaw against fov. Gap(10, 65530) is 16 after the wrap.
  return Gap(c.x, w.x) < Sum(cb.pitch, wb.pitch) && Gap(c.y, w.y) < Sum(cb.roll, wb.roll) &&
         Gap(static_cast<uint16_t>(w.z + wb.yaw), static_cast<uint16_t>(c.z + cb.yaw)) <
             Sum(cb.fov, wb.fov);
}

void HandOverHit(Thing& wizard, Thing& castle) {
  ThingInteractionSlots& hit = wizard.str_0x5E_94;
  if (hit.word_0x62_98 == 0) {
    return;
  }
  ThingInteractionSlots& castleHit = castle.str_0x5E_94;
  // The wizard's damage is added to a hit the castle already has pending, or replaces the castle's
  // old value, and the castle's attacker becomes the wizard's.
  castleHit.dword_0x5E_94 =
      castleHit.word_0x62_98 != 0 ? castleHit.dword_0x5E_94 + hit.dword_0x5E_94 : hit.dword_0x5E_94;
  castleHit.word_0x62_98 = hit.word_0x62_98;
}

void TakeHits(Thing* wizard, WizardRecord& record) {
  // While immune, the whole hit block is zeroed each turn: contact sets 2, so this turn's hits and
  // the next turn's are discarded.
  if (record.word_0x159_345 != 0) {
    std::memset(&wizard->str_0x5E_94, 0, sizeof wizard->str_0x5E_94);
    --record.word_0x159_345;
  } else {
    WizardCollect(wizard);
  }
  // Rises by one each unpaused turn and stops at 200.
  if (record.byte_0x154_340 < kChargeLimit) {
    ++record.byte_0x154_340;
  }
}

// A counter one lower, at least 0 (the members are packed: no references to them).
template <typename T>
T Lowered(T counter) {
  return counter != 0 ? static_cast<T>(counter - 1) : counter;
}

void Regenerate(Thing& wizard, WizardRecord& record) {
  // Mana grows at the rate SetNextRegeneration chose on the previous turn.
  wizard.dword_0x90_144 += wizard.dword_0x88_136;
  // A hit sets this to 16, so life does not regenerate for 16 turns afterwards.
  if (record.dword_0x18D_397 != 0) {
    --record.dword_0x18D_397;
  } else {
    wizard.dword_0x8 += static_cast<int16_t>(record.lifeRegen_0x163_355);
  }
  record.word_0x24C_588 = Lowered(record.word_0x24C_588);
  const int32_t maxMana = static_cast<int32_t>(wizard.dword_0x8C_140);
  const int32_t mana = static_cast<int32_t>(wizard.dword_0x90_144);
  wizard.dword_0x90_144 = static_cast<uint32_t>(std::min(std::max(mana, 0), maxMana));
  const int32_t life = wizard.dword_0x8, maxLife = wizard.dword_0x4;
  wizard.dword_0x8 = std::min(std::max(life, -1), maxLife);
  record.dword_0x16D_365 = Lowered(record.dword_0x16D_365);
  record.word_0x248_584 = Lowered(record.word_0x248_584);
}

void SetNextRegeneration(Thing& wizard, WizardRecord& record, bool contact) {
  const int32_t maxMana = static_cast<int32_t>(wizard.dword_0x8C_140);
  // Contact or the boost flag gives the fast rates for one turn: 400,000 maximum mana regains
  // 2,000 a turn instead of 200, and 5,000 maximum life regains 20 instead of 2.
  if (contact || (wizard.struct_byte_0xc_12_15 & kBoostedRegeneration)) {
    wizard.dword_0x88_136 = static_cast<uint32_t>(std::max(maxMana / 200, 1000));
    record.lifeRegen_0x163_355 = static_cast<uint16_t>(wizard.dword_0x4 / 250);
    wizard.struct_byte_0xc_12_15 &= ~kBoostedRegeneration;
  } else {
    wizard.dword_0x88_136 = static_cast<uint32_t>(std::max(maxMana / 2000, 100));
    record.lifeRegen_0x163_355 = static_cast<uint16_t>(wizard.dword_0x4 / 2000);
  }
}

void WantedSpeed(WizardRecord& record, uint32_t controls) {
  // Set to 1 only on a turn when the speed changed.
  record.word_0xe_14 = 0;
  const int16_t speed = static_cast<int16_t>(record.speed_0xc_12);
  int step = 0;
  if ((controls & kFaster) && speed < kSpeedLimit) {
    step = 1;
  }
  // When both keys are pressed, slower wins.
  if ((controls & kSlower) && speed > -kSpeedLimit) {
    step = -1;
  }
  if (step != 0) {
    record.speed_0xc_12 = static_cast<uint16_t>(
        std::clamp<int>(speed + kControlStep * step, -kSpeedLimit, kSpeedLimit));
    record.word_0xe_14 = 1;
  }
}

void Strafe(WizardRecord& record, uint32_t controls) {
  int strafe = static_cast<int16_t>(record.strafeSpeed_0x10_16);
  // Right wins over left.
  const int step = (controls & kStrafeRight) ? 1 : (controls & kStrafeLeft) ? -1 : 0;
  if (step != 0) {
    strafe += kControlStep * step;
  } else if (std::abs(strafe) <= kStrafeDecay) {
    strafe = 0;
  } else {
    strafe += strafe > 0 ? -kStrafeDecay : kStrafeDecay;
  }
  record.strafeSpeed_0x10_16 =
      static_cast<uint16_t>(std::clamp<int>(strafe, -kSpeedLimit, kSpeedLimit));
}

// mend: a hand or selection outside the 26 kinds (packets) read past the spell slots; such
// a press casts nothing.
void CastFromHand(Thing* wizard, const WizardRecord& record, int16_t hand, uint32_t handBit) {
  const int kind = HandSpell(hand);
  if (kind < 0) {
    return;
  }
  if (Thing* spell = HeldSpellObject(record.str_611, kind)) {
    WizardHandCast(wizard, spell, handBit);
  }
}

void StartDying(Thing* wizard, const WizardRecord& record) {
  wizard->byte_0x45_69 = kDyingState;
  // The fall starts from rest; WizardDying reads this word as the fall and lowers it by 2 each
  // turn.
  wizard->word_0x2C_44 = 0;
  RequestThingSound(static_cast<uint16_t>(ThingIndex(wizard)), -1, kDyingSound);
  if (IsLocalWizard(record)) {
    ShellServices.publishScene(kDyingScene);
  }
}

}  // namespace

void WizardSpellTimers(Thing* wizard) {
  WizardRecord* record = WizardRecordOf(wizard);
  if (record == nullptr) {
    return;
  }
  const uint32_t controls = record->entityIndex_0x0;
  WantedSpeed(*record, controls);
  Strafe(*record, controls);
  const SpellBook& book = record->str_611;
  if (controls & kCastLeft) {
    // All three casts can fire in one turn; the selected spell casts with the left-hand bit.
    CastFromHand(wizard, *record, book.SpellIndexLeft_0x451_1105, kLeftHand);
  }
  if (controls & kCastRight) {
    CastFromHand(wizard, *record, book.SpellIndexRight_0x453_1107, kRightHand);
  }
  if (controls & kCastSelected) {
    CastFromHand(wizard, *record, book.spellIndex_0x458_1112, kLeftHand);
  }
}

void WizardPlayerUpdate(Thing* wizard) {
  WizardRecord* record = WizardRecordOf(wizard);
  if (record == nullptr) {
    return;
  }
  wizard->word_0x84_132 = kSpeedLimit;
  const bool paused = GamePaused();
  Thing* castle = WizardCastle(*record);
  // While paused there is no contact, no hits and no regeneration, but the controls, the flight
  // and the death check still run.
  const bool contact = !paused && castle != nullptr && TouchesCastle(*wizard, *castle);
  WizardSpellTimers(wizard);
  if (!paused) {
    if (contact) {
      // The hit goes to the castle before TakeHits, so the immunity set here then zeroes it on the
      // wizard.
      HandOverHit(*wizard, *castle);
      record->word_0x159_345 = kContactImmunity;
    }
    TakeHits(wizard, *record);
  }
  // Flight runs after the hits, so this turn's knock-back boost takes effect at once.
  WizardFlightPhysics(wizard);
  if (wizard->dword_0x8 < 0) {
    // A dying wizard skips regeneration.
    StartDying(wizard, *record);
    return;
  }
  if (paused) {
    return;
  }
  Regenerate(*wizard, *record);
  // The rates chosen here are applied by the next turn's Regenerate.
  SetNextRegeneration(*wizard, *record, contact);
}
