#pragma once
// The guardian (creature kind 10) and the steps its turn is made of. GuardianUpdate runs it
// in class-5 state 80; the steps also answer procedure ids of their own, and
// DestroyMissilesNear (engine/actors/actors.h) serves the per-turn update as well.
#include <cstdint>

struct Thing;

// Bits of the guardian's flag word `word_0x2A_42` (only its low byte is used).
inline constexpr uint16_t kGuardianUnderFire = 0x01;
inline constexpr uint16_t kGuardianFirstShot = 0x02;
inline constexpr uint16_t kGuardianClearing = 0x04;
inline constexpr uint16_t kGuardianGround = 0x08;
inline constexpr uint16_t kGuardianWaitingToBeSeen = 0x10;
inline constexpr uint16_t kGuardianRising = 0x20;
inline constexpr uint16_t kGuardianDrawn = 0x40;  // the renderer sets it when it draws it
inline constexpr uint16_t kGuardianFirstChoice = 0x80;

// Flag bits of `struct_byte_0xc_12_15` the guardian uses (byte 0 bit 0, hidden, is
// kThingHidden of engine/world/create_thing.h).
inline constexpr uint32_t kGuardianSunk = 0x800000;  // byte 2 bit 7

// The guardian's steering modes (`byte_0x44_68`).
enum GuardianSteering : uint8_t {
  kFaceWizard = 0,
  kTurnToWanted = 1,
  kPickSide = 2,
  kHoldHeading = 3,
};

// How far the guardian has risen: 60 when it announces itself, then the rise timer (at most
// 1,200). Shared data that nothing in the creatures reads.
extern uint16_t GuardianRiseValue;

// The arrival: the ground sinks in rings, the level is cleared, the guardian waits to be seen
// and rises. True once every stage is done.
bool GuardianApproach(Thing* guardian);
// Chooses the attack, shot count and timer of the next volley.
void GuardianPickAttack(Thing* guardian);
// Fires one shot of the volley at the local wizard.
void GuardianFireAttack(Thing* guardian);
// Animation `animation` from its first frame; the three poses also start their texture's
// animation over, and the pose's length becomes the phase timer.
void GuardianSetAnimation(Thing* guardian, uint16_t animation);
// Turns the guardian by its steering mode, or to the side of a wizard that faces away.
void GuardianSteer(Thing* guardian);
// The creature counts the attack choice limits the called-up creatures by.
void CountCreatures();
// Kills the creatures of the 38 x 38 cells around the guardian.
void GuardianClearArea(Thing* guardian);
// The damage of one turn: at most 300, and a life below 10 held at 8.
void GuardianTakeDamage(Thing* guardian);
// The end of the guardian's turn: it stands on the ground and, while it lives, steers.
void GuardianEndStep(Thing* guardian);
