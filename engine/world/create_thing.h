#pragma once
// Creating things. CreateThing (world.h) maps a creation id of the class tables to its
// routine: most routines are written out in line, class by class; the named ones below are
// also called directly by effect procedures. Every routine allocates one thing (or a chain
// with its head first), gives it its class, model and first state, its constants, its
// random values from its own seed, its place on the map, its life and its sprite, and
// returns it, or null when the creation is refused or no thing is free.
#include <cstdint>

#include "engine/shell/core/game_state.h"

// Flag bits of `struct_byte_0xc_12_15` that creation sets.
inline constexpr uint32_t kThingHidden = 0x1;
inline constexpr uint32_t kThingNewFlag = 0x8;  // set by AllocThing

// The start position slots: ids 0x22B820 + 0x20 x p store the position of player p.
inline constexpr uint32_t kStartPositionId = 0x22B820;

// The number of things on the free-thing stack.
inline int FreeThingCount() { return D41A0_0.dword_0x35 + 1; }

// Animation `animation` with frame 0, its frame count and the box its sprite gives.
void SetThingAnimation(Thing& thing, uint16_t animation);

Thing* CreateTree(Axis3D& position);  // moves the caller's x and y
Thing* CreateCaveScenery(Axis3D& position);
Thing* CreateBarrelOrVase(Axis3D& position, uint8_t model, uint8_t state, uint16_t animation);
Thing* CreateBasicMissile(Axis3D& position);
Thing* CreatePuff(Axis3D& position, uint8_t model, uint8_t state, uint16_t animation,
                  int32_t maxLife);
Thing* CreateLavaBall(Axis3D& position);
Thing* CreateWhirlwind(Axis3D& position);
void ArrangeSatellites(Thing* head);
Thing* CreateCaveFormation(Axis3D& position);
Thing* CreateManaBall(Axis3D& position, uint32_t mana);
Thing* CreateClass14Thing(Axis3D& position, uint8_t model, uint8_t state, uint16_t animation);
// `ringSize` is the ring-size byte the missile sets (2, 4 or 8).
Thing* CreateEffectRing(Axis3D& position);
// The ring size the next CreateEffectRing makes (set by the missile that creates it).
extern uint8_t EffectRingSize;
