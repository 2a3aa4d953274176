// The computer wizard's turn: its update (cool-downs, hostility decay, castle contact, hits,
// flight, regeneration, defence, height band), the procedure of its goal and the goal choice
// with its predicates.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/actors/actors.h"
#include "engine/actors/ai/computer_wizards.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/actors/spells/spells.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/collisions.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"

namespace {

// A one-shot flag in struct_byte_0xc_12_15: Regenerate grants the fast rates once and then clears
// it.
inline constexpr uint32_t kRegenerateFast = 0x1000;
inline constexpr int kHealingSpell = 5;

// Dereferences the record pointer; ComputerWizardState_1F3910 returns before any use when the
// wizard has none.
WizardRecord& RecordOf(Thing* wizard) { return *wizard->dword_0xA4_164x; }
int32_t Mana(const Thing& thing) { return static_cast<int32_t>(thing.dword_0x90_144); }
int32_t MaxMana(const Thing& thing) { return static_cast<int32_t>(thing.dword_0x8C_140); }
// Castles are class-3 things of model 2; IsWizardModel takes models 0 and 1, and the balloon
// choice looks for model 3.
bool IsCastle(const Thing& thing) { return thing.type_0x3F_63 == 3 && thing.subtype_0x40_64 == 2; }
bool OtherOwner(const Thing& a, const Thing& b) { return a.word_0x1A_26 != b.word_0x1A_26; }

// The wizard's castle, or thing 0 where a missing castle is measured or compared.
Thing& CastleOrNone(Thing* wizard) {
  Thing* castle = WizardCastle(RecordOf(wizard));
  return castle ? *castle : ThingAt(0);
}

Thing* LivingPlayers() { return TurnThingLists[kTurnListLivingPlayers]; }

auto Distance3DFrom(const Axis3D& from) {
  return [&from](const Thing& thing) { return Distance3D(from, thing.array_0x4C_76); };
}

// The range squared, to be compared against squared 2-D distances: a range of 100 gives a limit of
// 10,000.
uint32_t Reach(const Thing& wizard) {
  const int32_t reach = wizard.dword_0xA0_160x->range;
  return static_cast<uint32_t>(reach * reach);
}

int32_t HostilityToward(Thing* wizard, const Thing& rival) {
  return Hostility(RecordOf(wizard), PlayerNumberOf(rival));
}

// --- The update ---

void DecayHostility(WizardRecord& record) {
  // Each player's hostility drifts toward kHostilityRest and never overshoots it: values below
  // rise by aggression + 1 per update, values above fall by 256 - aggression unless at war. With
  // aggression 50, 24,000 becomes 24,051 and 25,000 becomes 24,794.
  const uint16_t aggression = record.word_0x242_578;
  for (int player = 0; player < 8; ++player) {
    const uint16_t value = Hostility(record, player);
    if (value < kHostilityRest) {
      // kept: 16-bit sums, so an aggression above 255 makes the fall a climb.
      SetHostility(
          record, player,
          std::min<uint16_t>(static_cast<uint16_t>(value + aggression + 1), kHostilityRest));
    } else if (value > kHostilityRest && !AtWar(record, player)) {
      SetHostility(
          record, player,
          std::max<uint16_t>(static_cast<uint16_t>(value - (256 - aggression)), kHostilityRest));
    }
  }
}

// word_0x1A2_418 counts up toward 0 from below, and each positive spell cool-down counts down by
// one per update; zero and negative cool-downs stay as they are.
void CountDownCasts(WizardRecord& record) {
  if (static_cast<int16_t>(record.word_0x1A2_418) < 0) {
    ++record.word_0x1A2_418;
  }
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    const uint16_t coolDown = record.str_611.array_0x367_871x.SpellEnabled[kind];
    if (static_cast<int16_t>(coolDown) > 0) {
      record.str_611.array_0x367_871x.SpellEnabled[kind] = coolDown - 1;
    }
  }
}

void Regenerate(Thing* wizard, WizardRecord& record, bool castleContact) {
  // The rate added here was set by the previous update, so a rate chosen below takes effect one
  // update later.
  wizard->dword_0x90_144 += wizard->dword_0x88_136;
  const int32_t maxLife = wizard->dword_0x4;
  const int32_t life =
      static_cast<int32_t>(static_cast<uint32_t>(wizard->dword_0x8) + record.lifeRegen_0x163_355);
  // Life is capped at the maximum and floored at -1.
  wizard->dword_0x8 = std::max(std::min(life, maxLife), -1);
  if (record.dword_0x16D_365 != 0) {
    --record.dword_0x16D_365;
  }
  // kept: the computer's rates (a two-hundredth or two-thousandth of the maximum mana, life
  // by 200 or 500); the human wizard's other bonuses do not apply.
  if (castleContact || (wizard->struct_byte_0xc_12_15 & kRegenerateFast)) {
    // The fast mana rate floors at 1,000 per update and the slow one at 100: a maximum mana of
    // 400,000 gives 2,000 or 200.
    wizard->dword_0x88_136 = static_cast<uint32_t>(std::max(MaxMana(*wizard) / 200, 1000));
    record.lifeRegen_0x163_355 = static_cast<uint16_t>(wizard->dword_0x4 / 200);
    // Clearing the flag limits a fast update to one call unless castle contact continues.
    wizard->struct_byte_0xc_12_15 &= ~kRegenerateFast;
  } else {
    wizard->dword_0x88_136 = static_cast<uint32_t>(std::max(MaxMana(*wizard) / 2000, 100));
    record.lifeRegen_0x163_355 = static_cast<uint16_t>(wizard->dword_0x4 / 500);
  }
  wizard->dword_0x90_144 =
      static_cast<uint32_t>(std::max(std::min(Mana(*wizard), MaxMana(*wizard)), 0));
}

void Defend(Thing* wizard, WizardRecord& record) {
  if (Thing* missile = AiFindIncomingMissile(wizard)) {
    // This is the same mode byte AiAvoidObstacles uses; the strafe speed is set only while the
    // wizard neither follows a wall nor flies free.
    if (record.str_611_byte_0x45E_1118 == 0) {
      record.strafeSpeed_0x10_16 = 80;
    }
    AiCastAtTarget(wizard, missile);
  }
  // Healing is tried whenever life is below the maximum and some level of spell 5 exists, in the
  // same turn as a missile defence.
  if (wizard->dword_0x8 < wizard->dword_0x4 && BestSpellLevel(wizard, kHealingSpell) >= 0) {
    AiCastSelected(wizard, kHealingSpell);
  }
}

void KeepHeightBand(Thing* wizard) {
  Axis3D& at = wizard->array_0x4C_76;
  const int ground = TerrainHeightAt(at.x, at.y);
  const ThingTypeRecord& type = *wizard->dword_0xA0_160x;
  // z is compared as a signed 16-bit value; the minimum is applied after the top, so it wins when
  // the band is inverted.
  if (static_cast<int16_t>(at.z) > ground + type.topHeight) {
    at.z = static_cast<uint16_t>(ground + type.topHeight);
  }
  if (static_cast<int16_t>(at.z) < ground + type.minimumHeight) {
    at.z = static_cast<uint16_t>(ground + type.minimumHeight);
  }
}

// --- Goal choice helpers ---

int16_t Quadrant(uint16_t v) { return static_cast<int16_t>(static_cast<int16_t>(v) / 16384); }

// The candidate site is thing 0's position, and only the nearest castle of another owner is
// tested; the site is clear when that castle is more than 0x3000 away on x or on y, with signed
// 16-bit differences so the map wraps.
bool SiteClear(Thing* wizard) {
  const Thing& site = ThingAt(0);
  const Thing* rival =
      NearestInList(LivingPlayers(), SquaredDistanceFrom(site.array_0x4C_76),
                    [&](const Thing& t) { return IsCastle(t) && OtherOwner(t, *wizard); });
  return rival == nullptr ||
         std::abs(static_cast<int16_t>(rival->array_0x4C_76.x - site.array_0x4C_76.x)) > 0x3000 ||
         std::abs(static_cast<int16_t>(rival->array_0x4C_76.y - site.array_0x4C_76.y)) > 0x3000;
}

bool HoldsFoundingSpellWithoutCastle(Thing* wizard) {
  return WizardCastle(RecordOf(wizard)) == nullptr && AiSpellObject(*wizard, 2) != nullptr;
}

// Takes the nearest (2-D from the wizard) of the living player things `accept` takes, when
// its squared distance is below `limit`.
template <typename Accept>
bool TargetNearestPlayerThing(Thing* wizard, uint32_t limit, Accept accept) {
  uint32_t distance = 0;
  Thing* best =
      NearestInList(LivingPlayers(), SquaredDistanceFrom(wizard->array_0x4C_76), accept, &distance);
  // The limit is strict: a thing exactly at it is not taken.
  if (best && distance < limit) {
    SetTarget(*wizard, *best);
    return true;
  }
  return false;
}

bool Invisible(const Thing& wizard) {
  const WizardRecord* record = wizard.dword_0xA4_164x;
  // A wizard counts as invisible while the spell object of kind 11 it holds is running.
  const Thing* spell = record ? HeldSpellObject(record->str_611, 11) : nullptr;
  return SpellRunning(spell);
}

}  // namespace

Thing* NearestRivalWizard3D(Thing* wizard, uint32_t& distance) {
  return NearestInList(
      LivingPlayers(), Distance3DFrom(wizard->array_0x4C_76),
      [&](const Thing& t) { return IsWizardModel(t) && OtherOwner(t, *wizard); }, &distance);
}

// The goal is chosen before running only when it is 0, so a fresh wizard has one to run; the
// choice after running sets the goal for the next call.
void ComputerWizardState_1F3910(Thing* thing) {
  // mend: a computer wizard without a player's record (a damaged save or level) wrote its
  // goals and hostility into the record every unowned thing shares; it has no record now.
  if (WizardRecordOf(thing) == nullptr) {
    return;
  }
  WizardUpdate(thing);
  if (RecordOf(thing).byte_0x1C1_449 == 0) {
    WizardChooseGoal(thing);
  }
  RunAiGoal(thing);
  WizardChooseGoal(thing);
}

void WizardUpdate(Thing* wizard) {
  WizardRecord& record = RecordOf(wizard);
  CountDownCasts(record);
  DecayHostility(record);
  Thing* castle = WizardCastle(record);
  // Castle contact holds word_0x159_345 at 2, and each update decrements it, so str_0x5E_94 is
  // cleared and WizardCollect skipped for one more update after contact ends.
  const bool castleContact = castle && BoxesOverlap(wizard, castle);
  if (castleContact) {
    record.word_0x159_345 = 2;
  }
  if (record.word_0x159_345 != 0) {
    std::memset(&wizard->str_0x5E_94, 0, sizeof wizard->str_0x5E_94);
    --record.word_0x159_345;
  } else if (WizardCollect(wizard) == 2) {
    wizard->byte_0x45_69 = 2;
    return;
  }
  WizardFlyStep(wizard);
  // byte_0x154_340 counts updates and stops at 200.
  if (record.byte_0x154_340 < 200) {
    ++record.byte_0x154_340;
  }
  Regenerate(wizard, record, castleContact);
  if (OnGoalPeriodTurn(*wizard)) {
    Defend(wizard, record);
  }
  // Runs last, so the height the flight step left is clamped into the band.
  KeepHeightBand(wizard);
}

void WizardChooseGoal(Thing* wizard) {
  uint8_t& goal = RecordOf(wizard).byte_0x1C1_449;
  // Founding and healing are checked on every call, the rest only on goal-period turns; otherwise
  // the goal stays. Each predicate that returns true has already set the target or site.
  if (AiFindCastleSite(wizard)) {
    goal = 3;
  } else if (AiNeedsHealing(wizard)) {
    goal = 11;
  } else if (!OnGoalPeriodTurn(*wizard)) {
    return;
  } else if (AiCanGrowCastle(wizard)) {
    goal = 1;
  } else if (AiPickEnemyCastle(wizard)) {
    goal = 7;
  } else if (AiPickEnemyWizard(wizard)) {
    goal = 8;
  } else if (AiPickEnemyBalloon(wizard)) {
    goal = 9;
  } else if (AiFindEnemyWizard(wizard)) {
    goal = 14;
  } else if (AiPickRaidTarget(wizard)) {
    goal = 6;
  } else if (AiPickManaCreature(wizard)) {
    goal = 13;
  } else {
    AiDefaultGoal(wizard);
  }
}

bool AiFindCastleSite(Thing* wizard) {
  const Thing* spell = AiSpellObject(*wizard, 2);
  // Requires no castle, a held spell object of kind 2, and a maximum mana of at least that
  // object's dword_0x8C_140.
  if (WizardCastle(RecordOf(wizard)) || spell == nullptr ||
      MaxMana(*wizard) < static_cast<int32_t>(spell->dword_0x8C_140)) {
    return false;
  }
  const int16_t qx = Quadrant(wizard->array_0x4C_76.x), qy = Quadrant(wizard->array_0x4C_76.y);
  // kept: the candidates are written into thing 0, whose z the site then takes.
  Thing& site = ThingAt(0);
  site.word_0x1A_26 = wizard->word_0x1A_26;
  // Four steps of 16384 make 65,536, so the 4 × 4 grid visits each corner whose x and y are
  // multiples of 16384 exactly once, starting at the wizard's quadrant and wrapping: x 0x5000
  // gives qx 1 and x values 0x4000, 0x8000, 0xC000, 0.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      site.array_0x4C_76.x = static_cast<uint16_t>((qx + j) * 16384);
      site.array_0x4C_76.y = static_cast<uint16_t>((qy + i) * 16384);
      if (SiteClear(wizard)) {
        wizard->axis_0x9A_154x = site.array_0x4C_76;
        return true;
      }
    }
  }
  return false;
}

bool AiNeedsHealing(Thing* wizard) {
  Thing* castle = WizardCastle(RecordOf(wizard));
  // Half uses integer division: with a maximum of 1,001 life, the goal fires below 500.
  if (castle && wizard->dword_0x8 < wizard->dword_0x4 / 2) {
    SetTarget(*wizard, *castle);
    return true;
  }
  return false;
}

bool AiCanGrowCastle(Thing* wizard) {
  Thing* castle = WizardCastle(RecordOf(wizard));
  if (castle && castle->byte_0x45_69 == 4 && castle->word_0x30_48 == 0 &&
      AiCastleGrowCheck(wizard)) {
    SetTarget(*wizard, *castle);
    return true;
  }
  return false;
}

bool AiPickEnemyCastle(Thing* wizard) {
  if (!AiHasCastleAttackSpell(wizard) || HoldsFoundingSpellWithoutCastle(wizard)) {
    return false;
  }
  const WizardRecord& record = RecordOf(wizard);
  const Thing& own = CastleOrNone(wizard);
  // A rival castle within reach is taken when hostility to its owner exceeds H, the castle lies
  // beyond squared distance 0x3840000 from its owner and does not touch it; failing that, when its
  // adjusted mana is below the mana of this wizard's castle (thing 0's when it has none).
  return TargetNearestPlayerThing(wizard, Reach(*wizard), [&](const Thing& castle) {
    if (!IsCastle(castle) || !OtherOwner(castle, *wizard)) {
      return false;
    }
    const Thing& owner = ThingAtIndex(castle.word_0x1A_26);
    const bool hostile = HostilityToward(wizard, owner) > RivalThreshold(record, owner) &&
                         SquaredDistance2D(castle.array_0x4C_76, owner.array_0x4C_76) > 0x3840000 &&
                         !BoxesOverlap(&owner, &castle);
    // At aggression 255 the terms cancel (640 × 255 = 163,200); otherwise the target must be
    // poorer than the own castle by more than 640 × (255 - aggression).
    const int32_t richer = static_cast<int32_t>(static_cast<uint32_t>(Mana(castle)) -
                                                uint32_t{record.word_0x242_578} * 640u + 163200u);
    return hostile || richer < Mana(own);
  });
}

bool AiPickEnemyWizard(Thing* wizard) {
  if (!AiHasAttackSpell(wizard) || HoldsFoundingSpellWithoutCastle(wizard)) {
    return false;
  }
  const WizardRecord& record = RecordOf(wizard);
  Thing* atWar = nullptr;
  // A visible rival at war is taken first, by list order rather than distance and with no distance
  // limit.
  ForEachInList(LivingPlayers(), [&](Thing* rival) {
    if (atWar == nullptr && IsWizardModel(*rival) && OtherOwner(*rival, *wizard) &&
        !Invisible(*rival) && AtWar(record, PlayerNumberOf(*rival))) {
      atWar = rival;
    }
  });
  if (atWar) {
    SetTarget(*wizard, *atWar);
    return true;
  }
  // Without one, the reach is the range plus 10, squared.
  const uint32_t reach = static_cast<uint32_t>(wizard->dword_0xA0_160x->range + 10);
  return TargetNearestPlayerThing(wizard, reach * reach, [&](const Thing& rival) {
    if (!IsWizardModel(rival) || !OtherOwner(rival, *wizard) || Invisible(rival)) {
      return false;
    }
    // Here hostility only needs to reach H, whereas the castle and balloon choices need it
    // exceeded.
    if (HostilityToward(wizard, rival) >= RivalThreshold(record, rival)) {
      return true;
    }
    const WizardRecord* rivalRecord = rival.dword_0xA4_164x;
    const bool founding = rivalRecord && WizardCastle(*rivalRecord) == nullptr &&
                          HeldSpellObject(rivalRecord->str_611, 2) != nullptr;
    // As for castles, the terms cancel at aggression 255 (32 × 255 = 8,160): a founding rival is
    // taken when it is poorer than this wizard by more than 32 × (255 - aggression).
    const int32_t poorer = static_cast<int32_t>(static_cast<uint32_t>(Mana(rival)) -
                                                uint32_t{record.word_0x242_578} * 32u + 8160u);
    return founding && poorer < Mana(*wizard);
  });
}

bool AiPickEnemyBalloon(Thing* wizard) {
  if (!AiHasAttackSpell(wizard)) {
    return false;
  }
  const WizardRecord& record = RecordOf(wizard);
  return TargetNearestPlayerThing(wizard, Reach(*wizard), [&](const Thing& balloon) {
    if (balloon.type_0x3F_63 != 3 || balloon.subtype_0x40_64 != 3 ||
        !OtherOwner(balloon, *wizard)) {
      return false;
    }
    const Thing& owner = ThingAtIndex(balloon.word_0x1A_26);
    const WizardRecord* ownerRecord = PlayerRecordOf(owner);
    Thing* castle = ownerRecord ? WizardCastle(*ownerRecord) : nullptr;
    // At aggression 255 a balloon needs more than 200 mana, and each point less adds 10 to that; a
    // balloon touching its owner's castle (thing 0 when there is none) is skipped.
    const int32_t least = static_cast<int32_t>(2750u - uint32_t{record.word_0x242_578} * 10u);
    return HostilityToward(wizard, owner) > RivalThreshold(record, owner) &&
           Mana(balloon) > least && !BoxesOverlap(&balloon, castle ? castle : &ThingAt(0));
  });
}

bool AiPickManaCreature(Thing* wizard) {
  if (!AiHasAttackSpell(wizard)) {
    return false;
  }
  Thing* castle = WizardCastle(RecordOf(wizard));
  // Distances run from the wizard's castle when it has one; there is no distance limit, and a tie
  // keeps the earlier kind list.
  const Axis3D& from = (castle ? castle : wizard)->array_0x4C_76;
  Thing* best = nullptr;
  uint32_t bestDistance = 0;
  for (int kind = 0; kind < kCreatureKindLists; ++kind) {
    uint32_t distance = 0;
    Thing* nearest = NearestInList(
        CreatureKindLists[kind], SquaredDistanceFrom(from),
        [&](const Thing& creature) { return OtherOwner(creature, *wizard) && Mana(creature) > 0; },
        &distance);
    if (nearest && (best == nullptr || distance < bestDistance)) {
      best = nearest;
      bestDistance = distance;
    }
  }
  if (best) {
    SetTarget(*wizard, *best);
  }
  return best != nullptr;
}

bool AiPickRaidTarget(Thing* wizard) {
  if (AiSpellObject(*wizard, 1) == nullptr) {
    return false;
  }
  const Thing* castle = WizardCastle(RecordOf(wizard));
  // A castle with less maximum mana than the wizard rules raiding out; a wizard without a castle
  // may raid.
  if (castle && MaxMana(*castle) < MaxMana(*wizard)) {
    return false;
  }
  Thing* raid = AiFindRaidTarget(wizard);
  if (raid) {
    SetTarget(*wizard, *raid);
  }
  return raid != nullptr;
}

bool AiFindEnemyWizard(Thing* wizard) {
  Thing* spell = AiSpellObject(*wizard, 4);
  if (spell == nullptr) {
    return false;
  }
  // A running spell with a target that is still valid keeps the goal, with no new search and no
  // level change.
  if (SpellRunning(spell) && ValidTarget(*wizard)) {
    return true;
  }
  uint32_t rivalDistance = 0;
  Thing* rival = NearestRivalWizard3D(wizard, rivalDistance);
  // The rival must be within 5120 (3-D), and the prey below 5120 of that rival; a tie between
  // forms keeps the one listed first.
  if (rival == nullptr || rivalDistance > 5120) {
    return false;
  }
  static constexpr struct {
    uint8_t kind;
    uint8_t level;
  } kForms[] = {{2, 0}, {19, 0}, {25, 1}, {16, 2}};
  Thing* prey = nullptr;
  uint32_t preyDistance = 0;
  uint8_t level = 0;
  for (const auto& form : kForms) {
    uint32_t distance = 0;
    Thing* nearest = NearestInList(
        CreatureKindLists[form.kind], Distance3DFrom(rival->array_0x4C_76),
        [&](const Thing& creature) { return OtherOwner(creature, *wizard); }, &distance);
    if (nearest && (prey == nullptr || distance < preyDistance)) {
      prey = nearest;
      preyDistance = distance;
      level = form.level;
    }
  }
  if (prey == nullptr || preyDistance >= 5120) {
    return false;
  }
  // The spell object's level becomes the level paired with the chosen creature kind.
  SetSpellThingLevel(spell, level);
  SetTarget(*wizard, *prey);
  return true;
}

void AiDefaultGoal(Thing* wizard) {
  WizardRecord& record = RecordOf(wizard);
  Thing* castle = WizardCastle(record);
  // Unlike AiNeedsHealing, any shortfall of life sends the wizard to its castle here; otherwise
  // the goal becomes 12.
  if (castle && wizard->dword_0x8 < wizard->dword_0x4) {
    SetTarget(*wizard, *castle);
    record.byte_0x1C1_449 = 11;
  } else {
    record.byte_0x1C1_449 = 12;
  }
}

Thing* AiFindRaidTarget(Thing* wizard) {
  const WizardRecord& record = RecordOf(wizard);
  Thing* castle = WizardCastle(record);
  Thing* kept = nullptr;
  uint32_t keptDistance = 0;
  // The walk ends at null or at thing 0.
  for (Thing* mana = TurnThingLists[kTurnListMana]; mana != nullptr && mana != &ThingAt(0);
       mana = mana->next_0) {
    const Thing& claimant = ThingAtIndex(mana->playerEntityIndex_0x94_148);
    if (&claimant == wizard) {
      continue;
    }
    // Each subtype-57 mana met draws once, and a passing draw ends the scan, keeping the best mana
    // found so far.
    if (mana->subtype_0x40_64 == 57 && AiDrawPasses(record)) {
      break;
    }
    const Axis3D* from = &wizard->array_0x4C_76;
    // For a class-3 claimant, mana under the wizard's own owner id is skipped. Against a claimant
    // hostile above H, distance is measured from the wizard's castle. Otherwise the mana qualifies
    // only when AiNearestRivalWizard finds a rival beyond squared distance 0x1900000, and no
    // castle owned by neither the mana's owner nor this wizard's castle touches it.
    if (claimant.type_0x3F_63 == 3) {
      if (mana->playerEntityIndex_0x94_148 == wizard->word_0x1A_26) {
        continue;
      }
      if (HostilityToward(wizard, claimant) > RivalThreshold(record, claimant)) {
        from = &CastleOrNone(wizard).array_0x4C_76;
      } else {
        const Thing* rival = AiNearestRivalWizard(mana, wizard);
        if (rival == nullptr ||
            SquaredDistance2D(rival->array_0x4C_76, mana->array_0x4C_76) <= 0x1900000) {
          continue;
        }
        const Thing* guard = NearestInList(
            LivingPlayers(), SquaredDistanceFrom(mana->array_0x4C_76), [&](const Thing& t) {
              return IsCastle(t) && OtherOwner(t, *mana) &&
                     !(castle && t.word_0x1A_26 == castle->word_0x1A_26);
            });
        if (guard && BoxesOverlap(mana, guard)) {
          continue;
        }
      }
    }
    const uint32_t distance = SquaredDistance2D(*from, mana->array_0x4C_76);
    if (kept == nullptr || distance < keptDistance) {
      kept = mana;
      keptDistance = distance;
    }
  }
  if (kept) {
    return kept;
  }
  // With no mana kept, falls back to the nearest thing of creature kind list 22 that is not
  // subtype 57 and whose playerEntityIndex_0x94_148 differs from the wizard's owner id.
  return NearestInList(CreatureKindList(22), SquaredDistanceFrom(wizard->array_0x4C_76),
                       [&](const Thing& carrier) {
                         return carrier.subtype_0x40_64 != 57 &&
                                carrier.playerEntityIndex_0x94_148 != wizard->word_0x1A_26;
                       });
}
