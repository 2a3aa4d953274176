#pragma once
// The spells: the spell book of a wizard's record, the spell objects (class 15) that stand
// for its spells, hand casting and the hits a wizard takes. Shared with the wizards.
#include <cstdint>

#include "engine/shell/data/spell_table.h"
#include "engine/world/thing_table.h"

struct Axis3D;
struct SpellBook;
struct Thing;
struct WizardRecord;

// --- Lookups of indexes read from game state (saves and hit blocks may hold anything) ---

inline bool IsSpellKind(int kind) { return kind >= 0 && kind < kSpellKinds; }
// The wizard thing of index `index` (checked lookup) when it is class 3; else null.
Thing* WizardAt(uint32_t index);
// The spell object the book holds for `kind`: the slot's thing when it is a class-15 thing of
// that kind; else null.
Thing* HeldSpellObject(const SpellBook& book, int kind);
// A hand's spell kind: -1 for an empty hand and for anything outside -1..25.
int HandSpell(int16_t hand);
// The player number of the local player's wizard record and whether `record` is it.
bool IsLocalWizard(const WizardRecord& record);
// A human-controlled wizard: class 3, model 0.
bool IsHumanWizard(const Thing& thing);
// The player's castle: the thing `record`'s castle index names when it is a castle (class 3,
// model 2); else null, so a stale or damaged index never stands for a castle.
Thing* WizardCastle(const WizardRecord& record);
// The computer wizard's reflexes, read as 255 above 255: the goal period 64 - reflexes / 4
// would reach 0 from 256 on.
uint16_t WizardReflexes(const WizardRecord& record);

// --- The spell book ---

// In a multiplayer game raises the level one step by the multiplayer thresholds.
void SpellRefreshLevel(WizardRecord* wizard, int kind);
// SpellRefreshLevel of the local wizard's 26 spells, in a multiplayer game only.
void SpellsRefreshAll();
// The mana cost of level `level` of spell `kind` cast by `owner` (spell 2: by its castle).
int32_t SpellValueByLevel(Thing* owner, int kind, int level);
// Creates the book's spell objects again at the wizard (respawn) and sets their levels.
void WizardSetupSpells(Thing* wizard, bool resetChosenLevels);
// After a load: the book's objects made or freed to match what the wizard knows.
struct PlayerRecord;
void RestoreSpellThingsAfterLoad(PlayerRecord& player);
// The effect thing (a missile) a placed object or turret of spell `kind` produces.
Thing* CastSpellEffect(Thing* owner, Axis3D& position, int kind, const SpellLevelValues& level,
                       int16_t speedAdd, bool withSound);

// --- Spell objects ---

// Hands a held spell over to `taker` (it flies there); nothing during the take-over cool-down.
void SpellObjectDrop(Thing* object, Thing* taker);
// Moves what a cast has just launched (and the things chained to it) to the casting hand.
int SpellLaunchEffect(Thing* caster, Thing* launched, Thing* object);
// Ends the spell's running cast at once, undoing what it does to its owner.
void EndSpellCast(Thing& object);
// With the cast timer run down: what the cast undoes on its owner, then the put-off level.
void FinishSpellCast(Thing& object);
// The creature a transformation rides: the spell's creature while it is a class-5 thing of the
// spell's owner; else null.
Thing* RiddenCreature(const Thing& spell);
// With the cast timer at 0, the level change that arrived during the cast.
void ApplyPendingSpellLevel(Thing& object);

// --- Hand casting and hits ---

// Starts a cast of spell object `spell` from the hand `hand` (0x100 left, 0x200 right, 0):
// 1 when armed.
int WizardHandCast(Thing* wizard, Thing* spell, uint32_t hand);
// Applies the hits of the wizard's hit block: 0 none, 1 survived, 2 dead.
int WizardCollect(Thing* wizard);
// The mana theft part of WizardCollect.
void WizardCollectMana(Thing* wizard);
