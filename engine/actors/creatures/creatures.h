#pragma once
// The routines creatures share: the damage check and the common substates, the move step and
// the height rules, and the attack actions. Every creature routine takes the creature and,
// where it serves several kinds, the kind's base state (kind x 8); it writes new states as
// base + substate.
#include <cstdint>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/world/thing_types.h"

// Creature flag bits of `struct_byte_0xc_12_15` (kThingDead, byte 1 bit 2, is the remove flag).
inline constexpr uint32_t kCreatureNotTarget = 0x20;           // byte 0 bit 5: searches skip it
inline constexpr uint32_t kCreatureSkipStep = 0x800;           // byte 1 bit 3
inline constexpr uint32_t kCreatureBlocked = 0x40000;          // byte 2 bit 2
inline constexpr uint32_t kCreatureNoReleaseFlash = 0x100000;  // byte 2 bit 4

// Flags of a ThingTypeRecord that the creatures read.
inline constexpr uint8_t kTypeDiesBoxedIn = 1;
inline constexpr uint8_t kTypeNoFlocking = 4;
inline constexpr uint8_t kTypeTimid = 8;

// Substates (state - base).
enum CreatureSubstate : uint8_t {
  kIdle = 0,
  kRoam = 1,
  kAttack = 2,
  kFollow = 3,
  kDie = 4,
  kRelease = 5,
  kFlee = 6,
  kOrder = 7,
};

// Thing 0 stands for none in every index member.
inline bool IsNone(const Thing& thing) { return &thing == &ThingAt(0); }
// A living target: not none, life not below 0, no remove flag.
bool IsLiving(const Thing& thing);
// A wizard as the kinds with a wizard test ask for it: a class-3 thing of model 0 or 1.
bool IsWizardThing(const Thing& thing);
// One step of the creature's own generator; a decision uses the new value.
uint16_t StepCreatureRandom(Thing& creature);
// Sound `sound` at the creature.
void CreatureSound(const Thing& creature, int16_t sound);

// --- What the substates share ---

// Calls `visit(member)` for each member of the chain after `creature` (the `word_0x34_52`
// links) until thing 0 or a `visit` that returns true.
template <typename Visit>
void ForEachInChain(const Thing& creature, Visit visit) {
  // The chains of damaged saves can close on themselves; a walk gives up after this many.
  constexpr int kChainWalkLimit = 1000;
  Thing* member = &ThingAtIndex(creature.word_0x34_52);
  for (int step = 0; member != &ThingAt(0); ++step) {
    if (step == kChainWalkLimit) {
      // mend: a chain that closes on itself (a damaged save) made the walk endless.
      Log().warn("creature {}: its chain does not end; walk stopped", ThingIndex(&creature));
      return;
    }
    if (visit(*member)) {
      return;
    }
    member = &ThingAtIndex(member->word_0x34_52);
  }
}

const ThingTypeRecord& TypeOf(const Thing& creature);
// The per-kind timer `dword_0x10_16` as the signed count of turns the kinds keep in it.
inline int32_t KindTimer(const Thing& creature) {
  return static_cast<int32_t>(creature.dword_0x10_16);
}
inline void SetKindTimer(Thing& creature, int32_t turns) {
  creature.dword_0x10_16 = static_cast<uint32_t>(turns);
}
// A decision turn: age mod the record's think interval is 0.
bool ThinkTurn(const Thing& creature);
// What a hurt creature turns to: attack, or flee for timid kinds.
uint8_t HurtSubstate(const Thing& creature);
void SetSubstate(Thing& creature, uint8_t base, uint8_t substate);
uint16_t DirectionTo(const Thing& from, const Thing& to);
uint32_t HorizontalDistanceSquared(const Thing& a, const Thing& b);
uint32_t RangeSquared(const Thing& creature);
bool InViewCone(const Thing& creature, uint16_t direction);
// Whose player things a search may find: all, or only those of another owner index.
enum class PlayerOwners { All, Others };
// The nearest player thing within range inside the view cone (things marked as no target
// skipped); null when none.
Thing* NearestPlayerInSight(const Thing& creature, PlayerOwners owners);
// The nearest player thing in the view cone within range becomes the target: attack, or
// flee for timid kinds. True when one was found (only while the creature is awake).
bool PlayerSearch(Thing& creature, uint8_t base);
// The nearest thing of a per-turn list within the creature's range by horizontal distance,
// whichever way it faces (the first found wins ties); null when none.
Thing* NearestInRange(const Thing& creature, Thing* list);
// Which way the leader search measures its view cone: the direction from the candidate to
// the creature (idle), or from the creature to the candidate (roaming, the archer).
enum class LeaderAngle { FromCandidate, ToCandidate };
// The nearest creature of the own kind without a leader, within range and in the view cone,
// becomes the leader: follow. Nothing for kinds that do not flock.
void LeaderSearch(Thing& creature, uint8_t base, LeaderAngle angle);
// Steers away from the first creature of the kind with another owner inside the box.
void SpreadStep(Thing& creature, int box);
// The creature's own half width, the box of its spread step.
int OwnBox(const Thing& creature);
// A random swing of the wanted heading by 85-340 either way.
void RandomTurn(Thing& creature);
// A random swing of the wanted heading by 142-254 the positive way.
void Wobble(Thing& creature);

// --- Damage and the common substates ---

enum class DamageOutcome { None, Hurt, Killed };
// Applies the pending damage and the chain's lowest life; Killed has set the killer and the
// die state, Hurt the target (the caller picks the new state).
// Kind 27's orders skip the chain.
DamageOutcome CreatureTakeDamage(Thing& creature, uint8_t base, bool shareChain = true);

// An attack action: nonzero when it struck or shot.
using CreatureAttackAction = int (*)(Thing& attacker, Thing& target);
int CreatureAttack(Thing& creature, uint8_t base, CreatureAttackAction action);
void CreatureFlee(Thing* creature, uint8_t base);
void CreatureReleaseMana(Thing* thing, bool split);
// Substate 5 of the kinds 0-20: release and vanish on turns whose age is a multiple of 8.
void CreatureReleaseTail(Thing& creature);
// Kinds 12, 13 and 14: a wizard killer's notice word, every turn of dying.
void MarkWizardKiller(const Thing& creature);

// --- Movement ---

// 1 moved within its cell, 2 into another cell, 3 along a detour, 4 not at all.
int CreatureMoveStep(Thing& creature);
// The creature's position with its height band applied where it stands (above the ground it
// sinks by the record's step, and never below ground + the minimum height).
// Moves `at` by `distance` along `heading` (any 16-bit value; the table takes its 11 bits).
void AdvanceAlongHeading(Axis3D& at, int distance, uint16_t heading);
// Stores the position, relinking the creature when it changes cells.
void StoreCreaturePosition(Thing& creature, const Axis3D& at);
Axis3D HeldPosition(const Thing& creature);
void CreatureKeepHeight(Thing& creature);
void CreatureBob(Thing& creature);
void CreatureEvade(Thing& creature);

// --- Attack actions ---

int CreatureShootFireMissile(Thing& attacker, Thing& target);
int ArcherShoot(Thing& attacker, Thing& target);
// Kind 15's arrow: it carries the shooter's own aim marks and the damage its creation gives.
int TerrainShooterShoot(Thing& attacker, Thing& target);
int SkeletonThrow(Thing& attacker, Thing& target);
int CreatureShootBolt(Thing& attacker, Thing& target);
int CreatureShootHeavyBolt(Thing& attacker, Thing& target);
int CreatureShootLightning(Thing& attacker, Thing& target);
int CreatureShootFan(Thing& attacker, Thing& target);
int CreatureStingHit(Thing& attacker, Thing& target);
int CreatureBiteHit(Thing& attacker, Thing& target);
int CreatureClawHit(Thing& attacker, Thing& target);
// One heavy missile of kind 16's burst (1,600 damage, 50,000 mana); no wizard marker, which
// the burst sets when it starts.
int CreatureShootBurstMissile(Thing& attacker, Thing& target);
// A player's wizard (model 0) aimed at: its record's hit notice word := 100.
void MarkWizardTarget(const Thing& target);
// Kind 27's arm fires at the target: the light missile or, `heavy`, the lightning.
int Kind27ArmShoot(Thing& root, Thing& target, bool heavy);

// --- Orders ---

// Gives the creature level order n (0, or a number naming no order: back to roaming, order
// fields cleared) unless the order's share selection refuses it.
void CreatureApplyLevelOrder(Thing* creature, int16_t n);
// Kind targets count as present again (a trigger fired).
void LevelOrdersRelease();

// The target as an order-14 creature sees it while it blinks in; null for none.
Thing* CreatureBlinkVisibility(Thing* creature, Thing* target);

// --- What the creatures' steps call of the kinds with procedures of their own, the spells
// and the computer wizards ---

// Kind 21's animation, frame and box centre for its leap phase.
void Kind21Surface(Thing* creature);
// Kind 22 grows by one pair of wing parts, or shrinks pair by pair, to the odd length `wanted`
// (1-15), then places its parts.
void Kind22Build(Thing* head, int wanted);
// Kind 27's set-up of its head, of its arms' roots and of their links.
void Kind27Part8(Thing* head);
void Kind27Part9(Thing* head);
void Kind27Part10(Thing* head);
// Experience for the spell `kind` of the wizard of thing `thing`.
int SpellAwardExperience(uint16_t thing, uint8_t kind, int amount);
// The rival wizard nearest to `a` for the wizard `b`; null when there is none.
Thing* AiNearestRivalWizard(Thing* a, Thing* b);
// Kind 27's head move (move 1: move, 0: turn only), which replaces the move step for that
// kind; results as CreatureMoveStep's.
int Kind27Part11(Thing* head, int move);
void ArcherAimPose(Thing* creature);
void SkeletonTurnToTarget(Thing* creature);
void TimidCreatureAttack(Thing* creature);
// Kind 15's movement step, instead of CreatureMoveStep: false when the creature stood on a
// tile its kind may not enter and now dies.
bool KindTerrainProbe(Thing& creature);
int Kind18Damage(Thing* creature);
