#pragma once
// The wizards' own steps shared by the player procedures: the skiff's flight and the human
// wizard's controls.
#include <cstdint>

struct Thing;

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
