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

// The constants of a creature kind and the two halves of its creation, which the
// initialisers of the kinds that build themselves share with the constant-built kinds.
enum class CreatureAwake : uint8_t { Interval, IntervalPlusOne, Fixed64 };
inline constexpr int kIndexMod100 = -1;
inline constexpr int kSpriteHalf = -1;

struct CreatureConstants {
  uint8_t kind;
  uint8_t state;
  uint16_t run;      // word_0x84_132
  uint16_t walk;     // word_0x86_134
  uint16_t current;  // word_0x82_130
  int32_t maxLife;
  uint32_t mana;
  uint16_t damage;  // word_0x2A_42
  uint8_t record;
  CreatureAwake awake;
  int timer;  // dword_0x10_16, or kIndexMod100
  uint16_t animation;
  int boxYaw;  // kSpriteHalf: the sprite's half height
  uint16_t boxPitch, boxRoll, boxFov;
};

// Steps 2-6: the thing with its constants, heading, age and awake countdown (the kind's
// creation counter rises); null when no thing is free.
Thing* BeginCreature(const CreatureConstants& c);
// Steps 7-8 and the kinds' own ends: linked at the position, full life, its animation and
// box; null when the creature was freed again.
Thing* FinishCreature(Thing* thing, const CreatureConstants& c, Axis3D& position);

Thing* CreateTree(Axis3D& position);  // moves the caller's x and y
Thing* CreateCaveScenery(Axis3D& position);
Thing* CreateBarrelOrVase(Axis3D& position, uint8_t model, uint8_t state, uint16_t animation);
Thing* CreateBasicMissile(Axis3D& position);
// One piece of a bolt's drawn path: class 9 model 9 in state 14, animation 216.
Thing* CreateBoltSegment(Axis3D& position);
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
