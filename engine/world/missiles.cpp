// The class-9 missiles: what spells, creatures and effects launch. A missile picks a target
// on its first turn, homes on it within its kind's turn limits, collides with the first thing
// in its way, with the ground or with a cave ceiling, and then makes its impact effect (the
// class and creation index its launcher wrote into it). Shields reflect it back at its
// owner, spell turrets absorb it, water swallows most kinds, and the wizards' shot counts
// and spell experience follow where it ends.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/collisions.h"
#include "engine/world/create_thing.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/steering.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_motion.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/world.h"

namespace {

// Set on the first turn that runs the one-time work: the target search in Steer, or the launch
// sound in AreaBlastFlightState_2482E0. It is never cleared, so a missile that loses its target
// afterwards does not search again.
constexpr uint32_t kAcquired = 0x2;           // flag byte 0 bit 1: the first turn's search ran
// OfferPlayerThings skips any player thing with this bit set, whatever its score.
constexpr uint32_t kUntargetable = 0x20;      // flag byte 0 bit 5 of a player thing
// Shielded tests for either bit. ReflectMissile and BoltDamage then read the single bits to choose
// how the shield acts.
constexpr uint32_t kShieldBits = 0x8010;      // bits 4 and 15
// When this bit is clear, ReflectMissile adds a random turn to the heading and leaves the damage
// word as it is.
constexpr uint32_t kReflectingShield = 0x10;  // bit 4: doubles instead of spreading
// BoltDamage quarters the damage under this bit when the shield mana is at least a quarter of the
// bolt's. Without the bit it halves the damage at an eighth.
constexpr uint32_t kStrongShield = 0x8000;    // bit 15
// ORed into each trail puff's flags by both trail states. Any bits already set stay set.
constexpr uint32_t kTrailFlags = 0x10080;     // bits 7 and 16 of a trail puff
// FireballFlight tests this flag in the hit thing's kind record before Impact runs. HandOver
// therefore copies the lowered damage into the effect.
constexpr uint8_t kMarkedByMissiles = 16;     // kind-record flag: a hit makes damage 1
// The largest 32-bit value. Choice starts at this score and Offer needs a strictly lower one, so a
// candidate scored kNotEligible is never chosen.
constexpr uint32_t kNotEligible = 0xFFFFFFFF;
// Passed as both the yaw and the pitch cone to most scans. ScoreAt compares it against
// AngleDifference results.
constexpr int kFullCone = 113;
// ScoreAt compares this with the horizontal distance only. The z difference never excludes a
// target.
constexpr uint32_t kFarthestTarget = 5120;
// FindSpellMarker accepts a turret only when the heading from the missile to it is within this
// angle of the missile's current heading.
constexpr int kMarkerCone = 170;
// Written into the effect's target word by the bolt and long-flight states when the missile hit
// nothing. It keeps the word from ever being left at a stale index.
constexpr uint16_t kNothingHit = 44546;
// A turret whose spell word holds this value is open. AbsorbIntoMarker writes an 8-bit spell kind
// over it, and such a kind can never equal 0xFFFF, so the turret closes.
constexpr uint16_t kUnsetSpell = 0xFFFF;
// IsOpenSpellTurret and MarkerHunterFlightState_248960 need this model together with class 10.
constexpr uint8_t kSpellTurretModel = 78;
// MarkerHunterFlightState_248960 writes this into the parameter byte of a turret it reaches.
constexpr uint8_t kSpellTurretFall = 8;
// LaySegments lays this many segments along each traced step and divides the step's vector by it.
constexpr int kBoltSegmentsPerStep = 8;
// mend: a saved life of millions traced a bolt for seconds; 125 steps already ask for more
// segments than the table holds.
constexpr int kMostBoltSteps = static_cast<int>(kThingCount) / kBoltSegmentsPerStep;

// Sounds.
constexpr int16_t kAbsorbSound = 26;
// Played at the shield thing when ReflectMissile succeeds.
constexpr int16_t kReflectSound = 28;
// AreaBlastFlightState_2482E0 picks between these two sounds by the parity of the game seed word,
// read just before the seed steps.
constexpr int16_t kBlastSoundEven = 33;
constexpr int16_t kBlastSoundOdd = 34;

// Spell kinds that a variant feeds with experience.
constexpr uint8_t kFireballSpell = 0;
// Awarded by ManaSeekerFlightState_246F60 and HitOnlyFlightState_2484C0 on a hit.
constexpr uint8_t kManaSeekerSpell = 1;
// Passed to AwardHit by the long-flight and bolt-strike states.
constexpr uint8_t kBoltSpell = 7;
// Awarded to the shield thing, not the missile's owner, each time a reflection succeeds.
constexpr uint8_t kShieldSpell = 8;

// Reinterprets 16 bits as two's complement, so 0xFFFF gives -1 and 0x8000 gives -32768.
int16_t Signed(uint16_t value) { return static_cast<int16_t>(value); }
// The missile's kind is its model byte. Every kind list in this file is matched against it.
uint8_t KindOf(const Thing* missile) { return missile->subtype_0x40_64; }
// Truncates the table index to the 16 bits that the index fields hold.
uint16_t IndexOf(const Thing* thing) { return static_cast<uint16_t>(ThingIndex(thing)); }

// A linear scan of a short literal list. It returns false for an empty list.
bool IsOneOf(uint8_t kind, std::initializer_list<uint8_t> kinds) {
  for (const uint8_t k : kinds) {
    if (k == kind) {
      return true;
    }
  }
  return false;
}

// The kinds that spell turrets lock and absorb.
bool Lockable(uint8_t kind) { return IsOneOf(kind, {0, 2, 3, 4, 5, 8, 9, 12, 22, 23, 26, 28, 30}); }
// The kinds whose shots and hits the wizard's statistics count.
bool Counted(uint8_t kind) { return IsOneOf(kind, {0, 1, 3, 7, 8, 9, 12, 17, 25, 28}); }
// The kinds that make their impact on water instead of splashing.
bool ImpactOnWater(uint8_t kind) { return IsOneOf(kind, {4, 22, 24, 26}); }

// The thing a followed index names; null for 0 and past the table (a damaged save).
Thing* Followed(uint16_t index) { return index != 0 ? FollowedThing(index) : nullptr; }
// The owner is the thing followed through word_0x1A_26. It is null when that word is 0.
Thing* OwnerOf(const Thing* missile) { return Followed(missile->word_0x1A_26); }
// Class 3 with a model no higher than `highestModel`. CountShot passes 0, so only model 0 counts
// there, while IsWizard accepts models 0 and 1.
bool IsPlayerThing(const Thing* thing, int highestModel) {
  return thing != nullptr && thing->type_0x3F_63 == 3 && thing->subtype_0x40_64 <= highestModel;
}
// A wizard or a computer wizard (models 0 and 1).
bool IsWizard(const Thing* thing) { return IsPlayerThing(thing, 1); }

// mend: the launching spell object counts only while it is one (class 15); a reused slot
// named a stranger whose model became a spell kind.
Thing* LaunchingSpellObject(const Thing* missile) {
  Thing* object = Followed(missile->word_0x26_38);
  return object != nullptr && object->type_0x3F_63 == 15 ? object : nullptr;
}

// The range comes from the thing's kind record. A null thing or a missing record gives 0, and an
// unsigned distance is never below 0, so every range check against it fails.
int RangeOf(const Thing* thing) {
  return thing != nullptr && thing->dword_0xA0_160x != nullptr ? thing->dword_0xA0_160x->range : 0;
}

// The aim point is the thing's position with z raised by the signed `yaw` member of array_0x52_82.
// Model 2 keeps its z unchanged.
Axis3D BoxMiddle(const Thing* target) {
  Axis3D aim = target->array_0x4C_76;
  if (target->subtype_0x40_64 != 2) {
    aim.z = static_cast<uint16_t>(aim.z + Signed(target->array_0x52_82.yaw));
  }
  return aim;
}

// Only the wanted heading and pitch are set here. Steer, TurnOnFirstTurn or SteerTowards later
// turn the actual angles toward them.
void WantAt(Thing* missile, const Axis3D& aim) {
  missile->word_0x20_32 = HeadingTo(missile->array_0x4C_76, aim);
  missile->word_0x22_34 = PitchAngle(missile->array_0x4C_76, aim);
}

// Always one point, credited to the thing index given, which may be a shield thing rather than a
// missile's owner.
void Award(uint16_t thing, uint8_t spellKind) {
  ActorServices.spellAwardExperience(thing, spellKind, 1);
}

// The position is copied into a local, and CreateFromCreationRow receives that copy rather than
// the missile's own field.
Thing* CreateAt(const Thing* missile, unsigned thingClass, unsigned index) {
  Axis3D at = missile->array_0x4C_76;
  return CreateFromCreationRow(thingClass, index, at);
}

// --- Targets ---

uint32_t Square(int32_t value) {
  // The cast to unsigned gives the right square for negatives: -3 gives 9. Any int16 difference
  // squared still fits in 32 bits.
  return static_cast<uint32_t>(value) * static_cast<uint32_t>(value);
}

// Lower is better; kNotEligible outside the cones or beyond 5,120.
uint32_t ScoreAt(const Thing* missile, const Axis3D& aim, int yawCone, int pitchCone) {
  // Scores by the distance d and the yaw and pitch differences from the missile's current heading.
  // Closer and more centred targets score lower.
  const Axis3D& at = missile->array_0x4C_76;
  const int yaw = AngleDifference(missile->word_0x1C_28, HeadingTo(at, aim));
  const int pitch = AngleDifference(missile->word_0x1E_30, PitchAngle(at, aim));
  // The cone test comes first, so out-of-cone targets are rejected without a square root.
  if (yaw > yawCone || pitch > pitchCone) {
    return kNotEligible;
  }
  // Each difference is wrapped through 16 bits, so positions across the map's wrap stay near. With
  // aim.x 10 and at.x 65530, dx is 16.
  const int dx = Signed(static_cast<uint16_t>(aim.x - at.x));
  const int dy = Signed(static_cast<uint16_t>(aim.y - at.y));
  const int32_t d = static_cast<int32_t>(IntegerSqrt(Square(dx) + Square(dy)));
  if (static_cast<uint32_t>(d) > kFarthestTarget) {
    return kNotEligible;
  }
  // Each part squares d times a sine or cosine shifted down 16 bits. Sine parts are multiplied by
  // 4 before squaring, so off-axis angles weigh 16 times their cosine parts. A near target
  // slightly off the nose can lose to a farther one dead ahead.
  const auto part = [d](int32_t sine, int scale) {
    return Square(static_cast<int32_t>((int64_t{d} * sine * scale) >> 16));
  };
  return part(SineOf(pitch), 4) + part(CosineOf(yaw), 1) + part(SineOf(yaw), 4) +
         part(CosineOf(pitch), 1);
}

// TargetScore for most targets (aimed at the box middle), TargetScoreFlat for castles.
uint32_t TargetScore(const Thing* missile, const Thing* target, int yawCone, int pitchCone) {
  // Every target is scored at its BoxMiddle point, not at its raw position.
  return ScoreAt(missile, BoxMiddle(target), yawCone, pitchCone);
}

// A running minimum over candidates offered in a fixed order. A null target means nothing scored
// below kNotEligible.
struct Choice {
  Thing* target = nullptr;
  uint32_t score = kNotEligible;
  void Offer(Thing* candidate, uint32_t candidateScore) {
    if (candidateScore < score) {  // on equal scores the earlier candidate stays
      score = candidateScore;
      target = candidate;
    }
  }
};

// Compares the raw owner words, so two unowned things, both 0, count as the same owner.
bool OwnedBy(const Thing* thing, uint16_t owner) { return thing->word_0x1A_26 == owner; }

// The player things a kind may aim at: living, not hidden from missiles, not the owner's;
// `reach` 0 means any distance, else the 3-D distance must stay below it.
template <typename Within>
void OfferPlayerThings(const Thing* missile, Choice& choice, int yawCone, int pitchCone,
                       Within within) {
  // The owner word is read once, and the loop skips the owner's things, so a missile never picks
  // its own side.
  const uint16_t owner = missile->word_0x1A_26;
  ForEachInList(TurnThingLists[kTurnListLivingPlayers], [&](Thing* thing) {
    if (OwnedBy(thing, owner) || (thing->struct_byte_0xc_12_15 & kUntargetable) ||
        !IsLiving(thing) || !within(thing)) {
      return;
    }
    choice.Offer(thing, TargetScore(missile, thing, yawCone, pitchCone));
  });
}

// Creatures of every kind list but the segmented kind 22 that are awake and no ally's
// summoned helper.
void OfferCreatures(const Thing* missile, Choice& choice, int yawCone, int pitchCone) {
  // Player things are offered before creatures in ChooseTarget. On an equal score the player thing
  // is kept.
  const uint16_t owner = missile->word_0x1A_26;
  for (int kind = 0; kind < kCreatureKindLists; ++kind) {
    // List 22 is left out here because OfferSegments walks each head's chain and scores every
    // segment.
    if (kind == 22) {
      continue;
    }
    ForEachInList(CreatureKindLists[kind], [&](Thing* creature) {
      // A zero byte_0x39_57 rules a creature out, and so does a byte_0x49_73 of 14 when its
      // word_0x28_40 names the missile's owner.
      if (OwnedBy(creature, owner) || creature->byte_0x39_57 == 0 ||
          (creature->byte_0x49_73 == 14 && creature->word_0x28_40 == owner)) {
        return;
      }
      choice.Offer(creature, TargetScore(missile, creature, yawCone, pitchCone));
    });
  }
}

// Scores every chain member of each list-22 head that the missile's owner does not own. It uses
// full cones and checks no wake byte.
void OfferSegments(const Thing* missile, Choice& choice) {
  const uint16_t owner = missile->word_0x1A_26;
  ForEachInList(CreatureKindList(22), [&](Thing* head) {
    ForEachChainMember(head, [&](Thing* segment) {
      if (!OwnedBy(segment, owner)) {
        choice.Offer(segment, TargetScore(missile, segment, kFullCone, kFullCone));
      }
    });
  });
}

// Offers mana things and buildings that belong to another player and whose byte_0x39_57 is
// nonzero.
void OfferMana(const Thing* missile, Choice& choice) {
  const uint16_t owner = missile->word_0x1A_26;
  ForEachInList(TurnThingLists[kTurnListMana], [&](Thing* mana) {
    const uint8_t model = mana->subtype_0x40_64;
    // Model 39 keeps its owner in the player field and model 57 in word_0x28_40. Any other model
    // falls back to the missile's own owner and is dropped by the test below.
    const uint16_t manaOwner = model == 39   ? mana->playerEntityIndex_0x94_148
                               : model == 57 ? mana->word_0x28_40
                                             : owner;
    if ((model == 39 || model == 57) && manaOwner != owner && mana->byte_0x39_57 != 0) {
      choice.Offer(mana, TargetScore(missile, mana, kFullCone, kFullCone));
    }
  });
  // Only building model 45 counts, owned through its player field.
  ForEachInList(TurnThingLists[kTurnListBuildings], [&](Thing* building) {
    if (building->subtype_0x40_64 == 45 && building->playerEntityIndex_0x94_148 != owner &&
        building->byte_0x39_57 != 0) {
      choice.Offer(building, TargetScore(missile, building, kFullCone, kFullCone));
    }
  });
}

// A creature is excluded when its model is 12-15, 22, 23, 26 or 27, or 25 with a nonzero parameter
// byte. It is also excluded when byte_0x49_73 is 13, 14, 16 or 17, or when byte_0x45_69 is 232.
bool ExcludedFromKind25(const Thing* creature) {
  const uint8_t kind = creature->subtype_0x40_64;
  return (kind >= 12 && kind <= 15) || IsOneOf(kind, {22, 23, 26, 27}) ||
         (kind == 25 && creature->byte_0x46_70 != 0) ||
         IsOneOf(creature->byte_0x49_73, {13, 14, 16, 17}) || creature->byte_0x45_69 == 232;
}

// Unlike OfferCreatures, this loop skips no list. Exclusion goes by model and state through
// ExcludedFromKind25.
void OfferKind25Creatures(const Thing* missile, Choice& choice) {
  const uint16_t owner = missile->word_0x1A_26;
  for (int kind = 0; kind < kCreatureKindLists; ++kind) {
    ForEachInList(CreatureKindLists[kind], [&](Thing* creature) {
      if (!OwnedBy(creature, owner) && creature->byte_0x39_57 != 0 &&
          !ExcludedFromKind25(creature)) {
        choice.Offer(creature, TargetScore(missile, creature, kFullCone, kFullCone));
      }
    });
  }
}

// Picks the candidate sets by missile kind. A kind not named in any branch gets no target, so
// AcquireTarget returns 0 and the missile flies straight.
Choice ChooseTarget(const Thing* missile) {
  Choice choice;
  const auto anywhere = [](const Thing*) { return true; };
  // The owner's range is looked up anew for each candidate. A missile whose owner is gone or has
  // no record accepts nobody.
  const auto withinOwnersRange = [missile](const Thing* thing) {
    const uint32_t range = static_cast<uint32_t>(RangeOf(OwnerOf(missile)));
    return Distance3D(missile->array_0x4C_76, thing->array_0x4C_76) < range;
  };
  const uint8_t kind = KindOf(missile);
  if (IsOneOf(kind, {0, 3, 4, 18, 19, 22, 26, 28, 30})) {
    OfferPlayerThings(missile, choice, kFullCone, kFullCone, anywhere);
    OfferCreatures(missile, choice, kFullCone, kFullCone);
    // Segments are offered only when no player thing or creature qualified, so any eligible one
    // wins over a segment regardless of score.
    if (choice.target == nullptr) {
      OfferSegments(missile, choice);
    }
  } else if (kind == 1 || kind == 17) {
    OfferMana(missile, choice);
    if (choice.target == nullptr) {
      OfferSegments(missile, choice);
    }
  } else if (IsOneOf(kind, {7, 8, 11, 12})) {
    OfferPlayerThings(missile, choice, kFullCone, kFullCone, withinOwnersRange);
  } else if (kind == 9) {
    // The reach is the signed word_0x84_132 times dword_0x4, computed in 64 bits so the product
    // cannot overflow. With 40 and 30 the reach is 1,200.
    const int64_t reach = int64_t{Signed(missile->word_0x84_132)} * missile->dword_0x4;
    OfferPlayerThings(missile, choice, kFullCone, kFullCone, [&](const Thing* thing) {
      return Distance3D(missile->array_0x4C_76, thing->array_0x4C_76) < reach;
    });
    // Creatures are offered with a pitch cone of 512 instead of kFullCone.
    OfferCreatures(missile, choice, kFullCone, 512);
  } else if (kind == 16) {
    // A yaw cone of 256 for both player things and creatures. Player things must also be within
    // the owner's range.
    OfferPlayerThings(missile, choice, 256, kFullCone, withinOwnersRange);
    OfferCreatures(missile, choice, 256, kFullCone);
  } else if (kind == 25) {
    OfferKind25Creatures(missile, choice);
  }
  return choice;
}

// Returns 1 when a target was chosen and 0 otherwise. It stores the target's index in
// word_0x96_150, which LiveTarget follows on later turns, and sets the wanted angles toward it.
int AcquireTarget(Thing* missile) {
  Thing* target = ChooseTarget(missile).target;
  if (target == nullptr) {
    return 0;
  }
  missile->word_0x96_150 = IndexOf(target);
  WantAt(missile, BoxMiddle(target));
  // A chosen class-5 model-0 target gets 32 written into byte_0x3D_61.
  if (target->type_0x3F_63 == 5 && target->subtype_0x40_64 == 0) {
    target->byte_0x3D_61 = 32;
  }
  // Castles share the record of no player, which WizardRecordOf withholds.
  if (IsWizard(target)) {
    if (WizardRecord* record = WizardRecordOf(target)) {
      // The chosen wizard's record gets 100 in word_0x36_54.
      record->word_0x36_54 = 100;
    }
  }
  return 1;
}

// Open means a class-10 turret of kSpellTurretModel whose word_0x32_50 names the missile's owner
// and whose spell word is still kUnsetSpell.
bool IsOpenSpellTurret(const Thing* thing, uint16_t owner) {
  return thing->type_0x3F_63 == 10 && thing->subtype_0x40_64 == kSpellTurretModel &&
         thing->word_0x32_50 == owner && thing->word_0x36_54 == kUnsetSpell;
}

// Returns 1 and aims at the open turret nearest to the owner, not to the missile. The turret must
// lie within the owner's range and within kMarkerCone of the missile's heading. Of equally near
// turrets, the first in the list is kept.
int FindSpellMarker(Thing* missile) {
  const Thing* owner = OwnerOf(missile);
  if (!Lockable(KindOf(missile)) || owner == nullptr || owner->type_0x3F_63 != 3) {
    return 0;
  }
  // Starting `nearest` at the owner's range means only turrets strictly closer than that range can
  // win. A range of 0 finds none.
  uint32_t nearest = static_cast<uint32_t>(RangeOf(owner));
  Thing* marker = nullptr;
  ForEachInList(TurnThingLists[kTurnListMarkers], [&](Thing* thing) {
    if (!IsOpenSpellTurret(thing, missile->word_0x1A_26)) {
      return;
    }
    const uint32_t distance = Distance3D(owner->array_0x4C_76, thing->array_0x4C_76);
    const uint16_t direction = HeadingTo(missile->array_0x4C_76, thing->array_0x4C_76);
    if (distance < nearest && AngleDifference(missile->word_0x1C_28, direction) < kMarkerCone) {
      nearest = distance;
      marker = thing;
    }
  });
  if (marker == nullptr) {
    return 0;
  }
  missile->word_0x96_150 = IndexOf(marker);
  WantAt(missile, BoxMiddle(marker));
  return 1;
}

// Returns 1 when the hit thing is an open turret of the missile's owner and the kind is lockable.
// It makes a class-10 index-0 effect and plays a sound. The caller must then kill the missile.
int AbsorbIntoMarker(Thing* missile, Thing* hit) {
  if (!Lockable(KindOf(missile)) || hit == nullptr ||
      !IsOpenSpellTurret(hit, missile->word_0x1A_26)) {
    return 0;
  }
  CreateAt(missile, 10, 0);
  RequestThingSound(IndexOf(missile), -1, kAbsorbSound);
  if (Thing* object = LaunchingSpellObject(missile)) {
    // The turret stores the spell object's model and parameter. The object's word_0x2E_46 is set
    // to 1. With no live spell object the turret stays open.
    hit->word_0x36_54 = object->subtype_0x40_64;
    hit->word_0x34_52 = object->byte_0x46_70;
    object->word_0x2E_46 = 1;
  }
  return 1;
}

// --- Shields ---

bool Shielded(const Thing* thing) { return (thing->struct_byte_0xc_12_15 & kShieldBits) != 0; }

// True for kind 13, or when the impact effect is class 10 with one of the listed creation indices.
bool Reflectable(const Thing* missile) {
  return KindOf(missile) == 13 ||
         (missile->byte_0x43_67 == 10 &&
          IsOneOf(missile->byte_0x44_68, {0, 1, 9, 11, 15, 16, 17, 22, 67, 71, 89}));
}

// Returns 1 after a reflection, 0 when the shield is too weak or the missile cannot be reflected.
// The shield pays a quarter of the missile's mana: a 400-mana missile costs 100, so a shield with
// 250 keeps 150, and one with 90 fails.
int ReflectMissile(Thing* missile, Thing* hit, int spread, int offset) {
  const int32_t quarter = static_cast<int32_t>(missile->dword_0x90_144) / 4;
  if (static_cast<int32_t>(hit->dword_0x90_144) < quarter || !Reflectable(missile)) {
    return 0;
  }
  RequestThingSound(IndexOf(hit), -1, kReflectSound);
  Award(IndexOf(hit), kShieldSpell);
  hit->dword_0x90_144 =
      static_cast<uint32_t>(WrappingAdd(static_cast<int32_t>(hit->dword_0x90_144), -quarter));
  // The heading gains 1024 and the angle wraps in 16 bits.
  missile->word_0x1C_28 = static_cast<uint16_t>(missile->word_0x1C_28 + 1024);
  // The pitch is recentred into the signed range around zero, and its absolute value is negated,
  // so the new pitch is never positive.
  const int pitch = ((missile->word_0x1E_30 + 1024) & kAngleMask) - 1024;
  missile->word_0x1E_30 = static_cast<uint16_t>(-std::abs(pitch));
  if (hit->struct_byte_0xc_12_15 & kReflectingShield) {
    missile->word_0x2A_42 = static_cast<uint16_t>(missile->word_0x2A_42 * 2);
  } else {
    // Non-reflecting shields add a seeded turn of 0 to spread-1, minus offset. With 45 and 22 the
    // turn is -22 to 22, and with the fireball's 91 and 45 it is -45 to 45.
    const int turn = StepThingSeed(missile) % spread - offset;
    missile->word_0x1C_28 = static_cast<uint16_t>(missile->word_0x1C_28 + turn);
  }
  // The missile now homes on its former owner and belongs to the shield's owner. Its life is reset
  // to the maximum. Its launcher's class and model are kept in byte_0x41_65 and byte_0x42_66.
  const uint16_t formerOwner = missile->word_0x1A_26;
  const Thing& former = ThingAtIndex(formerOwner);
  missile->word_0x96_150 = formerOwner;
  missile->word_0x1A_26 = hit->word_0x1A_26;
  missile->dword_0x8 = missile->dword_0x4;
  missile->byte_0x41_65 = former.type_0x3F_63;
  missile->byte_0x42_66 = former.subtype_0x40_64;
  // The missile is moved to the shield thing's position, raised by the signed fov member of
  // array_0x52_82.
  Axis3D top = hit->array_0x4C_76;
  top.z = static_cast<uint16_t>(top.z + Signed(hit->array_0x52_82.fov));
  MoveThingTo(missile, top);
  return 1;
}

// --- The flight ---

enum class Scan : uint8_t { Solid, Mana };
enum class Shields : uint8_t { Ignored, Reflect, StopAtAny };

// The per-state choices that Fly follows. A default-constructed value is the common missile
// flight.
struct FlightRules {
  bool seeksMarker = true;
  int firstTurnLimit = -1;  // -1: the heading is set at once
  Scan scan = Scan::Solid;
  Shields shields = Shields::Reflect;
  // Passed to ReflectMissile as the width and the centring of its random turn.
  int spread = 45, offset = 22;
  bool heldInside = false;          // z kept between the ground and the ceiling while moving
  bool splashesEverywhere = false;  // the fireballs: only kind 4 makes its impact on water
};

// The flights at mana (kinds 1 and 17): no turret to lock (neither kind is lockable), the
// narrower scan, no shields, and kept between the ground and the ceiling.
constexpr FlightRules kManaFlight{
    .seeksMarker = false, .scan = Scan::Mana, .shields = Shields::Ignored, .heldInside = true};

// How a turn of flight ended.
enum class Flight : uint8_t { Flying, Stopped, Impact };
// Fly's result. `hit` is set only when the outcome is Impact at a thing.
struct FlightTurn {
  Flight outcome;
  Thing* hit = nullptr;
  bool markerFound = false;  // the first turn's search chose a spell turret
};

// Follows the stored target index and drops it unless IsLiving holds. A dead or freed target makes
// Steer fall back to the first-turn logic.
Thing* LiveTarget(const Thing* missile) {
  Thing* target = Followed(missile->word_0x96_150);
  return IsLiving(target) ? target : nullptr;
}

// A negative limit snaps the heading to the wanted one. Otherwise the heading turns toward it by
// at most `limit`. The pitch always snaps.
void TurnOnFirstTurn(Thing* missile, int limit) {
  if (limit < 0) {
    missile->word_0x1C_28 = missile->word_0x20_32;
  } else {
    const int16_t turn = AngleStepToward(
        Signed(missile->word_0x1C_28), Signed(missile->word_0x20_32), static_cast<int16_t>(limit));
    // The sum is masked back into the angle range.
    missile->word_0x1C_28 = static_cast<uint16_t>((missile->word_0x1C_28 + turn) & kAngleMask);
  }
  missile->word_0x1E_30 = missile->word_0x22_34;
}

// True when the first turn's search chose a spell turret.
bool Steer(Thing* missile, const FlightRules& rules) {
  // A live tracked target is steered toward every turn. The search below runs only once, guarded
  // by kAcquired.
  if (const Thing* target = LiveTarget(missile)) {
    SteerTowards(missile, target);
    return false;
  }
  if (missile->struct_byte_0xc_12_15 & kAcquired) {
    return false;
  }
  missile->struct_byte_0xc_12_15 |= kAcquired;
  // The turret search runs first, so a lockable missile prefers an open turret over any creature.
  // AcquireTarget runs only when no turret was found.
  const bool marker = rules.seeksMarker && FindSpellMarker(missile);
  if (marker || AcquireTarget(missile)) {
    TurnOnFirstTurn(missile, rules.firstTurnLimit);
  } else {
    // With no target the wanted angles become the current ones, so the missile keeps flying
    // straight.
    missile->word_0x20_32 = missile->word_0x1C_28;
    missile->word_0x22_34 = missile->word_0x1E_30;
  }
  return marker;
}

// The cave ceiling at the point, minus the missile's signed fov member.
int CeilingFor(const Thing* missile, const Axis3D& at) {
  return LimitHeightAt(at.x, at.y) - Signed(missile->array_0x52_82.fov);
}

// z held at or above the ground and, in caves, at or below the ceiling; true when it had to
// be moved.
bool HoldInside(const Thing* missile, Axis3D& at) {
  // The ground is tested before the ceiling, so a point that is below the ground and above the
  // ceiling at once ends at ground height. The ceiling applies only when CaveLevel is nonzero.
  const int ground = TerrainHeightAt(at.x, at.y);
  if (Signed(at.z) < ground) {
    at.z = static_cast<uint16_t>(ground);
    return true;
  }
  if (CaveLevel != 0 && Signed(at.z) > CeilingFor(missile, at)) {
    at.z = static_cast<uint16_t>(CeilingFor(missile, at));
    return true;
  }
  return false;
}

// One step along the current heading and pitch, of the signed speed in word_0x82_130.
Axis3D NextPosition(const Thing* missile) {
  return StepAlong(missile->array_0x4C_76, missile->word_0x1C_28, missile->word_0x1E_30,
                   Signed(missile->word_0x82_130));
}

// The mana scan uses the special overlap search, and every other scan uses the solid one.
Thing* FindHit(Thing* missile, Scan scan) {
  return scan == Scan::Mana ? FindSpecialOverlap(missile) : FindSolidOverlap(missile);
}

// The missile is moved to the hit thing's aim point before the impact effect is made there.
void PlaceOnHit(Thing* missile, const Thing* hit) { MoveThingTo(missile, BoxMiddle(hit)); }

// With default rules, kinds 4, 22, 24 and 26 are exempt and make their impact on water, while kind
// 0 splashes. With the fireball rules only kind 4 is exempt.
bool SplashesOnWater(const Thing* missile, const FlightRules& rules) {
  const uint8_t kind = KindOf(missile);
  const bool exempt = rules.splashesEverywhere ? kind == 4 : ImpactOnWater(kind);
  return !exempt && OnWaterCell(missile->array_0x4C_76);
}

// The missile dies with only a class-10 index-5 effect owned by its owner. No impact effect is
// made, no shot is counted and no experience is awarded.
void Splash(Thing* missile) {
  if (Thing* splash = CreateAt(missile, 10, 5)) {
    splash->word_0x1A_26 = missile->word_0x1A_26;
  }
  MarkThingDead(missile);
}

// Life - 1; true while the missile may keep flying.
bool LivesOn(Thing* missile) {
  // The subtraction wraps instead of overflowing. A life of 2 gives 1, 0 and then -1, so the third
  // turn ends in an impact.
  missile->dword_0x8 = WrappingAdd(missile->dword_0x8, -1);
  return missile->dword_0x8 >= 0;
}

// Steps 1-4 of the common flight: steer, move, collide or touch down.
FlightTurn Fly(Thing* missile, const FlightRules& rules) {
  // Steering comes before the move, so the first turn's search already bends this turn's step.
  const bool markerFound = Steer(missile, rules);
  Axis3D to = NextPosition(missile);
  // Kinds held inside have their next point clamped before the move. Other kinds move freely and
  // are checked for touchdown afterwards.
  if (rules.heldInside) {
    HoldInside(missile, to);
  }
  MoveThingTo(missile, to);
  if (Thing* hit = FindHit(missile, rules.scan)) {
    // A successful reflection stops this turn, and the missile flies on next turn under its new
    // owner. StopAtAny also stops without impact when the reflection fails.
    if (rules.shields != Shields::Ignored && Shielded(hit)) {
      const bool reflected = ReflectMissile(missile, hit, rules.spread, rules.offset) != 0;
      if (reflected || rules.shields == Shields::StopAtAny) {
        return {Flight::Stopped, nullptr, markerFound};
      }
    }
    PlaceOnHit(missile, hit);
    return {Flight::Impact, hit, markerFound};
  }
  Axis3D at = missile->array_0x4C_76;
  // Touching the ground or the ceiling lands the missile at the held z. It then splashes or
  // impacts with no hit thing.
  if (HoldInside(missile, at)) {
    missile->array_0x4C_76.z = at.z;
    if (SplashesOnWater(missile, rules)) {
      Splash(missile);
      return {Flight::Stopped, nullptr, markerFound};
    }
    return {Flight::Impact, nullptr, markerFound};
  }
  // Life is spent only on turns that hit nothing and touch nothing.
  return {LivesOn(missile) ? Flight::Flying : Flight::Impact, nullptr, markerFound};
}

// --- The impact ---

Thing* MakeImpactEffect(const Thing* missile) {
  // The class and creation index come from the missile's bytes 0x43 and 0x44, which its launcher
  // wrote.
  return CreateAt(missile, missile->byte_0x43_67, missile->byte_0x44_68);
}

// Counts a shot only for counted kinds whose owner is a model-0 player thing with a record. A hit
// is counted when the hit thing's owner equals the tracked target's owner, so striking another
// thing of the target's side also counts.
void CountShot(const Thing* missile, const Thing* hit) {
  const Thing* owner = OwnerOf(missile);
  if (!Counted(KindOf(missile)) || !IsPlayerThing(owner, 0)) {
    return;
  }
  WizardRecord* record = WizardRecordOf(owner);
  if (record == nullptr) {
    return;
  }
  ++record->dword_0x165_357;
  const Thing* target = Followed(missile->word_0x96_150);
  if (hit != nullptr && target != nullptr && hit->word_0x1A_26 == target->word_0x1A_26) {
    ++record->dword_0x169_361;
  }
}

// The owning wizard's word_0x96_150 is set to the thing the missile actually hit.
void RememberLastTarget(const Thing* missile, const Thing* hit) {
  Thing* owner = OwnerOf(missile);
  if (hit != nullptr && IsWizard(owner)) {
    owner->word_0x96_150 = IndexOf(hit);
  }
}

// Step 8: experience for a hit by a spell's missile, to the spell's own kind or to `kind`.
void AwardHit(const Thing* missile, const Thing* hit, int kind = -1) {
  const Thing* object = LaunchingSpellObject(missile);
  if (hit != nullptr && object != nullptr) {
    Award(missile->word_0x1A_26, kind < 0 ? object->subtype_0x40_64 : static_cast<uint8_t>(kind));
  }
}

// Copies owner, angles, damage and parameter into the effect. The hit thing's index is copied only
// when there was one, so otherwise the effect keeps its own target word.
void HandOver(const Thing* missile, Thing* effect, const Thing* hit) {
  if (missile->byte_0x44_68 == 34) {
    // For creation index 34 the effect's life is the signed damage word.
    effect->dword_0x8 = Signed(missile->word_0x2A_42);
  }
  effect->word_0x1A_26 = missile->word_0x1A_26;
  effect->word_0x1C_28 = missile->word_0x1C_28;
  effect->word_0x1E_30 = missile->word_0x1E_30;
  if (hit != nullptr) {
    effect->word_0x96_150 = IndexOf(hit);
  }
  effect->word_0x2A_42 = missile->word_0x2A_42;
  effect->byte_0x46_70 = missile->byte_0x46_70;
}

// Steps 5-9; the effect, or null when the missile is absorbed or must try again.
Thing* Impact(Thing* missile, Thing* hit, int experienceKind = -1) {
  // Absorption is checked before any effect is made. A turret hit by a lockable missile therefore
  // gets no impact, shot count or experience.
  if (AbsorbIntoMarker(missile, hit)) {
    MarkThingDead(missile);
    return nullptr;
  }
  Thing* effect = MakeImpactEffect(missile);
  // When the effect cannot be made, the missile is not killed and tries again on its next turn.
  if (effect == nullptr) {
    return nullptr;
  }
  CountShot(missile, hit);
  RememberLastTarget(missile, hit);
  AwardHit(missile, hit, experienceKind);
  HandOver(missile, effect, hit);
  MarkThingDead(missile);
  return effect;
}

Thing* MissileFlight(Thing* missile) {
  // Default rules: seeks turrets, snaps to its target, scans solids, reflects off shields, and is
  // not held inside.
  const FlightTurn turn = Fly(missile, FlightRules{});
  return turn.outcome == Flight::Impact ? Impact(missile, turn.hit) : nullptr;
}

// The fireballs die at their impact whether or not the effect was made.
Thing* FireballFlight(Thing* missile) {
  FlightRules rules;
  rules.firstTurnLimit = 34;
  rules.shields = Shields::StopAtAny;
  rules.spread = 91;
  rules.offset = 45;
  rules.splashesEverywhere = true;
  const FlightTurn turn = Fly(missile, rules);
  if (turn.outcome != Flight::Impact) {
    return nullptr;
  }
  // The kind record flag forces the damage word to 1 before Impact copies it into the effect.
  if (turn.hit != nullptr && turn.hit->dword_0xA0_160x != nullptr &&
      (turn.hit->dword_0xA0_160x->flags & kMarkedByMissiles)) {
    missile->word_0x2A_42 = 1;
  }
  Thing* effect = Impact(missile, turn.hit, kFireballSpell);
  // The missile's target word is cleared only when nothing was hit. FireballFlightState_246B50
  // then copies this word into its effect.
  if (turn.hit == nullptr) {
    missile->word_0x96_150 = 0;
  }
  MarkThingDead(missile);
  return effect;
}

bool IsLocalWizard(uint16_t index) {
  // Index 0 is never local, so unowned things never take the local player's look.
  return index != 0 && index == LocalPlayerRecord().playerIndex_0x00a_2BE4_11240;
}

// `maxToo` also sets the maximum life in dword_0x4.
void SetLife(Thing* effect, int32_t life, bool maxToo) {
  effect->dword_0x8 = life;
  if (maxToo) {
    effect->dword_0x4 = life;
  }
}

}  // namespace

// --- The state procedures ---

void FireballFlightState_246B30(Thing* thing) { FireballFlight(thing); }

void FireballFlightState_246B50(Thing* thing) {
  if (Thing* effect = FireballFlight(thing)) {
    // The effect's life and maximum become 30. Its target word is replaced by the missile's
    // tracked index, overriding the hit index that HandOver wrote, or 0 when nothing was hit.
    SetLife(effect, 30, true);
    effect->word_0x96_150 = thing->word_0x96_150;
    const uint16_t owner = effect->word_0x1A_26;
    // Every chain member takes the effect's owner. When the owner is the local player, each member
    // also gets 42 in word_0x5A_90 and 0 in byte_0x5C_92.
    ForEachChainMember(effect, [owner](Thing* member) {
      member->word_0x1A_26 = owner;
      if (IsLocalWizard(owner)) {
        member->word_0x5A_90 = 42;
        member->byte_0x5C_92 = 0;
      }
    });
  }
}

void ManaSeekerFlightState_246F60(Thing* thing) {
  // Mana flight: no turret search and no shields, and the point is held inside. Nothing is
  // absorbed into turrets and there is no HandOver, so only owner and angles reach the effect.
  const FlightTurn turn = Fly(thing, kManaFlight);
  if (turn.outcome != Flight::Impact) {
    return;
  }
  Thing* effect = MakeImpactEffect(thing);
  if (effect == nullptr) {
    // A failed effect leaves the missile alive for another try next turn.
    return;
  }
  CountShot(thing, turn.hit);
  RememberLastTarget(thing, turn.hit);
  if (turn.hit != nullptr) {
    Award(thing->word_0x1A_26, kManaSeekerSpell);
  }
  effect->word_0x1A_26 = thing->word_0x1A_26;
  effect->word_0x1C_28 = thing->word_0x1C_28;
  effect->word_0x1E_30 = thing->word_0x1E_30;
  MarkThingDead(thing);
}

void MissileFlightState_247160(Thing* thing) {
  if (Thing* effect = MissileFlight(thing)) {
    // The parameter byte is read as signed, so 200 gives the effect a life of -56.
    effect->dword_0x8 = static_cast<int8_t>(thing->byte_0x46_70);
  }
}
void MissileFlightState_247280(Thing* thing) { MissileFlightState_247160(thing); }

// Runs the common flight, then drops a trail puff unless the thing's class reads 0 afterwards.
void TrailMissileFlightState_247180(Thing* thing) {
  if (Thing* effect = MissileFlight(thing)) {
    SetLife(effect, thing->byte_0x46_70, true);
  }
  if (thing->type_0x3F_63 == 0) {
    return;
  }
  const uint16_t s1 = StepThingSeed(thing), s2 = StepThingSeed(thing);
  Axis3D at = thing->array_0x4C_76;
  // Each offset is seed % 129 - 160, between -160 and -32, so puffs always land at lower x and y
  // than the missile.
  at.x = static_cast<uint16_t>(at.x + s1 % 129 - 160);
  at.y = static_cast<uint16_t>(at.y + s2 % 129 - 160);
  if (Thing* puff = CreateFromCreationRow(10, 0, at)) {
    puff->struct_byte_0xc_12_15 |= kTrailFlags;
    puff->word_0x1A_26 = thing->word_0x1A_26;
    // The puff lives 4 turns, with 3 in byte_0x5C_92 and the missile's heading.
    puff->dword_0x8 = 4;
    puff->byte_0x5C_92 = 3;
    puff->word_0x1C_28 = thing->word_0x1C_28;
  }
}

// A puff is made on every call, including the turn the missile impacts.
void TrailMissileFlightState_248470(Thing* thing) {
  MissileFlight(thing);
  if (Thing* puff = CreateAt(thing, 10, 0)) {
    puff->struct_byte_0xc_12_15 |= kTrailFlags;
    puff->word_0x1A_26 = thing->word_0x1A_26;
  }
}

// The effect's own parameter is cleared and its life comes from the missile's.
void MissileFlightState_247250(Thing* thing) {
  if (Thing* effect = MissileFlight(thing)) {
    effect->byte_0x46_70 = 0;
    // Only the maximum life is set. The current life keeps what the effect was created with.
    effect->dword_0x4 = thing->byte_0x46_70;
  }
}
void MissileFlightState_248910(Thing* thing) { MissileFlightState_247250(thing); }

void MissileFlightState_2472A0(Thing* thing) { MissileFlight(thing); }
void MissileFlightState_247FB0(Thing* thing) { MissileFlight(thing); }
void MissileFlightState_248430(Thing* thing) { MissileFlight(thing); }
void MissileFlightState_248450(Thing* thing) { MissileFlight(thing); }
void MissileFlightState_248740(Thing* thing) { MissileFlight(thing); }
void MissileFlightState_248760(Thing* thing) { MissileFlight(thing); }
void MissileFlightState_248780(Thing* thing) { MissileFlight(thing); }
void MissileFlightState_248940(Thing* thing) { MissileFlight(thing); }

// Clears the parameter and sets only the current life from it. The maximum stays as created.
void MissileFlightState_2487A0(Thing* thing) {
  if (Thing* effect = MissileFlight(thing)) {
    effect->byte_0x46_70 = 0;
    effect->dword_0x8 = thing->byte_0x46_70;
  }
}

void MissileFlightState_2487D0(Thing* thing) {
  if (Thing* effect = MissileFlight(thing)) {
    effect->byte_0x46_70 = 0;
    // The low four bits are cleared: a parameter of 0x37 gives a life of 0x30.
    SetLife(effect, thing->byte_0x46_70 & ~0xF, true);
  }
}

void MissileFlightState_248890(Thing* thing) {
  // When the flight makes an effect, the owning wizard's remembered target is cleared, undoing
  // what RememberLastTarget wrote.
  Thing* owner = OwnerOf(thing);
  if (MissileFlight(thing) != nullptr && IsWizard(owner)) {
    owner->word_0x96_150 = 0;
  }
}

void MissileFlightState_2488E0(Thing* thing) {
  if (Thing* effect = MissileFlight(thing)) {
    // A parameter of 5 gives the effect a life and maximum of 40.
    SetLife(effect, thing->byte_0x46_70 * 8, true);
  }
}

void RingMissileFlightState_248800(Thing* thing) {
  const uint8_t parameter = thing->byte_0x46_70;
  // The global ring size is set every turn before the flight. It is 8 for parameters 2 and 19, 4
  // for 25, and 2 otherwise.
  EffectRingSize = parameter == 2 || parameter == 19 ? 8 : parameter == 25 ? 4 : 2;
  if (Thing* effect = MissileFlight(thing)) {
    effect->word_0x28_40 = thing->word_0x28_40;
    // Every chain member copies the missile's parameter, word_0x28_40 and owner.
    ForEachChainMember(effect, [thing](Thing* member) {
      member->byte_0x46_70 = thing->byte_0x46_70;
      member->word_0x28_40 = thing->word_0x28_40;
      member->word_0x1A_26 = thing->word_0x1A_26;
    });
  }
}

// Only a wizard hit gets the full Impact. A turret absorbs as usual. Any other ending counts the
// shot and kills the missile with no effect and no experience.
void WizardOnlyFlightState_2472C0(Thing* thing) {
  const FlightTurn turn = Fly(thing, FlightRules{});
  if (turn.outcome != Flight::Impact) {
    return;
  }
  if (IsWizard(turn.hit)) {
    Impact(thing, turn.hit);
    return;
  }
  if (AbsorbIntoMarker(thing, turn.hit)) {
    MarkThingDead(thing);
    return;
  }
  CountShot(thing, turn.hit);
  MarkThingDead(thing);
}
void WizardOnlyFlightState_2472E0(Thing* thing) { WizardOnlyFlightState_2472C0(thing); }

void LongFlightState_247FD0(Thing* thing) {
  const FlightTurn turn = Fly(thing, FlightRules{});
  // When the first turn chose a turret, life and maximum each gain 32. A linked kind-12 missile in
  // word_0x34_52 is freed, but never the missile itself.
  if (turn.markerFound) {
    thing->dword_0x8 = WrappingAdd(thing->dword_0x8, 32);
    thing->dword_0x4 = WrappingAdd(thing->dword_0x4, 32);
    // mend: the link is freed only when it names a kind-12 missile; any other index named a
    // stranger (a reused slot, a damaged save).
    Thing* linked = Followed(thing->word_0x34_52);
    if (linked != nullptr && linked != thing && linked->type_0x3F_63 == 9 &&
        linked->subtype_0x40_64 == 12) {
      FreeThing(linked);
    }
  }
  if (turn.outcome != Flight::Impact) {
    return;
  }
  if (AbsorbIntoMarker(thing, turn.hit)) {
    MarkThingDead(thing);
    return;
  }
  // The effect is always class 10 index 38. The missile's own impact class and index are handed to
  // it in bytes 0x43 and 0x44 instead.
  Thing* effect = CreateAt(thing, 10, 38);
  if (effect == nullptr) {
    return;
  }
  CountShot(thing, turn.hit);
  RememberLastTarget(thing, turn.hit);
  AwardHit(thing, turn.hit, kBoltSpell);
  effect->word_0x1A_26 = thing->word_0x1A_26;
  effect->word_0x1C_28 = thing->word_0x1C_28;
  effect->word_0x1E_30 = thing->word_0x1E_30;
  // With no hit, kNothingHit marks the effect's target word.
  effect->word_0x96_150 = turn.hit != nullptr ? IndexOf(turn.hit) : kNothingHit;
  effect->word_0x2A_42 = thing->word_0x2A_42;
  effect->byte_0x43_67 = thing->byte_0x43_67;
  effect->byte_0x44_68 = thing->byte_0x44_68;
  MarkThingDead(thing);
}

void HitOnlyFlightState_2484C0(Thing* thing) {
  const FlightTurn turn = Fly(thing, kManaFlight);
  if (turn.outcome != Flight::Impact) {
    return;
  }
  // Reaching the ground or running out of life with no hit kills the missile without any effect or
  // shot count.
  if (turn.hit == nullptr) {
    MarkThingDead(thing);
    return;
  }
  const bool drain = thing->byte_0x43_67 == 10 && thing->byte_0x44_68 == 69;
  // A preliminary effect is made first: index 70 when the impact is class 10 index 69, else index
  // 12.
  if (Thing* first = CreateAt(thing, 10, drain ? 70 : 12)) {
    first->word_0x1A_26 = thing->word_0x1A_26;
  }
  // The timer is read before Impact marks the missile dead and is copied into the effect.
  const uint32_t timer = thing->dword_0x10_16;
  if (Thing* effect = Impact(thing, turn.hit, kManaSeekerSpell)) {
    effect->dword_0x10_16 = timer;
  }
}

void AreaBlastFlightState_2482E0(Thing* thing) {
  // The sound plays once, on the first turn. The parity of the seed word read before StepGameSeed
  // chooses between the two sounds.
  if (!(thing->struct_byte_0xc_12_15 & kAcquired)) {
    thing->struct_byte_0xc_12_15 |= kAcquired;
    const uint32_t before = D41A0_0.dword_0x8;
    StepGameSeed();
    RequestThingSound(IndexOf(thing), -1, (before & 1) ? kBlastSoundOdd : kBlastSoundEven);
  }
  // No steering: the blast flies straight along its launch heading.
  Axis3D to = NextPosition(thing);
  MoveThingTo(thing, to);
  bool ends = false;
  if (Thing* hit = FindSolidOverlap(thing)) {
    // A successful reflection lets the blast fly on. A failed one ends it like any hit.
    if (Shielded(hit) && ReflectMissile(thing, hit, 45, 22)) {
      return;
    }
    ends = true;
  } else {
    Axis3D at = thing->array_0x4C_76;
    if (HoldInside(thing, at)) {
      thing->array_0x4C_76.z = at.z;
      if (SplashesOnWater(thing, FlightRules{})) {
        Splash(thing);
        return;
      }
      ends = true;
    } else {
      ends = !LivesOn(thing);
    }
  }
  // An ending applies the damage word through ApplyDamage at the blast itself and kills it. No
  // impact effect is made.
  if (ends) {
    ApplyDamage(thing, thing->word_0x2A_42);
    MarkThingDead(thing);
  }
}

void ImpactAtOnceState_2486F0(Thing* thing) {
  // The missile dies only when the effect was made. Otherwise this runs again next turn.
  if (Thing* effect = MakeImpactEffect(thing)) {
    effect->word_0x1A_26 = thing->word_0x1A_26;
    effect->word_0x1C_28 = thing->word_0x1C_28;
    effect->word_0x1E_30 = thing->word_0x1E_30;
    effect->word_0x2A_42 = thing->word_0x2A_42;
    MarkThingDead(thing);
  }
}

void BoltSegmentState_248410(Thing* thing) { LifeRanOut(thing); }

namespace {

// The bolt's path, one entry per step: where the step began and its vector.
struct BoltStep {
  Axis3D from;
  int dx, dy, dz;
  uint16_t heading;
};

// One straight step of the traced bolt (steered as any missile, moved without relinking);
// true while the bolt flies on, with the hit thing, if any, in `hit`.
bool StraightStep(Thing* bolt, Thing*& hit) {
  Steer(bolt, FlightRules{});
  bolt->array_0x4C_76 = NextPosition(bolt);
  hit = FindSolidOverlap(bolt);
  if (hit != nullptr) {
    bolt->array_0x4C_76 = BoxMiddle(hit);
    return false;
  }
  Axis3D at = bolt->array_0x4C_76;
  if (HoldInside(bolt, at)) {
    bolt->array_0x4C_76.z = at.z;
    return false;
  }
  return LivesOn(bolt);
}

// A walk that keeps within -t..t: back one step when outside, else a seed step of -1 or +1.
void Wander(Thing* bolt, int& walk, int bound) {
  if (walk < -bound) {
    ++walk;
  } else if (walk > bound) {
    --walk;
  } else {
    // seed % 157 is 0-156, and /79 gives 0 for 0-78 and 1 for 79-156, so the walk moves -1 or +1.
    walk += StepThingSeed(bolt) % 157 / 79 * 2 - 1;
  }
}

// Lays kBoltSegmentsPerStep segments along each traced step. Each segment is displaced by a
// wandering offset `o` both up and sideways. Creation failures are skipped.
void LaySegments(Thing* bolt, const BoltStep* steps, int count) {
  const int total = count * kBoltSegmentsPerStep;
  // With word_0x84_132 at 64 the spacing is 2, so an offset of 5 shifts a segment by 10.
  const int spacing = Signed(bolt->word_0x84_132) / 32;
  int o = 0, w = 0, laid = 0;
  const int boltSlot = ThingIndex(bolt);
  for (int s = 0; s < count; ++s) {
    const BoltStep& step = steps[s];
    for (int j = 1; j <= kBoltSegmentsPerStep; ++j, ++laid) {
      // The bound is 8 until few segments remain, then shrinks to 0. With 80 segments it starts
      // falling after 64 are laid, and the last is laid at bound 0.
      const int bound = std::min(std::max((total - laid) / 2, 0), 8);
      Wander(bolt, o, bound);
      Wander(bolt, w, bound);
      const int b = spacing * o;
      Axis3D at = step.from;
      // Dividing before multiplying drops the remainder: a dx of 100 gives 12 per segment, so the
      // eighth lands at 96.
      at.x = static_cast<uint16_t>(at.x + step.dx / kBoltSegmentsPerStep * j);
      at.y = static_cast<uint16_t>(at.y + step.dy / kBoltSegmentsPerStep * j);
      at.z = static_cast<uint16_t>(at.z + step.dz / kBoltSegmentsPerStep * j + b);
      // The sideways shift goes along heading + 512, by the same amount `b` as the vertical one.
      at = StepAlong(at, step.heading + 512, b);
      Thing* segment = CreateBoltSegment(at);
      if (segment == nullptr) {
        continue;
      }
      segment->word_0x1A_26 = bolt->word_0x1A_26;
      // A segment whose slot comes before the bolt's gets life -1, any other gets 0.
      segment->dword_0x4 = ThingIndex(segment) < boltSlot ? -1 : 0;
      segment->dword_0x8 = segment->dword_0x4;
    }
  }
}

// A strong shield quarters the bolt's damage and a weak one halves it, when its mana holds.
uint16_t BoltDamage(const Thing* bolt, const Thing* hit) {
  // Only class-3 shielded hits are reduced. Damage 40 against an 800-mana bolt becomes 10 at a
  // strong shield with mana of at least 200, or 20 at a weak shield with at least 100.
  const uint16_t damage = bolt->word_0x2A_42;
  if (hit == nullptr || hit->type_0x3F_63 != 3 || !Shielded(hit)) {
    return damage;
  }
  const int32_t mana = static_cast<int32_t>(hit->dword_0x90_144);
  const int32_t boltMana = static_cast<int32_t>(bolt->dword_0x90_144);
  if ((hit->struct_byte_0xc_12_15 & kStrongShield) && mana >= boltMana / 4) {
    return static_cast<uint16_t>(Signed(damage) / 4);
  }
  if (!(hit->struct_byte_0xc_12_15 & kStrongShield) && mana >= boltMana / 8) {
    return static_cast<uint16_t>(Signed(damage) / 2);
  }
  return damage;
}

}  // namespace

void BoltStrikeState_247750(Thing* thing) {
  // The cruise speed becomes the step length for the whole trace.
  thing->word_0x82_130 = thing->word_0x84_132;
  UnlinkThingFromCell(thing);
  BoltStep steps[kMostBoltSteps];
  int count = 0;
  Thing* hit = nullptr;
  bool flying = true;
  // The whole path is traced within one turn. The loop stops at a hit, at the ground or ceiling,
  // when life runs out, or at kMostBoltSteps, and each step is recorded, the final one included.
  while (flying && count < kMostBoltSteps) {
    const Axis3D from = thing->array_0x4C_76;
    flying = StraightStep(thing, hit);
    const Axis3D& to = thing->array_0x4C_76;
    steps[count++] = {from, Signed(static_cast<uint16_t>(to.x - from.x)),
                      Signed(static_cast<uint16_t>(to.y - from.y)),
                      Signed(static_cast<uint16_t>(to.z - from.z)), thing->word_0x1C_28};
  }
  LaySegments(thing, steps, count);
  // Segments are laid before the absorb check, so a bolt into a turret still shows.
  if (AbsorbIntoMarker(thing, hit)) {
    MarkThingDead(thing);
    return;
  }
  if (Thing* effect = MakeImpactEffect(thing)) {
    CountShot(thing, hit);
    RememberLastTarget(thing, hit);
    AwardHit(thing, hit, kBoltSpell);
    HandOver(thing, effect, hit);
    // The shield reduction overrides the damage that HandOver copied.
    effect->word_0x2A_42 = BoltDamage(thing, hit);
    if (hit == nullptr) {
      effect->word_0x96_150 = kNothingHit;
    }
  }
  // The bolt dies even when no effect could be made.
  MarkThingDead(thing);
}

namespace {

void ApproachCruiseSpeed(Thing* missile) {
  const int speed = Signed(missile->word_0x82_130), cruise = Signed(missile->word_0x84_132);
  // The speed moves 2 toward cruise per turn without passing it: 5 toward 10 gives 7, and 9 gives
  // 10.
  const int next = speed < cruise ? std::min(speed + 2, cruise) : std::max(speed - 2, cruise);
  missile->word_0x82_130 = static_cast<uint16_t>(next);
}

bool ArrivedAtPoint(const Thing* missile) {
  const int dx =
      Signed(static_cast<uint16_t>(missile->axis_0x9A_154x.x - missile->array_0x4C_76.x));
  const int dy =
      Signed(static_cast<uint16_t>(missile->axis_0x9A_154x.y - missile->array_0x4C_76.y));
  // Arrival is judged by horizontal distance below the absolute speed. At speed 12, a point 10
  // away counts as reached.
  return IntegerSqrt(Square(dx) + Square(dy)) <
         static_cast<uint32_t>(std::abs(Signed(missile->word_0x82_130)));
}

// The castle spell the owner was casting goes back to the hand when the flight cannot end.
void ReleaseCastleSpell(const Thing* missile) {
  const WizardRecord* record = WizardRecordOf(OwnerOf(missile));
  if (record == nullptr) {
    return;
  }
  // The spell object is the one named in SpellEnabled[2] of the owner's record. Without a record
  // or a live object nothing is released.
  Thing* object = Followed(record->str_611.array_0x333_819x.SpellEnabled[2]);
  if (object == nullptr) {
    return;
  }
  object->word_0x2E_46 = 0;
  if (object->word_0x2C_44 != 0) {
    // A nonzero word_0x2C_44 sets the object's level to that value minus 1, then clears it.
    ActorServices.setSpellThingLevel(object, Signed(object->word_0x2C_44) - 1);
    object->word_0x2C_44 = 0;
  }
}

}  // namespace

void ReturnFlightState_247B30(Thing* thing) {
  bool arrived;
  // A living target is chased until the boxes overlap. Otherwise the stored point is approached at
  // the missile's own height, so only horizontal distance matters.
  if (const Thing* target = LiveTarget(thing)) {
    SteerTowardsThing(thing, target);
    MoveThingTo(thing, NextPosition(thing));
    arrived = BoxesOverlap(thing, target);
  } else {
    ApproachCruiseSpeed(thing);
    Axis3D point = thing->axis_0x9A_154x;
    point.z = thing->array_0x4C_76.z;
    SteerTowardsPoint(thing, point);
    if (ArrivedAtPoint(thing)) {
      MoveThingTo(thing, point);
      arrived = true;
    } else {
      MoveThingTo(thing, NextPosition(thing));
      arrived = false;
    }
  }
  if (!arrived) {
    return;
  }
  const WizardRecord* record = WizardRecordOf(OwnerOf(thing));
  // A class-3 impact whose owner already has a castle just kills the missile.
  if (thing->byte_0x43_67 == 3 && record != nullptr && record->CastleEntityIndex_0x3A_58 != 0) {
    MarkThingDead(thing);
    return;
  }
  Thing* effect = MakeImpactEffect(thing);
  if (effect == nullptr) {
    // When the effect cannot be made, the castle spell is released and the missile stays to try
    // again next turn.
    ReleaseCastleSpell(thing);
    return;
  }
  effect->word_0x1A_26 = thing->word_0x1A_26;
  MarkThingDead(thing);
}

void MarkerHunterFlightState_248960(Thing* thing) {
  Thing* owner = OwnerOf(thing);
  // The search runs only while life equals its maximum and the damage word is above 1. Setting
  // life to 31 of 32 afterwards makes the two differ, so it never runs again.
  if (thing->dword_0x8 == thing->dword_0x4 && Signed(thing->word_0x2A_42) > 1 && owner != nullptr) {
    uint32_t nearest = static_cast<uint32_t>(RangeOf(owner));
    Thing* marker = nullptr;
    ForEachInList(TurnThingLists[kTurnListMarkers], [&](Thing* candidate) {
      // A candidate is a turret of kSpellTurretModel whose word_0x32_50 is not the missile's owner
      // and whose signed damage word is below 2. The nearest to the owner within range wins.
      if (candidate->type_0x3F_63 != 10 || candidate->subtype_0x40_64 != kSpellTurretModel ||
          candidate->word_0x32_50 == thing->word_0x1A_26 || Signed(candidate->word_0x2A_42) >= 2) {
        return;
      }
      const uint32_t distance = Distance3D(owner->array_0x4C_76, candidate->array_0x4C_76);
      if (distance < nearest) {
        nearest = distance;
        marker = candidate;
      }
    });
    if (marker != nullptr) {
      thing->dword_0x4 = 32;
      thing->dword_0x8 = 31;
      thing->word_0x96_150 = IndexOf(marker);
    }
  }
  ApproachCruiseSpeed(thing);
  Thing* target = LiveTarget(thing);
  // On contact the missile moves to the turret, sets its fall value, makes a class-10 index-0
  // effect and dies.
  if (target != nullptr && BoxesOverlap(thing, target)) {
    MoveThingTo(thing, target->array_0x4C_76);
    target->byte_0x46_70 = kSpellTurretFall;
    CreateAt(thing, 10, 0);
    MarkThingDead(thing);
    return;
  }
  if (target != nullptr) {
    SteerTowards(thing, target);
  }
  Axis3D to = NextPosition(thing);
  const bool touched = HoldInside(thing, to);
  MoveThingTo(thing, to);
  // LivesOn runs first, so life is spent even on a turn that touches ground or ceiling.
  if (!LivesOn(thing) || touched) {
    Thing* effect = MakeImpactEffect(thing);
    // A failed effect leaves the missile alive, and it ends again on its next turn.
    if (effect == nullptr) {
      return;
    }
    // The effect records the missile's owner in word_0x32_50 and takes its damage word, with the
    // parameter cleared.
    effect->word_0x32_50 = thing->word_0x1A_26;
    effect->word_0x2A_42 = thing->word_0x2A_42;
    effect->byte_0x46_70 = 0;
    MarkThingDead(thing);
  }
}
