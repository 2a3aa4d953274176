#pragma once
// The wizards' own steps shared by the player procedures: the skiff's flight and the human
// wizard's controls.
#include <cstdint>

struct Thing;
struct WizardRecord;

struct Axis3D;
// Moves `at` by `distance` along `heading`, the products wrapping in 32 bits.
void Advance(Axis3D& at, int32_t distance, int heading);
// Tilts `distance` by the climb angle: z falls by its vertical part, the rest is returned.
int32_t Climb(Axis3D& at, int32_t distance, int climb);

// One turn of a wizard's skiff: steering, speed, climb, motion, the terrain and ceiling
// tests, the latch's pull and the flight sounds.
void WizardFlightPhysics(Thing* wizard);
// Tests and adjusts SpawnPosition (the wizard's next position) against wall tiles and the
// cave ceiling; true when the wizard may move there.
bool SkiffTerrainStep(Thing* wizard);
// Frees a skiff stuck in a wall or under the ceiling by a push along its heading.
void SkiffSettle(Thing* wizard);
// The pull of the thing the wizard's latch holds, or the latch's release.
void SkiffTurnToward(Thing* wizard);
// The human wizard's controls of one turn: wanted speed, strafe and the hand casts.
void WizardSpellTimers(Thing* wizard);
// The dead human wizard's view: it circles, or turns toward its killer.
void WizardDeadCamera(Thing* wizard);
// Puts GameText `text` on the player's message line (kind 1) for `duration` turns.
struct PlayerRecord;
void ShowWizardMessage(PlayerRecord& player, int text, uint16_t duration);

// The wizard an owner index names (class 3, model 0 or 1), else none. (The record of a
// castle's or balloon's player is PlayerRecordOf, engine/actors/ai/computer_wizards.h.)
Thing* OwnerWizard(uint16_t index);

// Castles: balloons and guards a level keeps, the capacity and maximum life of the level,
// the mana above the capacity sent out as orbs, the loss of one level (at level 0 the
// castle goes), and the damage rule castles and balloons share (0 none, 1 hurt, 2
// destroyed; a castle spell of its owner asks it to grow).
struct CastleShape {
  int balloons = 0;
  int guards = 0;
};
CastleShape CastleLevelShape(int level);
void CastleCapacity(Thing* castle);
void CastleStoreMana(Thing* castle);
void CastleLoseLevel(Thing* castle);
// The castle's box from the footprint of its level, centred above it.
void CastleTakeLevelSize(Thing* castle);
// Frees the castle's level parts and makes those of its level anew.
void CastleLevelParts(Thing* castle);
int BalloonDamage(Thing* thing);
// The nearest orb of the thing's owner not taken and not `exclude1`/`exclude2`, else null.
Thing* FindNearestOwnMana(Thing* seeker, uint16_t exclude1, uint16_t exclude2);
// The level's clock in hundredths of a second.
uint32_t ClockHundredths();
