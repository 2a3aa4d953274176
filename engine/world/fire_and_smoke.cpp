// The short-lived effects that burn, smoke and hit: fire, smoke puffs and clouds with their
// emitters, the two rings of fire, the splash, three one-shot blasts and the two strikes on
// a wizard.
#include <algorithm>
#include <cstdint>

#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/screen_state.h"
#include "engine/world/collisions.h"
#include "engine/world/create_thing.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/terrain_effects.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"

namespace {

constexpr uint32_t kMadeByEffect = 0x80;
constexpr uint32_t kSpawnedFlameFlags = 0x10080;
constexpr unsigned kDebrisState = 0;
constexpr unsigned kCloudState = 14;
constexpr int16_t kSoundSplash = 27;
constexpr int16_t kSoundFireRing = 30;
constexpr int16_t kSoundBlast = 24;
constexpr int16_t kSoundStrike = 54;

// A blast's signed byte amount as the scans take it.
uint16_t BlastAmount(const Thing* blast) {
  // The byte is sign-extended before widening: a stored 200 reads as -56 and reaches the scans as
  // 65480.
  return static_cast<uint16_t>(static_cast<int8_t>(blast->byte_0x46_70));
}

// --- Fire ---

constexpr int32_t kFireGrowingAbove = 11;
constexpr uint32_t kLargestFireStep = 7;

void NoteDistanceToFire(const Thing* fire) {
  // Keeps, in the local player's wizard record, the smallest distance from any fire to the
  // followed wizard; this routine only ever lowers it.
  PlayerRecord& local = LocalPlayerRecord();
  // mend: a local wizard index of 1,000 or more (a save) named memory past the things.
  const Thing* wizard = FollowedThing(local.playerIndex_0x00a_2BE4_11240);
  if (wizard == nullptr) {
    return;
  }
  WizardRecord& record = local.dword_0x3E6_2BE4_12228;
  const uint32_t distance = Distance3D(fire->array_0x4C_76, wizard->array_0x4C_76);
  if (distance < record.dword_0x19A_410) {
    record.dword_0x19A_410 = distance;
  }
}

void ThrowCloud(Thing* fire) {
  // Fires with the made-by-effect bit throw no cloud and leave their seed unstepped; the others
  // throw one when the stepped seed is a multiple of 7.
  if (fire->struct_byte_0xc_12_15 & kMadeByEffect) {
    return;
  }
  if (StepThingSeed(fire) % 7 != 0) {
    return;
  }
  // SpawnEffect reads the shared SpawnPosition, so it is set first; the cloud then gets a counter
  // of 100 and a life of 15.
  SpawnPosition = fire->array_0x4C_76;
  if (Thing* cloud = SpawnEffect(kCloudState, SpawnPosition, fire->word_0x1A_26)) {
    cloud->word_0x5A_90 = static_cast<uint16_t>(cloud->word_0x5A_90 + 2);
    cloud->dword_0x10_16 = 100;
    cloud->dword_0x8 = 15;
  }
}

void BurnStep(Thing* fire) {
  NoteDistanceToFire(fire);
  // While life is above 11 the fire grows one step a turn with its frame, up to step 7; below that
  // it shrinks one step a turn to 0, and each shrinking step may throw a cloud.
  if (fire->dword_0x8 > kFireGrowingAbove) {
    if (fire->dword_0x10_16 <= kLargestFireStep - 1) {
      fire->dword_0x10_16 += 1;
      fire->word_0x5A_90 += 1;
    }
  } else if (fire->dword_0x10_16 > 0) {
    fire->dword_0x10_16 -= 1;
    fire->word_0x5A_90 -= 1;
    ThrowCloud(fire);
  }
  Axis3D& at = fire->array_0x4C_76;
  // The fire rides the ground: its height is recomputed every turn as the terrain at its x and y
  // plus its own offset.
  at.z = static_cast<uint16_t>(TerrainHeightAt(at.x, at.y) + fire->word_0x2C_44);
  if (CellTileMoveMask(MapTilePlane[CellUnder(fire)]) == 1) {
    MarkThingDead(fire);
  }
}

// --- Smoke ---

struct AnimationBounds {
  uint16_t highest;
  uint16_t lowest;
};
constexpr AnimationBounds kPuffLook{74, 67};
constexpr AnimationBounds kCloudLook{16, 9};
constexpr uint32_t kDriftTurns = 16;

void DriftSmoke(Thing* puff, AnimationBounds look) {
  if (LifeRanOut(puff)) {
    return;
  }
  // The rise slows by 4 a turn within 64 to 128: 200 gives 128, 100 gives 96 and 50 gives 64; the
  // puff never sinks below the ground.
  const int rise = std::clamp(AsSigned(puff->word_0x82_130) - 4, 64, 128);
  puff->word_0x82_130 = static_cast<uint16_t>(rise);
  Axis3D next = puff->array_0x4C_76;
  next.z = static_cast<uint16_t>(std::max<int>(next.z + rise, TerrainHeightAt(next.x, next.y)));
  puff->dword_0x10_16 += 1;
  // Drift lasts the first 15 live turns; each moves by the old speed, then the speed drops 52
  // within 30 to 1024, so 300 becomes 248, and a speed of 0 moves nothing but becomes 30.
  if (puff->dword_0x10_16 < kDriftTurns) {
    const int drift = AsSigned(puff->word_0x86_134);
    if (drift != 0) {
      const Axis3D moved = StepAlong(next, puff->word_0x1C_28, drift);
      next.x = moved.x;
      next.y = moved.y;
    }
    puff->word_0x86_134 = static_cast<uint16_t>(std::clamp(drift - 52, 30, 1024));
    if ((puff->dword_0x10_16 & 1) == 0 && puff->word_0x5A_90 < look.highest) {
      puff->word_0x5A_90 += 1;
    }
  }
  // The frame grows on even counts up to the look's highest and, once life is under 6, falls back
  // toward its lowest.
  if (puff->dword_0x8 < 6 && puff->word_0x5A_90 > look.lowest) {
    puff->word_0x5A_90 -= 1;
  }
  if (puff->struct_byte_0xc_12_15 & kThingInCell) {
    MoveEffect(puff, next);
  } else {
    SpawnPosition = next;
    LinkThingToCell(puff, &SpawnPosition);
  }
}

// --- Fire rings ---

void BurnRing(Thing* ring, uint32_t rings, bool lesser) {
  if (FirstEffectTurn(ring)) {
    ring->struct_byte_0xc_12_15 |= kEffectNoDamageScan;
    RequestThingSound(IndexOfThing(ring), -1, kSoundFireRing);
  }
  const uint32_t number = ring->dword_0x10_16;
  ring->array_0x52_82.fov = 0x200;
  ring->array_0x52_82.pitch = ring->array_0x52_82.roll = static_cast<uint16_t>(number * 192);
  // mend: a maximum life of 0 (a save) divided by zero; such a ring hands out nothing.
  const int32_t maximum = ring->dword_0x4;
  // Each turn hands out the total damage divided by the maximum life: 300 over a life of 30 gives
  // 10.
  const uint16_t amount = maximum == 0 ? 0 : static_cast<uint16_t>(ring->word_0x2A_42 / maximum);
  const int reached = ApplyAreaEffect(ring, 0, amount);
  if (lesser) {
    StepThingSeed(ring);
  } else {
    AwardEffectExperience(ring->word_0x1A_26, 9, reached);
  }
  // Ring numbers past kRingCount are clamped to it, so only that outermost ring of offsets spawns
  // flames.
  const int ringNumber = number < kRingCount ? static_cast<int>(number) : kRingCount;
  ForEachRingOffset(ringNumber, ringNumber, [&](const RingOffsetEntry& offset) {
    SpawnPosition = ScatterPosition(ring, offset, 160);
    if (Thing* flame = SpawnEffect(kDebrisState, SpawnPosition, ring->word_0x1A_26)) {
      flame->word_0x1C_28 = ring->word_0x1C_28;
      flame->struct_byte_0xc_12_15 |= kSpawnedFlameFlags;
      flame->array_0x52_82.pitch = flame->array_0x52_82.roll = 0x200;
      flame->dword_0x10_16 = 0;
    }
  });
  // The ring number advances by 2 modulo rings: 11 gives 0, 2, 4, 6, 8, 10, 1, 3, 5, 7, 9, and 7
  // gives 0, 2, 4, 6, 1, 3, 5.
  ring->dword_0x10_16 = (number + 2) % rings;
}

// --- Strikes ---

constexpr uint16_t kStrikeShake = static_cast<uint16_t>(-80);
constexpr uint8_t kMostStrikes = 3;
constexpr uint8_t kStackTimer = 8;
constexpr uint8_t kShakeTimer = 10;
constexpr uint8_t kStrikeFlash = 3;

// The wizard a strike names, or null (then the strike just dies).
// mend: a target index of 1,000 or more (a save) named memory past the things, and a
// model-0 thing on the record of no player was shaken through that shared record.
Thing* StruckWizard(const Thing* strike) {
  Thing* target = FollowedThing(strike->word_0x96_150);
  // Only a thing of subtype 0 with a wizard record counts; an index that FollowedThing rejects
  // also gives null.
  if (target == nullptr || target->subtype_0x40_64 != 0 || WizardRecordOf(target) == nullptr) {
    return nullptr;
  }
  return target;
}

void ShakeWizard(Thing* strike, Thing* wizard) {
  // The wizard's move boost becomes -80, and one of sounds 54 to 57 plays, picked by the low two
  // bits of the strike's next seed.
  wizard->dword_0xA4_164x->moveBoost_0x1E_30 = kStrikeShake;
  RequestThingSound(IndexOfThing(wizard), -1,
                    static_cast<int16_t>(kSoundStrike + (StepThingSeed(strike) & 3)));
}

}  // namespace

void SplashState_2128B0(Thing* thing) {
  // A splash whose life ran out does nothing more; otherwise its frame steps and its first live
  // turn plays the splash sound.
  if (LifeRanOut(thing)) {
    return;
  }
  StepEffectFrame(thing);
  if (FirstEffectTurn(thing)) {
    RequestThingSound(IndexOfThing(thing), -1, kSoundSplash);
  }
}

void UpdateFire(Thing* thing) {
  // The damage pass runs even on the turn the fire is marked dead, unless the no-damage-scan bit
  // is set.
  if (!LifeRanOut(thing)) {
    BurnStep(thing);
  }
  if (!(thing->struct_byte_0xc_12_15 & kEffectNoDamageScan)) {
    ApplyDamage(thing, thing->word_0x2A_42);
  }
}

void UpdateSmokePuff(Thing* thing) { DriftSmoke(thing, kPuffLook); }
void UpdateSmokeCloud(Thing* thing) { DriftSmoke(thing, kCloudLook); }

void UpdateSmokeEmitter(Thing* thing) {
  if (LifeRanOut(thing)) {
    return;
  }
  const Axis3D& at = thing->array_0x4C_76;
  // Both seed steps come before the subtype check, so an emitter of another subtype still advances
  // its seed while making nothing.
  const uint16_t sx = StepThingSeed(thing), sz = StepThingSeed(thing);
  Axis3D spot{static_cast<uint16_t>(at.x + sx % 160), at.y, static_cast<uint16_t>(at.z + sz % 160)};
  Thing* puff = nullptr;
  if (thing->subtype_0x40_64 == 59) {
    puff = CreatePuff(spot, 13, 13, 67, static_cast<int32_t>(StepGameSeed() % 23 + 17));
  } else if (thing->subtype_0x40_64 == 60) {
    puff = CreatePuff(spot, 14, 14, 9, static_cast<int32_t>(StepGameSeed() % 33 + 28));
  } else {
    return;
  }
  if (puff != nullptr) {
    // Whatever life CreatePuff gave, life and maximum become 32, and the rise gains 0 to 76 plus
    // the emitter's own rise.
    puff->dword_0x8 = puff->dword_0x4 = 32;
    puff->word_0x82_130 = static_cast<uint16_t>(puff->word_0x82_130 + StepThingSeed(thing) % 77 +
                                                thing->word_0x82_130);
  }
}

void UpdateFireRing(Thing* thing) {
  thing->dword_0x8 = WrappingAdd(thing->dword_0x8, -1);
  if (thing->dword_0x8 < 0) {
    MarkThingDead(thing);
    return;
  }
  BurnRing(thing, 11, false);
}

void UpdateLesserFireRing(Thing* thing) {
  thing->dword_0x8 = WrappingAdd(thing->dword_0x8, -1);
  if (thing->dword_0x8 < 0) {
    // kept: the lesser ring stays, in its state, with a negative life and does nothing.
    return;
  }
  BurnRing(thing, 7, true);
}

void OneShotBlastState_214D80(Thing* thing) {
  thing->dword_0x10_16 += 1;
  if (LifeRanOut(thing)) {
    return;
  }
  if (FirstEffectTurn(thing)) {
    AwardEffectExperience(thing->word_0x1A_26, 7, ApplyAreaEffect(thing, 0, thing->word_0x2A_42));
    RequestThingSound(IndexOfThing(thing), -1, kSoundBlast);
    // The blast hits only on its first live turn; life 1 then leaves two more calls before the one
    // that marks it dead.
    thing->dword_0x8 = 1;
  }
}

void CastleBlastState_214E20(Thing* thing) {
  thing->dword_0x10_16 += 1;
  thing->dword_0x8 = WrappingAdd(thing->dword_0x8, -1);
  if (thing->dword_0x8 < 0) {
    MarkThingDead(thing);
    return;
  }
  // A castle blast scans only on its first turn; reaching anything sets life to 0, so the next
  // call takes it below 0 and it dies.
  if (FirstEffectTurn(thing) && ApplyAreaEffect(thing, 3, BlastAmount(thing)) > 0) {
    thing->dword_0x8 = 0;
  }
}

void WizardBlastState_214E80(Thing* thing) {
  thing->dword_0x10_16 += 1;
  if (LifeRanOut(thing)) {
    return;
  }
  StepEffectFrame(thing);
  if (ApplyAreaEffect(thing, 4, BlastAmount(thing)) > 0) {
    thing->dword_0x8 = 0;
  }
}

void WizardStrikeState_219E70(Thing* thing) {
  if (Thing* wizard = StruckWizard(thing)) {
    WizardRecord& record = *wizard->dword_0xA4_164x;
    // Strikes stack to 3, and only the first shakes the wizard; for the local player the flash
    // grows as 57n + 85 (142, 199, 256), and the stack timer resets to 8 on every strike, even at
    // the cap.
    if (record.moveSpeed_0x14C_332 < kMostStrikes) {
      if (record.moveSpeed_0x14C_332 == 0) {
        ShakeWizard(thing, wizard);
      }
      record.moveSpeed_0x14C_332 += 1;
      if (record.playerColorIndex_0x38_56 == LocalPlayerSlot()) {
        PaletteEffect = kStrikeFlash;
        PaletteEffectAmount = static_cast<uint16_t>(record.moveSpeed_0x14C_332 * 57 + 85);
      }
    }
    record.moveSpeedCounter_0x14D_333 = kStackTimer;
  }
  MarkThingDead(thing);
}

void WizardStrikeState_219F70(Thing* thing) {
  if (Thing* wizard = StruckWizard(thing)) {
    WizardRecord& record = *wizard->dword_0xA4_164x;
    // Shake and damage come only while the counter is 0; later strikes just hold it at 1 and reset
    // the timer to 10.
    if (record.mobilizeCounter_0x14E_334 == 0) {
      ShakeWizard(thing, wizard);
      WriteDamageSlot(wizard, thing->word_0x2A_42, thing->word_0x1A_26);
    }
    record.mobilizeCounter_0x14E_334 = 1;
    record.mobilizeCounter2_0x150_336 = kShakeTimer;
  }
  MarkThingDead(thing);
}
