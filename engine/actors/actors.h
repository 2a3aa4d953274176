#pragma once
// What the game shell uses of creatures, wizards, spells and players.
#include <cstdint>
#include <string>

#include "engine/world/thing_procedures.h"

// Registers the actors' state procedures with the world's dispatcher and fills the table of
// what the floors below call of the actors (ActorServices); the game's start-up runs it.
void InstallActorServices();

// Recomputes the flag bytes of the spell definitions' level entries.
void ResetSpellFlags();

// The state procedures of player things (class 3), creatures (class 5) and spell objects
// (class 15) that the world's dispatcher reaches by procedure id, one turn for one thing.
// Creature routines that serve several kinds take the kind's base state (kind x 8).
//
// A name ending in a procedure id is the whole procedure of that one state record. Notes:
// - Kind22ReleaseState_207CC0 marks every part along the chain dead with the head (the parts
//   carry no mana): the head alone would leave the parts running against a freed head.
// - Kind25ReleaseState_209EC0 is the common release, except that the large creature releases
//   nothing: Kind25Die already shared its mana out (or released it) as it split.
// - Kind25OrderState_209F50 clears the orders (state 200, phase 3) when the phase byte is
//   set and runs CreatureRunOrder otherwise; doing nothing there would freeze the creature.
// - Kind27ReleaseState_20A8D0 releases with the split flag 1.
// - Kind 0's roam, attack, follow and order states end with CreatureEvade and CreatureBob.
// - The wizard tests of kinds 4, 12, 13 and 14 ask for a class-3 thing of model 0 or 1.
// - Kind16RoamState_205440 looks for the nearest village building (the building list).
// - Kind23RoamState_208B20 is the orb approach with its climb test, one routine.
// - States 168, 171, 203 and 227 run nothing: only a leader search enters them, and it is
//   off for those kinds.
void ArcherRoam(Thing* thing);
void BalloonUpdate(Thing* thing);
void BeeAttack(Thing* thing);
void BuilderAttack(Thing* thing);
void BuilderFollow(Thing* thing);
void BuilderRoam(Thing* thing);
void BuilderUpdate(Thing* thing);
void CastHealSpell(Thing* thing);
void CastleConstruct(Thing* thing);
void CastleGrow(Thing* thing);
void CastleLoseLevelState_240CA0(Thing* thing);
void CastSpell0(Thing* thing);
void CastSpell1(Thing* thing);
void CastSpell10(Thing* thing);
void CastSpell11(Thing* thing);
void CastSpell12(Thing* thing);
void CastSpell13(Thing* thing);
void CastSpell14(Thing* thing);
void CastSpell15(Thing* thing);
void CastSpell16(Thing* thing);
void CastSpell17(Thing* thing);
void CastSpell18(Thing* thing);
void CastSpell19(Thing* thing);
void CastSpell2(Thing* thing);
void CastSpell21(Thing* thing);
void CastSpell22(Thing* thing);
void CastSpell23(Thing* thing);
void CastSpell24(Thing* thing);
void CastSpell25(Thing* thing);
void CastSpell3(Thing* thing);
void CastSpell4(Thing* thing);
void CastSpell6(Thing* thing);
void CastSpell7(Thing* thing);
void CastSpell8(Thing* thing);
void CastSpell9(Thing* thing);
void CastVortexSpell(Thing* thing);
void ComputerWizardState_1F3910(Thing* thing);
void CreatureDie(Thing* thing, uint8_t base);
void CreatureFollowLeader(Thing* thing, uint8_t base);
void CreatureIdle(Thing* thing, uint8_t base);
void CreatureRoam(Thing* thing, uint8_t base);
void CreatureRunOrder(Thing* thing, uint8_t base);
void CreatureSegmentFollow(Thing* thing);
void DeadWizardState_23F7C0(Thing* thing);
void DroppedSpellState_24A2C0(Thing* thing);
void FlyAttack(Thing* thing);
void GuardianUpdate(Thing* thing);
void Kind0AttackState_1FFF70(Thing* thing);
void Kind0FollowState_1FFFD0(Thing* thing);
void Kind0OrderState_200300(Thing* thing);
void Kind0ReleaseState_200020(Thing* thing);
void Kind0RoamState_1FFF40(Thing* thing);
void Kind10AttackState_203540(Thing* thing);
void Kind10FleeState_2035A0(Thing* thing);
void Kind10FollowState_203550(Thing* thing);
void Kind10OrderState_2035B0(Thing* thing);
void Kind10ReleaseState_203580(Thing* thing);
void Kind10RoamState_203530(Thing* thing);
void Kind12FleeState_204260(Thing* thing);
void Kind12OrderState_2042A0(Thing* thing);
void Kind12ReleaseState_204200(Thing* thing);
void Kind13AttackState_204640(Thing* thing);
void Kind13DieState_204680(Thing* thing);
void Kind13FleeState_204710(Thing* thing);
void Kind13FollowState_204660(Thing* thing);
void Kind13IdleState_204320(Thing* thing);
void Kind13OrderState_204750(Thing* thing);
void Kind13ReleaseState_2046F0(Thing* thing);
void Kind14AttackState_204AC0(Thing* thing);
void Kind14DieState_204B00(Thing* thing);
void Kind14FleeState_204B90(Thing* thing);
void Kind14FollowState_204AE0(Thing* thing);
void Kind14IdleState_204790(Thing* thing);
void Kind14OrderState_204BD0(Thing* thing);
void Kind14ReleaseState_204B30(Thing* thing);
void Kind15Attack(Thing* thing);
void Kind15ReleaseState_2050E0(Thing* thing);
void Kind15Roam(Thing* thing);
void Kind16Attack(Thing* thing);
void Kind16ReleaseState_205810(Thing* thing);
void Kind16RoamState_205440(Thing* thing);
void Kind17FollowState_205D40(Thing* thing);
void Kind17IdleState_205860(Thing* thing);
void Kind17OrderState_205DF0(Thing* thing);
void Kind17ReleaseState_205DC0(Thing* thing);
void Kind17RoamState_2058C0(Thing* thing);
void Kind18Attack(Thing* thing);
void Kind18FollowState_206280(Thing* thing);
void Kind18Idle(Thing* thing);
void Kind18OrderState_206550(Thing* thing);
void Kind18ReleaseState_2062C0(Thing* thing);
void Kind18RoamState_206050(Thing* thing);
void Kind19FollowState_206CD0(Thing* thing);
void Kind19IdleState_206590(Thing* thing);
void Kind19OrderState_206D50(Thing* thing);
void Kind19ReleaseState_206D20(Thing* thing);
void Kind19RoamState_2065C0(Thing* thing);
void Kind1AttackState_200440(Thing* thing);
void Kind1FleeState_200530(Thing* thing);
void Kind1FollowState_200470(Thing* thing);
void Kind1IdleState_200340(Thing* thing);
void Kind1OrderState_2005B0(Thing* thing);
void Kind1ReleaseState_200510(Thing* thing);
void Kind1RoamState_2003C0(Thing* thing);
void Kind20AttackState_206E40(Thing* thing);
void Kind20FollowState_206F70(Thing* thing);
void Kind20IdleState_206D80(Thing* thing);
void Kind20OrderState_207020(Thing* thing);
void Kind20ReleaseState_206FF0(Thing* thing);
void Kind20RoamState_206DE0(Thing* thing);
void Kind21Attack(Thing* thing);
void Kind21OrderState_207470(Thing* thing);
void Kind21ReleaseState_207400(Thing* thing);
void Kind21Roam(Thing* thing);
void Kind22Attack(Thing* thing);
void Kind22DieState_207CA0(Thing* thing);
void Kind22FollowState_207BD0(Thing* thing);
void Kind22IdleState_207960(Thing* thing);
void Kind22ReleaseState_207CC0(Thing* thing);
void Kind22Roam(Thing* thing);
void Kind23Attack(Thing* thing);
void Kind23Follow(Thing* thing);
void Kind23Idle(Thing* thing);
void Kind23ReleaseState_208FC0(Thing* thing);
void Kind23RoamState_208B20(Thing* thing);
void Kind24AttackState_209570(Thing* thing);
void Kind24FleeState_209630(Thing* thing);
void Kind24FollowState_2095D0(Thing* thing);
void Kind24IdleState_209490(Thing* thing);
void Kind24OrderState_209660(Thing* thing);
void Kind24ReleaseState_209610(Thing* thing);
void Kind24RoamState_209500(Thing* thing);
void Kind25AttackState_209C60(Thing* thing);
void Kind25Die(Thing* thing);
void Kind25Idle(Thing* thing);
void Kind25OrderState_209F50(Thing* thing);
void Kind25ReleaseState_209EC0(Thing* thing);
void Kind25RoamState_209C30(Thing* thing);
void Kind26Attack(Thing* thing);
void Kind26FollowState_20A300(Thing* thing);
void Kind26IdleState_209F90(Thing* thing);
void Kind26OrderState_20A380(Thing* thing);
void Kind26ReleaseState_20A350(Thing* thing);
void Kind26RoamState_209FC0(Thing* thing);
void Kind27Attack(Thing* thing);
void Kind27DieState_20A8B0(Thing* thing);
void Kind27FollowState_20A890(Thing* thing);
void Kind27Idle(Thing* thing);
void Kind27OrderState_20A930(Thing* thing);
void Kind27ReleaseState_20A8D0(Thing* thing);
void Kind27Roam(Thing* thing);
void Kind28Attack(Thing* thing);
void Kind28IdleState_20C1D0(Thing* thing);
void Kind28OrderState_20C7B0(Thing* thing);
void Kind28ReleaseState_20C780(Thing* thing);
void Kind28RoamState_20C200(Thing* thing);
void Kind2FollowState_200800(Thing* thing);
void Kind2IdleState_200630(Thing* thing);
void Kind2OrderState_2008A0(Thing* thing);
void Kind2ReleaseState_200850(Thing* thing);
void Kind2RoamState_200660(Thing* thing);
void Kind3AttackState_200990(Thing* thing);
void Kind3ReleaseState_200A20(Thing* thing);
void Kind4AttackState_200F40(Thing* thing);
void Kind4DieState_201010(Thing* thing);
void Kind4FollowState_200FE0(Thing* thing);
void Kind4IdleState_200A70(Thing* thing);
void Kind4OrderState_201140(Thing* thing);
void Kind4ReleaseState_201040(Thing* thing);
void Kind9FollowState_201E50(Thing* thing);
void Kind9IdleState_201370(Thing* thing);
void Kind9OrderState_201FC0(Thing* thing);
void Kind9ReleaseState_201EA0(Thing* thing);
void LeonAttack(Thing* thing);
void LevelEndFlight(Thing* thing);
void RenewingSpellPickUp(Thing* thing, uint8_t kind, uint8_t newState);
void SkeletonAttack(Thing* thing);
void SkeletonRoam(Thing* thing);
int SpellObjectPickUp(Thing* thing, uint8_t kind, uint8_t newState);
void TownieUpdate(Thing* thing);
void VillagerUpdate(Thing* thing);
void WizardDying(Thing* thing);
void WizardPlayerUpdate(Thing* thing);

// Services of the actors that the per-turn update calls directly.

// Checks a creature's level order once per turn, before the state procedures run.
void CreatureCheckLevelOrder(Thing* creature);
// The computer wizards' per-turn record of who attacked whom.
void AiRecordHostility();
// Sets every wizard's maximum mana from the mana the players hold.
void TallyPlayerMana();
// Removes certain missiles near the thing; 1 when it removed any.
uint8_t DestroyMissilesNear(Thing* thing);
// Whether a castle may be raised at (x, y): no castle or building near, and no built-on
// cell (nor, in a cave, a closed one) in the 8 x 8 cells up and left of it.
bool CastleSiteIsClear(uint16_t x, uint16_t y);

// Services of the actors that creating things calls.
struct Axis3D;
struct LevelThingEntry;

// The creature initialisers of the kinds that build themselves (kind 0, 2, 3, 13, 19, 21,
// 25, 27): the new creature (the head of a chain) at the position, or null when refused or
// when no thing is free.
Thing* CreateSegmentedCreature(Axis3D& position);
Thing* CreateBee(Axis3D& position);
Thing* CreateWorm(Axis3D& position);
Thing* CreateTownie(Axis3D& position);
Thing* CreateFly(Axis3D& position);
Thing* CreateCreatureKind21(Axis3D& position);
Thing* CreateCreatureKind25(Axis3D& position);
Thing* CreateCreatureKind27(Axis3D& position);
// A class-15 spell object of spell kind `kind` (0-25) in state `state`, or null.
Thing* CreateSpellObject(Axis3D& position, uint8_t kind, uint8_t state);
// The winged mana carrier (creature kind 22): links a new part behind `previous` (the head
// for the first part, never null) with the signed offset, then the part placers and the
// swing of one part.
void Kind22LinkPart(Thing* head, Thing* part, Thing* previous, int16_t offset);
void Kind22PlacePartA(Thing* head);
void Kind22PlacePartB(Thing* head);
void Kind22Swing(Thing* part);
// Gives a creature made from a level entry the level order that names the entry.
void CreatureAssignLevelOrder(LevelThingEntry* entry, Thing* creature, bool model9);
// The spell kind whose per-level values a class-10 model uses (0 for most models).
uint8_t ObjectTypeToSpell(uint8_t model);
// --- What the level lifecycle uses of wizards, spells and players.

struct WizardRecord;
// The level of spell `kind` of the wizard from its experience by the single-player
// thresholds; `merge` moves the gained experience into the stored (a won level's end),
// `message` shows a level change.
void SpellUpdateLevel(WizardRecord* wizard, int kind, int merge, int message);
// The end-of-level statistics and spell carry-over, and its maximum-experience variant.
void SpellsFromLevelSettings();
void SpellsMaxExperience();
// Sets up the level's orders from the level record.
void LevelOrder();
// Gives every spell to the wizard thing (--all_spells).
void GiveAllSpells(Thing* wizard);
// Clears the match score state (blocks and counter) at a level start.
void ClearMatchScore();
// The ranking text of a finished multiplayer match.
std::string MatchRankingText();

// --- Shared by the turn input, the world's missiles and effects, the spells and the
// wizards: declared once here, by their owner.

// Sets the spell object's level: while a cast is in progress (its `word_0x2E_46` non-zero)
// only stores level + 1 in its `word_0x2C_44` (a put-off level change); otherwise clamps the
// level to the spell kind's range and copies that level's parameters from the spell table.
void SetSpellThingLevel(Thing* spellThing, int level);
// In a network game takes the castle of the player in `slot` down, level by level.
void CastleTakeDown(int slot);
// Starts the ground effect of the castle's current level (a finished footprint lies on it).
void CastleAddPart(Thing* castle);
// The level's mana total of the last tally: 1 + all owned mana (the HUD's mana bars are
// shares of it).
int64_t LevelManaTotal();
// The computer wizard's flight step: turns toward its wanted heading, keeps its height band
// and moves it (also procedure id 0x1f56f0).
void WizardFlyStep(Thing* thing);

// --- What the turn input uses of wizards, spells and players.

struct PlayerRecord;
// Makes the player's wizard again (thing 0: a first one) and its vehicle, resets its
// WizardRecord, spell objects, castle link and objectives, and points the record at it.
void WizardRespawn(PlayerRecord& record, Thing* wizard);
// Hides the wizard, sets its life to -1 and marks it and its held spell objects for removal.
void WizardRemove(Thing* wizard);
// In a network game records that player `slot` was put down (its wizard given) and credits
// the player who did it; nothing outside a network game or for a slot above 7.
void MatchScorePutDown(int slot, Thing* wizard);
// Sets the life of every creature to -1 (kind 10 untouched, kind 27 to state 221).
void CreatureKillAll();
// Outside a network game, the level of each of the local wizard's 26 spells from its
// experience (`merge` moves the gained experience into the stored, `message` shows level-ups).
void SpellsRefreshLocal(int merge, int message);
// True when `other` is the nearest wizard in front of `self`.
bool IsNearestWizardAhead(Thing* self, Thing* other);
// The distance from `self` to `other` when it lies within 5,375 units and 256 angle units of
// `self`'s heading, else 0.
uint32_t WizardAheadDistance(Thing* self, Thing* other);

// The match score of a network level: the put-downs so far, each slot's put-down number
// (0 = not put down), whether it takes part in the ranking (the turn input marks every slot
// in play each turn) and how many players it put down. Cleared at each level start.
struct PlayerScoreRecord {
  uint32_t putDownCount = 0;
  uint32_t putDownOrder[8] = {};
  uint8_t involved[8] = {};
  uint32_t kills[8] = {};
};
extern PlayerScoreRecord PlayerScore;
