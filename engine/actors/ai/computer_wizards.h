#pragma once
// The computer wizards: the state procedure of a computer-controlled wizard (class 3, model 1,
// state 1), its per-turn update, its goals and how it chooses them, and the services the goals
// share: steering, wall following, spell choice and casting, and the hostility every player
// keeps toward every other.
#include <cstdint>

#include "engine/shell/core/record_fields.h"
#include "engine/world/thing_table.h"

struct Thing;
struct WizardRecord;

// --- The decisions' generator: one seed for every computer wizard, never reseeded ---

uint32_t AiRandomSeed();
void SetAiRandomSeed(uint32_t seed);
// The next draw, 0..254.
int AiRandom();
// A draw that lies below the wizard's perception.
bool AiDrawPasses(const WizardRecord& record);

// --- Terms shared by the update, the choice and the goals ---

inline constexpr uint16_t kHostilityRest = 24607;
// Models 0 (human) and 1 (computer) of the player things are wizards.
inline bool IsWizardModel(const Thing& thing) { return thing.subtype_0x40_64 <= 1; }
// |heading - wanted| on the circle, 0..1024.
int HeadingError(uint16_t heading, uint16_t wanted);
// The sum of the squared 16-bit differences of x and y.
uint32_t SquaredDistance2D(const Axis3D& a, const Axis3D& b);
// VectorAngle from the wizard to `to` (not reduced: 2,048 stays).
uint16_t DirectionTo(const Thing& wizard, const Axis3D& to);
// The age counter is a multiple of the goal period, 64 - reflexes / 4.
bool OnGoalPeriodTurn(const Thing& wizard);
// The player's record and number of a class-3 thing: those of the wizard its owner id names.
// Null and -1 when that is no player's wizard or its player number lies outside 0..7.
WizardRecord* PlayerRecordOf(const Thing& thing);
int PlayerNumberOf(const Thing& thing);
// The record's hostility toward player `player` and its war flag; the rest value and peace
// for player -1.
uint16_t Hostility(const WizardRecord& record, int player);
bool AtWar(const WizardRecord& record, int player);
void SetHostility(WizardRecord& record, int player, uint16_t value);
void SetAtWar(WizardRecord& record, int player, uint16_t flag);
// H(rival): 50,000 - aggression x (rival's maximum mana / 10) / 255, wrapping in 32 bits.
int32_t RivalThreshold(const WizardRecord& self, const Thing& rival);
// The wizard's target while it still carries the key it had when chosen; else null.
Thing* ValidTarget(const Thing& wizard);
void SetTarget(Thing& wizard, Thing& target);
// One sink step of the wizard's kind toward height `aim`.
void HeightStepToward(Thing& wizard, uint16_t aim);
// The highest level, from the current one down, at which AiSelectSpell gives `kind`; -1 when
// none (the spell object keeps the level of the last try).
int BestSpellLevel(Thing* wizard, int kind);
// The wizard's spell object of `kind`; null when it holds none.
Thing* AiSpellObject(const Thing& wizard, int kind);
// The spell object's cast timer runs (above 0 as a signed value).
bool SpellRunning(const Thing* object);

// The first thing of a per-turn list at the smallest `distanceOf` among those `accept` takes
// (a later one only replaces it when strictly nearer), with its distance; null when none.
template <typename Distance, typename Accept>
Thing* NearestInList(Thing* head, Distance distanceOf, Accept accept,
                     uint32_t* distance = nullptr) {
  Thing* nearest = nullptr;
  uint32_t nearestDistance = 0;
  ForEachInList(head, [&](Thing* thing) {
    if (!accept(*thing)) {
      return;
    }
    const uint32_t d = distanceOf(*thing);
    if (nearest == nullptr || d < nearestDistance) {
      nearest = thing;
      nearestDistance = d;
    }
  });
  if (distance) {
    *distance = nearestDistance;
  }
  return nearest;
}
// Squared 2-D distance from `from`, as NearestInList measures it.
inline auto SquaredDistanceFrom(const Axis3D& from) {
  return [&from](const Thing& thing) { return SquaredDistance2D(from, thing.array_0x4C_76); };
}

// --- Update and goal choice ---

void WizardUpdate(Thing* wizard);
void WizardChooseGoal(Thing* wizard);
bool AiFindCastleSite(Thing* wizard);
bool AiNeedsHealing(Thing* wizard);
bool AiCanGrowCastle(Thing* wizard);
bool AiPickEnemyCastle(Thing* wizard);
bool AiPickEnemyWizard(Thing* wizard);
bool AiPickEnemyBalloon(Thing* wizard);
bool AiPickManaCreature(Thing* wizard);
bool AiPickRaidTarget(Thing* wizard);
bool AiFindEnemyWizard(Thing* wizard);
void AiDefaultGoal(Thing* wizard);
Thing* AiFindRaidTarget(Thing* wizard);
// The wizard (model 0 or 1) of another owner id nearest by 3-D distance, its distance through
// `distance`; null when there is none.
Thing* NearestRivalWizard3D(Thing* wizard, uint32_t& distance);
// Runs the procedure of the wizard's goal (none for 0, 2, 5, 10 and above 14).
void RunAiGoal(Thing* wizard);

// --- Steering, spells and defence ---

inline constexpr int kNoSpell = 255;
bool AiSteerToTarget(Thing* wizard, Thing* target, int nearDistance, int farDistance);
Thing* AiChooseSpell(Thing* wizard, int kind);
int16_t AiSelectSpell(Thing* wizard, int level, int kind);
bool AiCastleGrowCheck(Thing* wizard);
int AiPickSpellForTarget(Thing* wizard);
int AiPickCastleSpell(Thing* wizard);
bool AiCastSelected(Thing* wizard, int kind);
bool AiHasAttackSpell(Thing* wizard);
bool AiHasCastleAttackSpell(Thing* wizard);
Thing* AiFindIncomingMissile(Thing* wizard);
void AiCastAtTarget(Thing* wizard, Thing* missile);

// --- Wall following over the tile-8 cells ---

struct MapCell {
  uint8_t column;
  uint8_t row;
};
inline constexpr uint16_t kWallCorner = 0x100;
MapCell CellOf(const Axis3D& position);
uint16_t AiWallMask(Thing* wizard, int side);
uint16_t AiWallWalkStep(MapCell cell, uint8_t previousMask, int side);
int AiWallOnLine(MapCell from, MapCell to);
int AiProbePath(Thing* wizard);
bool AiAvoidObstacles(Thing* wizard);

// --- Goal procedures ---

void AiGrowOwnCastle(Thing* wizard);
void AiFoundCastle(Thing* wizard);
void AiApproachTarget(Thing* wizard);
void AiAttackTarget(Thing* wizard);
void AiAttackEnemyCastle(Thing* wizard);
void AiChaseAndCast(Thing* wizard);
void AiReturnToCastle(Thing* wizard);
void AiWander(Thing* wizard);
void AiDuelWizard(Thing* wizard);
