/*
 * Builds world things from creation ids. CreateThing looks the id up in a route table that
 * RouteOfId fills from RouteOf on first use, then calls a builder for the resulting class and
 * index. Most builders take a thing through NewThing, fill its life, speeds, flags and effect mask
 * from a constant row or from code written out here, and then place it. Placement links the thing
 * into its map cell, sets full life and the sprite animation (which also sizes the box), and
 * sometimes adds a light. Many builders step the thing's own seed word_0x14_20, so the order of
 * those calls decides headings, lives and offsets. Whirlwinds and both kinds of ring copy a head
 * into members that are linked forward through word_0x34_52 and back through word_0x32_50.
 */
#include "engine/world/create_thing.h"

#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/shell/core/angles.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/world/collisions.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"

// Number of things in an effect ring, head included. CreateEffectRing refuses when fewer things
// than this are free, and makes members 1 to size − 1. With 0 or 1 only the head is made.
uint8_t EffectRingSize = 0;

namespace {

// Bits of struct_byte_0xc_12_15 that the builders set or clear. kBit3 has the value of
// kThingSolid, so clearing it stops the thing from blocking others.
constexpr uint32_t kBit0 = 0x1;
constexpr uint32_t kBit3 = 0x8;
constexpr uint32_t kBit17 = 0x20000;
constexpr uint32_t kBit23 = 0x800000;
constexpr uint32_t kBit27 = 0x8000000;
constexpr uint32_t kBit30 = 0x40000000;

// Map type 2 gates every cave-only builder and row in this file, and picks record 45 for wizards.
bool CaveLevel() { return D41A0_0.str_2FECE.MapType == 2; }
bool MultiplayerGame() { return (GameModeFlags[kMultiplayerFlagByte] & kMultiplayerFlag) != 0; }

// Linear congruential step on the thing's own 16-bit seed, wrapping through the cast. For example,
// seed 0 gives 9439, and 9439 gives 9439 × 9378 = 88518942, which mod 65536 is 45342. Each call
// advances the seed, so two calls in one expression or a reordered pair of calls changes the
// results.
uint16_t StepSeed(Thing& thing) {
  thing.word_0x14_20 = static_cast<uint16_t>(thing.word_0x14_20 * 9377 + 9439);
  return thing.word_0x14_20;
}

// The class and model bytes as one word, then the first state.
void SetIdentity(Thing& thing, uint8_t thingClass, uint8_t model, uint8_t state) {
  thing.type_0x3F_63 = thingClass;
  thing.subtype_0x40_64 = model;
  thing.byte_0x45_69 = state;
}

// Null when AllocThing has no free thing, and every caller checks for that. SetIdentity tags the
// thing before any other field is written.
Thing* NewThing(uint8_t thingClass, uint8_t model, uint8_t state) {
  Thing* thing = AllocThing();
  if (thing != nullptr) {
    SetIdentity(*thing, thingClass, model, state);
  }
  return thing;
}

// The clear mask is applied before the set mask, so a bit named in both ends up set. CreatePuff
// passes kBit17 to both and gets bit 17 on with bit 3 off.
void SetFlags(Thing& thing, uint32_t set, uint32_t clear = 0) {
  thing.struct_byte_0xc_12_15 = (thing.struct_byte_0xc_12_15 & ~clear) | set;
}

// Writes only the three half sizes and leaves yaw, the vertical offset, as it was. Builders call
// it after SetThingAnimation, so the box is widened while the offset keeps the sprite's half
// height.
void SetBox(Thing& thing, uint16_t pitch, uint16_t roll, uint16_t fov) {
  thing.array_0x52_82.pitch = pitch;
  thing.array_0x52_82.roll = roll;
  thing.array_0x52_82.fov = fov;
}

// Points dword_0xA0_160x at the type record. BeginCreature later reads thinkInterval through this
// pointer, so SetRecord must come first there.
void SetRecord(Thing& thing, int record) { thing.dword_0xA0_160x = ThingTypeRecordAt(record); }

void Link(Thing& thing, const Axis3D& position) { LinkThingToCell(&thing, &position); }
// Position copied without linking.
void Put(Thing& thing, const Axis3D& position) { thing.array_0x4C_76 = position; }
// Reads x and y from the thing's own position field, so it has to follow the placement step. The
// sum with `above` is truncated to 16 bits.
void ToGround(Thing& thing, int above = 0) {
  const Axis3D& at = thing.array_0x4C_76;
  thing.array_0x4C_76.z = static_cast<uint16_t>(TerrainHeightAt(at.x, at.y) + above);
}
// Copies max life into life, so it has to run after every change to dword_0x4. For example, effect
// models 59 and 60 set their max life first and then take it as life.
void FullLife(Thing& thing) { thing.dword_0x8 = thing.dword_0x4; }

// One seed step; heading, pitch and wanted heading := (s & 0x7FF) - 1, wanted pitch 0.
void RandomHeading(Thing& thing) {
  // kept: a masked value of 0 gives heading 0xFFFF.
  const uint16_t heading = static_cast<uint16_t>((StepSeed(thing) & 0x7FF) - 1);
  thing.word_0x1C_28 = thing.word_0x1E_30 = thing.word_0x20_32 = heading;
  thing.word_0x22_34 = 0;
}

// Cosine reads the table 512 entries past the masked angle, a quarter of the 2048-step turn that
// the 0x7FF heading masks here use.
int32_t Sine(unsigned angle) { return SineTable[angle & kAngleMask]; }
int32_t Cosine(unsigned angle) { return SineTable[(angle & kAngleMask) + 512]; }

// ---------------------------------------------------------------------------------------
// Class 3: player things.

Thing* CreateWizard(Axis3D& position, uint8_t model, int record) {
  Thing* thing = NewThing(3, model, model);
  if (thing == nullptr) {
    return nullptr;
  }
  thing->dword_0x4 = 10000;
  thing->word_0x84_132 = 80;
  thing->byte_0x38_56 = 29;
  thing->word_0x1A_26 = static_cast<uint16_t>(ThingIndex(thing));
  SetRecord(*thing, CaveLevel() ? 45 : record);
  Link(*thing, position);
  FullLife(*thing);
  SetThingAnimation(*thing, 44);
  return thing;
}

// Snaps to a grid point and links the castle there. The effect mask 33 (32 + 1) accepts damage but
// not marking.
Thing* CreateCastle(const Axis3D& position) {
  Thing* thing = NewThing(3, 2, 5);
  if (thing == nullptr) {
    return nullptr;
  }
  thing->dword_0x4 = 40000;
  thing->dword_0x10_16 = 0;
  thing->byte_0x38_56 = 33;
  // For example, x = 0x0512 and y = 0x0A40 give cellX 5 and cellY 10. Since (10 ^ 5) & 1 = 1, the
  // column becomes 6, and the castle sits at (1536, 2560). Its z comes from the terrain at the
  // unsnapped x and y.
  const int cellX = position.x >> 8;
  const int cellY = position.y >> 8;
  // Column and row of the same parity: the castle's footprint squares start there.
  const int column = cellX + ((cellY ^ cellX) & 1);
  const Axis3D at{static_cast<uint16_t>(column * 256), static_cast<uint16_t>(position.y & 0xFF00),
                  static_cast<uint16_t>(TerrainHeightAt(position.x, position.y))};
  Link(*thing, at);
  // axis_0x9A_154x takes the snapped x and y, and 32 times the lowest height of footprint 35 whose
  // squares start at the matching column and row.
  thing->axis_0x9A_154x = {at.x, at.y,
                           static_cast<uint16_t>(32 * FootprintLowestHeight(35, column, cellY))};
  FullLife(*thing);
  SetThingAnimation(*thing, 177);
  return thing;
}

// Balloon with effect mask 1 (damage only) and record 9.
Thing* CreateBalloon(const Axis3D& position) {
  Thing* thing = NewThing(3, 3, 7);
  if (thing == nullptr) {
    return nullptr;
  }
  thing->dword_0x4 = 10000;
  thing->word_0x82_130 = 48;
  thing->dword_0x8C_140 = 10000;
  thing->byte_0x38_56 = 1;
  SetRecord(*thing, 9);
  Link(*thing, position);
  FullLife(*thing);
  SetThingAnimation(*thing, 169);
  // On cave levels the box is widened after SetThingAnimation, because that call resets the box
  // from the sprite.
  if (CaveLevel()) {
    SetBox(*thing, 256, 256, 768);
  }
  return thing;
}

// ---------------------------------------------------------------------------------------
// Class 2: scenery.

// Indexes 1-5: state, animation and whether bit 3 is cleared.
Thing* CreateScenery(const Axis3D& position, uint8_t model, uint8_t state, uint16_t animation,
                     bool clearBit3) {
  Thing* thing = NewThing(2, model, state);
  if (thing == nullptr) {
    return nullptr;
  }
  if (clearBit3) {
    SetFlags(*thing, 0, kBit3);
  }
  thing->dword_0x10_16 = static_cast<uint32_t>(ThingIndex(thing) % 11);
  Link(*thing, position);
  FullLife(*thing);
  SetThingAnimation(*thing, animation);
  if (model == 2) {
    SetBox(*thing, 1024, 1024, 1024);
  }
  return thing;
}

// A copy of the position moved by (s & 63) - 32 in x and y, two seed steps.
Axis3D Scatter(Thing& thing, const Axis3D& position) {
  Axis3D at = position;
  at.x = static_cast<uint16_t>(at.x + (StepSeed(thing) & 63) - 32);
  at.y = static_cast<uint16_t>(at.y + (StepSeed(thing) & 63) - 32);
  return at;
}

// ---------------------------------------------------------------------------------------
// Class 5: the creatures built from constants.

constexpr CreatureConstants kCreatures[] = {
    {1, 9, 54, 18, 18, 600, 300, 100, 39, CreatureAwake::IntervalPlusOne, kIndexMod100, 238,
     kSpriteHalf, 0, 0, 0},
    {4, 33, 30, 0, 30, 1000, 500, 500, 16, CreatureAwake::Interval, kIndexMod100, 0, kSpriteHalf,
     128, 128, 256},
    {9, 72, 20, 0, 20, 1000, 500, 500, 21, CreatureAwake::Interval, 16, 220, kSpriteHalf, 128, 128,
     128},
    {10, 80, 0, 0, 16, 300000, 150000, 0, 46, CreatureAwake::Fixed64, 0, 341, 512, 1024, 1024,
     1280},
    {12, 97, 54, 24, 24, 1000, 0, 500, 42, CreatureAwake::Fixed64, 2, 221, kSpriteHalf, 128, 128,
     128},
    {14, 113, 54, 18, 18, 1000, 0, 500, 41, CreatureAwake::Fixed64, 2, 219, kSpriteHalf, 128, 128,
     128},
    {15, 121, 30, 0, 30, 1000, 0, 500, 24, CreatureAwake::Interval, kIndexMod100, 0, kSpriteHalf,
     128, 128, 128},
    {16, 129, 60, 20, 60, 60000, 30000, 500, 25, CreatureAwake::Fixed64, 0, 207, 937, 128, 128,
     128},
    {17, 137, 68, 20, 68, 10000, 5000, 350, 26, CreatureAwake::Fixed64, 0, 285, kSpriteHalf, 128,
     128, 128},
    {18, 147, 10, 6, 10, 36000, 18000, 500, 27, CreatureAwake::Fixed64, 100, 286, kSpriteHalf, 512,
     512, 512},
    {20, 161, 32, 20, 32, 5500, 2750, 100, 30, CreatureAwake::Fixed64, 0, 288, kSpriteHalf, 384,
     384, 512},
    {22, 176, 128, 16, 16, 2000, 1000, 0, 31, CreatureAwake::Interval, 0, 0, 0, 0, 0, 0},
    {23, 184, 24, 14, 24, 10000, 100, 500, 32, CreatureAwake::Fixed64, 0, 289, kSpriteHalf, 384,
     384, 384},
    {24, 193, 80, 24, 24, 16000, 8000, 1500, 43, CreatureAwake::Fixed64, 0, 335, kSpriteHalf, 256,
     256, 640},
    {26, 209, 25, 25, 25, 4400, 2200, 300, 40, CreatureAwake::Fixed64, 0, 318, kSpriteHalf, 256,
     256, 384},
    {28, 225, 120, 64, 92, 8000, 4000, 2000, 34, CreatureAwake::Fixed64, 0, 292, kSpriteHalf, 85,
     85, 42},
};

// Linear search by kind; null when no row has the kind.
const CreatureConstants* CreatureConstantsOf(uint8_t kind) {
  for (const CreatureConstants& constants : kCreatures) {
    if (constants.kind == kind) {
      return &constants;
    }
  }
  return nullptr;
}

// The kind-10 guardian needs bit 0x02 of byte_0x2FED2, kind 22 needs at least 15 free things, and
// kind 24 needs a cave level. When all of these hold, the thing is built in two stages.
Thing* CreateCreature(const CreatureConstants& c, Axis3D& position) {
  // Refusals before anything is allocated.
  if ((c.kind == 10 && !(D41A0_0.str_2FECE.byte_0x2FED2 & 0x02)) ||
      (c.kind == 22 && FreeThingCount() < 15) || (c.kind == 24 && !CaveLevel())) {
    return nullptr;
  }
  Thing* thing = BeginCreature(c);
  return thing != nullptr ? FinishCreature(thing, c, position) : nullptr;
}

}  // namespace

// First creature stage: speeds, life, mana, damage, effect mask, record, timer, heading and wake
// delay. Kind 22 alone gets mask 3, which accepts both damage and marking; every other kind gets
// 1. A timer of kIndexMod100 turns into the thing's index mod 100.
Thing* BeginCreature(const CreatureConstants& c) {
  Thing* thing = NewThing(5, c.kind, c.state);
  if (thing == nullptr) {
    return nullptr;
  }
  Thing& t = *thing;
  if (c.kind != 10) {  // the guardian keeps the speed AllocThing gave it
    t.word_0x84_132 = c.run;
    t.word_0x86_134 = c.walk;
    t.word_0x82_130 = c.current;
  }
  t.dword_0x4 = c.maxLife;
  t.dword_0x90_144 = c.mana;
  t.word_0x2A_42 = c.damage;
  t.byte_0x38_56 = c.kind == 22 ? 3 : 1;
  t.byte_0x41_65 = 3;
  SetRecord(t, c.record);
  t.dword_0x10_16 = c.timer == kIndexMod100 ? static_cast<uint32_t>(ThingIndex(thing) % 100)
                                            : static_cast<uint32_t>(c.timer);
  switch (c.kind) {
    case 1:
    case 15:
    case 10:
      break;  // no random heading
    case 9: {
      // kept: the range is 2098, not the 11-bit mask of the other kinds.
      const uint16_t heading = static_cast<uint16_t>(StepSeed(t) % 2098 - 1);
      t.word_0x1C_28 = t.word_0x1E_30 = t.word_0x20_32 = heading;
      t.word_0x22_34 = 0;
      break;
    }
    // Kind 23 draws a heading and wanted heading only; its pitch words keep their allocated
    // values.
    case 23:
      t.word_0x1C_28 = t.word_0x20_32 = static_cast<uint16_t>((StepSeed(t) & 0x7FF) - 1);
      break;
    default:
      RandomHeading(t);
      break;
  }
  // A per-kind serial in a shared byte array that wraps after 256 creatures. The wake delay below
  // depends on it, and it stays stepped even when FinishCreature later frees the thing.
  uint8_t& counter = D41A0_0.array_0x10[c.kind];
  t.byte_0x3E_62 = counter++;
  const int interval = t.dword_0xA0_160x->thinkInterval;
  switch (c.awake) {
    case CreatureAwake::Interval:
      // Delays are staggered across the think interval. For example, interval 16 and serial 5 give
      // 16 − 5 + 4 = 15, and serial 21 gives the same value.
      t.byte_0x39_57 = static_cast<uint8_t>(interval - t.byte_0x3E_62 % interval + 4);
      break;
    case CreatureAwake::IntervalPlusOne:
      t.byte_0x39_57 = static_cast<uint8_t>(interval + 1);
      break;
    case CreatureAwake::Fixed64:
      t.byte_0x39_57 = 64;
      break;
  }
  return thing;
}

// Second creature stage: kind-specific fields, linking, grounding, life, sprite and box. Kind 9 is
// freed and null is returned when TestThingMove with kMoveTestTiles reports a blocked spot.
Thing* FinishCreature(Thing* thing, const CreatureConstants& c, Axis3D& position) {
  Thing& t = *thing;
  Axis3D at = position;
  if (c.kind == 10) {
    SetFlags(t, kBit0 | kBit23 | kBit27 | kBit30);
    t.byte_0x46_70 = 0;
  } else if (c.kind == 15) {
    SetFlags(t, kBit17);
  } else if (c.kind == 22) {
    t.playerEntityIndex_0x94_148 = 0;
    t.word_0x96_150 = 0x400;
    t.word_0x2C_44 = 11;
    t.word_0x36_54 = 0;
    t.word_0x24_36 = 0;
    t.byte_0x46_70 = 15;
    // Built in the shared position: the caller's record stays as it was.
    SpawnPosition = {position.x, position.y,
                     static_cast<uint16_t>(TerrainHeightAt(position.x, position.y) + 384)};
    at = SpawnPosition;
  } else if (c.kind == 23) {
    t.word_0x2C_44 = 8192;
    position.z = 8192;  // kept: the caller's record is changed
    at = position;
  } else if (c.kind == 24) {
    t.byte_0x46_70 = 0;
  } else if (c.kind == 28) {
    SetFlags(t, kBit27);
  }
  Link(t, at);
  // Kinds 9 and 10 go to terrain height after linking, which discards the given z.
  if (c.kind == 9 || c.kind == 10) {
    ToGround(t);
  }
  FullLife(t);
  if (c.kind != 22) {  // the carrier has no sprite of its own: animation, frame and box 0
    SetThingAnimation(t, c.animation);
    // kSpriteHalf keeps the half-height offset that SetThingAnimation gave, and a box pitch of 0
    // keeps the sprite box. Kind 28 gets 85, 85, 42.
    if (c.boxYaw != kSpriteHalf) {
      t.array_0x52_82.yaw = static_cast<uint16_t>(c.boxYaw);
    }
    if (c.boxPitch != 0) {
      SetBox(t, c.boxPitch, c.boxRoll, c.boxFov);
    }
  }
  // Kind 26 starts moving at its walk speed, and this comes after the table's current speed has
  // been set.
  if (c.kind == 26) {
    t.word_0x96_150 = 0;
    SetFlags(t, kBit23);
    t.word_0x82_130 = t.word_0x86_134;
  }
  if (c.kind == 9 && TestThingMove(thing, t.array_0x4C_76, 1) != 0) {
    FreeThing(thing);
    return nullptr;
  }
  return thing;
}

namespace {

// ---------------------------------------------------------------------------------------
// Class 9: missiles.

enum class MissileBox : uint8_t { Sprite, WideTall, Wide, Fixed };

struct MissileConstants {
  uint8_t index;
  uint8_t state;
  uint16_t speed;  // word_0x82_130 and word_0x84_132
  uint32_t mana;   // 0: left as allocated
  int8_t record;   // -1: left as allocated
  int32_t maxLife;
  uint8_t byte41;  // 0: left as allocated
  uint16_t animation;
  MissileBox box;
};

// std(n): speeds 384, mana 50, record 1, max life n.
#define STD(n) 384, 50, 1, n, 0
// Rows are found by index through MissileConstantsOf. Indexes 0 and 28 are built by
// CreateBasicMissile, and 16, 18 and 19 are routed to nothing.
constexpr MissileConstants kMissiles[] = {
    {1, 1, 384, 50, 2, 10, 10, 209, MissileBox::WideTall},
    {2, 2, STD(21), 211, MissileBox::Sprite},
    {3, 3, STD(21), 76, MissileBox::Sprite},
    {4, 4, STD(21), 210, MissileBox::Sprite},
    {5, 5, STD(21), 211, MissileBox::Sprite},
    {6, 6, STD(21), 212, MissileBox::Sprite},
    {7, 7, STD(21), 213, MissileBox::Sprite},
    {8, 8, 384, 50, 4, 21, 0, 214, MissileBox::Sprite},
    {9, 9, 384, 50, 4, 9, 0, 216, MissileBox::Sprite},
    {10, 10, STD(21), 18, MissileBox::Sprite},
    {11, 11, STD(21), 281, MissileBox::Sprite},
    {12, 12, STD(5), 216, MissileBox::Sprite},
    {13, 13, 384, 0, -1, 13, 0, 195, MissileBox::Wide},
    {14, 15, 128, 0, -1, 32, 0, 196, MissileBox::Sprite},
    {15, 16, 128, 0, -1, 80, 0, 215, MissileBox::Sprite},
    {17, 18, 384, 50, 2, 10, 0, 209, MissileBox::Wide},
    {20, 21, 394, 0, -1, 19, 0, 196, MissileBox::Sprite},
    {21, 22, 394, 0, -1, 19, 0, 319, MissileBox::Fixed},
    {22, 23, STD(21), 211, MissileBox::Sprite},
    {23, 24, STD(21), 211, MissileBox::Sprite},
    {24, 25, STD(20), 281, MissileBox::Sprite},
    {25, 26, 384, 50, 2, 10, 0, 321, MissileBox::Sprite},
    {26, 27, STD(21), 320, MissileBox::Sprite},
    {27, 28, STD(21), 215, MissileBox::Sprite},
    {29, 30, 384, 50, 1, 10, 0, 66, MissileBox::Sprite},
    {30, 31, STD(21), 211, MissileBox::Sprite},
};
#undef STD

// Every missile built here has bit 3 cleared. Speed goes into both current and run speed, and rows
// with 0 mana, record −1 or byte41 0 leave those fields as AllocThing set them.
Thing* CreateMissile(const MissileConstants& c, const Axis3D& position) {
  Thing* thing = NewThing(9, c.index, c.state);
  if (thing == nullptr) {
    return nullptr;
  }
  Thing& t = *thing;
  SetFlags(t, 0, kBit3);
  t.word_0x82_130 = t.word_0x84_132 = c.speed;
  if (c.mana != 0) {
    t.dword_0x90_144 = c.mana;
  }
  if (c.record >= 0) {
    SetRecord(t, c.record);
  }
  t.dword_0x4 = c.maxLife;
  if (c.byte41 != 0) {
    t.byte_0x41_65 = c.byte41;
  }
  Link(t, position);
  FullLife(t);
  SetThingAnimation(t, c.animation);
  const ThingAnimationShape shape = RenderServices.thingAnimationShape(c.animation);
  // Both halves are rounded down. For example, a shape 33 wide and 20 high gives halfWidth 16 and
  // halfHeight 10. WideTall then makes pitch = roll = 32 and fov = 5 × 10 / 2 = 25, while Wide
  // makes fov = 20.
  const uint16_t halfWidth = shape.width / 2, halfHeight = shape.height / 2;
  switch (c.box) {
    case MissileBox::WideTall:
      SetBox(t, 2 * halfWidth, 2 * halfWidth, static_cast<uint16_t>(5 * halfHeight / 2));
      break;
    case MissileBox::Wide:
      SetBox(t, 2 * halfWidth, 2 * halfWidth, 2 * halfHeight);
      break;
    case MissileBox::Fixed:
      SetBox(t, 256, 256, 512);
      break;
    case MissileBox::Sprite:
      break;
  }
  if (c.index == 9) {
    AddDynamicLight(thing, 128, 9, 0);
  }
  return thing;
}

const MissileConstants* MissileConstantsOf(uint8_t index) {
  for (const MissileConstants& constants : kMissiles) {
    if (constants.index == index) {
      return &constants;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Class 10: effects written out in line.

// Placement of an effect: P copies the position, L links, G puts z on the ground after.
enum Place : uint8_t { kNone = 0, kP = 1, kL = 2, kG = 4 };

// One row of an effect. Rows whose life is not kFull give a literal life; model 9, for instance,
// gets life 17 against a max life of 11.
struct EffectConstants {
  uint8_t model;
  uint8_t state;
  int32_t maxLife;
  int32_t life;    // kFull: the max life
  int32_t damage;  // kKeep: left as allocated
  uint32_t set;    // flag bits set after bit 3 is cleared (when clear3)
  bool clear3;
  uint8_t place;
  int32_t animation;  // -1: none
  uint16_t boxPitch, boxRoll, boxFov;
};
// kFull and kKeep hold the same value and are told apart only by the column they sit in: kFull in
// life, kKeep in damage.
constexpr int32_t kFull = INT32_MIN;
constexpr int32_t kKeep = INT32_MIN;

// The plain rows: what they set beyond these columns is written in CreateEffect.
constexpr EffectConstants kEffects[] = {
    {0, 0, 8, kFull, 400, kBit17, true, kL, 7, 128, 128, 128},
    {1, 1, 1, kFull, 400, kBit17, true, kL, 41, 0, 0, 0},
    {2, 2, 8, kFull, 0, kBit0 | kBit17, true, kP, -1, 0, 0, 0},
    {3, 3, 7, kFull, 0, kBit17, true, kL, 36, 0, 0, 0},
    {4, 4, 100, kFull, 0, kBit17, true, kP | kG, -1, 0, 0, 0},
    {5, 5, 8, kFull, 0, kBit17, true, kL | kG, 244, 0, 0, 0},
    {6, 6, 240, kFull, 50, kBit17, true, kL | kG, 228, 272, 272, 1536},
    {7, 7, 12, kFull, kKeep, kBit17 | kBit0, true, kL | kG, 78, 0, 0, 0},
    {9, 9, 11, 17, 2000, 0, true, kP, -1, 7, 7, 16384},
    {10, 10, 1, kFull, 100, kBit17, true, kP, -1, 128, 128, 128},
    {11, 11, 40, kFull, 200, kBit17, true, kP, -1, 2304, 2304, 8192},
    {12, 12, 8, kFull, 64000, kBit0, true, kP | kL, 41, 512, 512, 512},
    {15, 15, 128, kFull, 100, 0, true, kP, -1, 1024, 1024, 16384},
    {17, 17, 10, kFull, 3000, 0, true, kP, -1, 0, 0, 0},
    {18, 18, 10000, kFull, 200, 0, true, kP, -1, 0, 0, 0},
    {19, 19, 240, kFull, 200, kBit17 | kBit0, true, kL, 228, 512, 512, 512},
    {23, 23, 8, kFull, 25, kBit17 | kBit0, true, kL, 7, 200, 200, 200},
    {25, 25, 8, kFull, 2000, kBit0, true, kP | kL, -1, 512, 512, 512},
    {26, 26, 8, kFull, 200, 0, true, kP | kL, 213, 512, 512, 512},
    {27, 27, 2, kFull, kKeep, 0, true, kL, -1, 0, 0, 0},
    {28, 30, 0, kFull, kKeep, 0, true, kP | kL, -1, 0, 0, 0},
    {29, 31, 0, kFull, kKeep, 0, true, kP | kL, -1, 0, 0, 0},
    {30, 32, 0, kFull, kKeep, 0, true, kP | kL, -1, 0, 0, 0},
    {31, 33, 0, kFull, kKeep, 0, true, kP | kL, -1, 0, 0, 0},
    {32, 34, 0, kFull, kKeep, 0, true, kP, -1, 0, 0, 0},
    {33, 35, 300, kFull, kKeep, 0, true, kP, -1, 512, 512, 512},
    {34, 36, 0, kFull, kKeep, 0, true, kP | kL, 223, 256, 256, 256},
    {36, 38, 8, kFull, 64000, 0, true, kP | kL, 41, 512, 512, 512},
    {38, 40, 32, kFull, kKeep, 0, true, kL, 272, 512, 512, 512},
    {40, 42, 300, kFull, kKeep, 0, false, kL, 65, 0, 0, 0},
    {41, 43, 0, kFull, kKeep, 0, true, kP, -1, 0, 0, 0},
    {42, 44, 0, kFull, kKeep, kBit0, true, kP, -1, 0, 0, 0},
    {43, 45, 8, kFull, 64000, 0, true, kL, 41, 512, 512, 512},
    {44, 46, 500, kFull, 500, 0, true, kL, 8, 0, 0, 0},
    {45, 51, 30, 0, 100, 0, false, kL, 177, 0, 0, 0},
    {50, 54, 0, kFull, kKeep, 0, true, kP | kL, -1, 0, 0, 0},
    {51, 55, 0, kFull, kKeep, 0, true, kP, -1, 768, 768, 768},
    {52, 56, 100000, kFull, 500, 0, true, kL, 205, 0, 0, 0},
    {53, 58, 6, kFull, 3000, 0, true, kP, -1, 0, 0, 0},
    {54, 59, 128, kFull, 100, kBit0, true, kP, -1, 1024, 1024, 16384},
    {55, 60, 19, kFull, 100, kBit0, true, kP, -1, 1024, 1024, 16384},
    {56, 61, 128, kFull, 100, kBit0, true, kP, -1, 1024, 1024, 16384},
    {57, 62, 300, kFull, kKeep, kBit17, false, kL, -1, 0, 0, 0},
    {59, 64, 0, kFull, kKeep, kBit0, true, kP, -1, 0, 0, 0},
    {60, 65, 0, kFull, kKeep, kBit0, true, kP, -1, 0, 0, 0},
    {61, 66, 52, kFull, kKeep, kBit0, true, kL, -1, 0, 0, 0},
    {62, 67, 52, kFull, kKeep, kBit0, true, kL, -1, 0, 0, 0},
    {63, 68, 1, kFull, kKeep, kBit0, true, kL, -1, 0, 0, 0},
    {64, 69, 1, kFull, kKeep, kBit0, true, kL, -1, 0, 0, 0},
    {65, 70, 300, 0, kKeep, kBit0, true, kP, -1, 0, 0, 0},
    {66, 71, 300, 0, 200, kBit0, true, kP, -1, 0, 0, 0},
    {67, 72, 300, 120, 20000, kBit0, true, kL, -1, 4352, 4352, 4352},
    {68, 75, 300, 0, kKeep, kBit0, true, kP, -1, 256, 256, 256},
    {70, 77, 8, kFull, 64000, kBit0, true, kP | kL, 41, 512, 512, 512},
    {71, 78, 120, kFull, 20000, kBit0, true, kL, -1, 1280, 1280, 2048},
    {73, 80, 16, kFull, kKeep, 0, true, kL, 220, 0, 0, 0},
    {74, 81, 300, 0, kKeep, kBit0, true, kNone, -1, 0, 0, 0},
    {78, 85, 1000, kFull, 0, kBit3, false, kP | kL, 66, 0, 0, 0},
    {79, 86, 100000, kFull, 0, 0, true, kP | kL, 66, 0, 0, 0},
    {80, 87, 0, kFull, kKeep, 0, true, kP | kL, -1, 0, 0, 0},
    {81, 88, 0, kFull, kKeep, 0, true, kP, -1, 0, 0, 0},
    {82, 89, 300, 0, kKeep, 0, false, kP, -1, 0, 0, 0},
    {83, 90, 300, 16, kKeep, kBit0, true, kNone, -1, 0, 0, 0},
    {86, 93, 9, kFull, kKeep, kBit17, true, kL | kG, -1, 0, 0, 0},
    {89, 96, 300, 40, kKeep, kBit0, true, kL, -1, 0, 0, 0},
    {91, 98, 10000, kFull, 200, kBit0, true, kP, -1, 0, 0, 0},
};

const EffectConstants* EffectConstantsOf(uint8_t model) {
  for (const EffectConstants& constants : kEffects) {
    if (constants.model == model) {
      return &constants;
    }
  }
  return nullptr;
}

bool CaveOnlyEffect(uint8_t model) {
  return model == 80 || model == 81 || model == 82 || model == 83 || model == 89;
}

// Effect construction runs in this order: refusals, allocation, max life and damage, clearing bit
// 3 before the row's bits are set, per-model fields, placement, life, animation, box, and extras.
// Models 59 and 60 need 32 free things. Cave-only models return null outside caves.
Thing* CreateEffect(const EffectConstants& c, const Axis3D& position) {
  if (CaveOnlyEffect(c.model) && !CaveLevel()) {
    return nullptr;
  }
  if ((c.model == 59 || c.model == 60) && FreeThingCount() < 32) {
    return nullptr;
  }
  Thing* thing = NewThing(10, c.model, c.state);
  if (thing == nullptr) {
    return nullptr;
  }
  Thing& t = *thing;
  t.dword_0x4 = c.maxLife;
  if (c.damage != kKeep) {
    t.word_0x2A_42 = static_cast<uint16_t>(c.damage);
  }
  if (c.clear3) {
    SetFlags(t, 0, kBit3);
  }
  SetFlags(t, c.set);
  // What the rows do beyond their columns, before placement.
  switch (c.model) {
    case 0:
      t.byte_0x38_56 = 0;
      break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 15:
    case 18:
    case 56:
    case 91:
      t.dword_0x10_16 = 0;
      break;
    case 7:
      t.byte_0x41_65 = 10;
      t.byte_0x42_66 = 7;
      // Speed is 20 to 39 from one seed step.
      t.word_0x82_130 = static_cast<uint16_t>(StepSeed(t) % 20 + 20);
      break;
    case 9:
      D41A0_0.byte_0x36E03 = 0;
      break;
    case 11:
      t.word_0x26_38 = 11;
      break;
    case 27:
      t.dword_0x10_16 = 10;
      // The damage grows with the height it starts at.
      t.word_0x2A_42 = static_cast<uint16_t>(position.z / 32 + 48);
      break;
    case 32:
    case 81:
      t.word_0x82_130 = 256;
      t.byte_0x46_70 = 2;
      break;
    case 34:
      t.byte_0x41_65 = 3;
      t.byte_0x42_66 = 0xFF;
      break;
    case 40:
      t.dword_0x10_16 = static_cast<uint32_t>(ThingIndex(thing) % 11);
      t.byte_0x38_56 = 2;
      break;
    case 42:
      t.byte_0x3B_59 = 1;
      break;
    case 45:
      t.dword_0x10_16 = 4;
      // Only the low byte of the flags is replaced; 9 sets bits 0 and 3 and clears the rest of
      // that byte. It runs after the row's bits, so it overrides them.
      t.struct_byte_0xc_12_15 = (t.struct_byte_0xc_12_15 & ~0xFFu) | 9;
      t.byte_0x38_56 = 33;
      break;
    case 51:
      t.dword_0x10_16 = 256;
      t.word_0x82_130 = 1024;
      break;
    case 52:
      t.dword_0x10_16 = 600;
      t.dword_0x90_144 = 500;
      t.dword_0x8C_140 = 2000;
      break;
    case 54:
    case 55:
      t.word_0x82_130 = 256;
      t.dword_0x10_16 = c.model == 54 ? 0xC40000 : 32;
      break;
    case 57:
      t.byte_0x41_65 = 10;
      t.byte_0x42_66 = 57;
      t.word_0x2C_44 = 128;
      t.word_0x82_130 = 0;
      t.byte_0x38_56 = 3;
      t.byte_0x39_57 = 0x80;
      t.byte_0x3A_58 = 0;
      t.byte_0x43_67 = 10;
      t.byte_0x44_68 = 1;
      // Mana is 0 to 1999. This step comes before the look update, which runs among the extras.
      t.dword_0x90_144 = StepSeed(t) % 2000;
      break;
    case 59:
    case 60:
      // Max life is 800 to 899 and speed 0 to 16. Life is copied from the new max life later,
      // because the row's life is kFull.
      t.dword_0x4 = StepSeed(t) % 100 + 800;
      t.word_0x82_130 = static_cast<uint16_t>(StepSeed(t) % 17);
      break;
    case 68:
      t.word_0x82_130 = 64;
      t.dword_0x10_16 = 0xC40000;
      break;
    case 71:
    case 83:
      t.byte_0x46_70 = 0;
      break;
    case 78:
      t.byte_0x46_70 = 0;
      t.word_0x36_54 = 0xFFFF;
      t.byte_0x3D_61 = 1;
      t.byte_0x43_67 = 1;
      t.byte_0x44_68 = 0;
      t.word_0x32_50 = static_cast<uint16_t>(ThingIndex(thing));
      break;
    case 79:
      t.byte_0x46_70 = 0;
      t.byte_0x43_67 = 0;
      t.word_0x2C_44 = 0;
      t.byte_0x3D_61 = 1;
      t.word_0x36_54 = 0;
      break;
    case 82:
      t.byte_0x46_70 = 2;
      t.byte_0x43_67 = 3;
      t.byte_0x44_68 = 3;
      break;
    default:
      break;
  }
  // These four models run at speed 256 with a random heading from 0 to 2047. For models 15 and 56
  // this adds a seed step after the switch.
  if (c.model == 15 || c.model == 54 || c.model == 55 || c.model == 56) {
    t.word_0x82_130 = 256;
    t.word_0x1C_28 = StepSeed(t) & 0x7FF;
  }
  // Placement.
  Axis3D at = position;
  if (c.model == 73) {
    at.z = static_cast<uint16_t>(TerrainHeightAt(at.x, at.y));
  }
  // Model 83 is put at z 0 even though its row has no placement bit.
  if (c.model == 83) {
    at.z = 0;
    t.axis_0x9A_154x.x = 2;
    t.axis_0x9A_154x.z = 0;
  }
  if (c.place & kP || c.model == 83) {
    Put(t, at);
  }
  if (c.place & kL) {
    Link(t, at);
  }
  if (c.place & kG) {
    ToGround(t);
  }
  // Model 34 rises 640 above the ground. Its target axis_0x9A_154x is half a table step from there
  // along a random angle, in the direction opposite to the x + sine, y − cosine step that
  // CreateLavaBall uses.
  if (c.model == 34) {
    ToGround(t, 640);
    const unsigned angle = StepSeed(t) & 0x7FF;
    const int32_t s = Sine(angle), co = Cosine(angle);
    t.axis_0x9A_154x = {static_cast<uint16_t>(t.array_0x4C_76.x - s / 2),
                        static_cast<uint16_t>(t.array_0x4C_76.y + co / 2), t.array_0x4C_76.z};
  }
  t.dword_0x8 = c.life == kFull ? int32_t{t.dword_0x4} : c.life;
  if (c.animation >= 0) {
    SetThingAnimation(t, static_cast<uint16_t>(c.animation));
  }
  if (c.model == 86) {
    SetThingAnimation(t, static_cast<uint16_t>(332 + StepSeed(t) % 3));
  }
  // The row's box comes after the animation so that it overrides the sprite box; the sprite's
  // half-height offset is kept.
  if (c.boxPitch != 0) {
    SetBox(t, c.boxPitch, c.boxRoll, c.boxFov);
  }
  // Extras.
  switch (c.model) {
    case 0:
    case 1:
      AddDynamicLight(thing, 128, 7, 1);
      break;
    case 6:
      AddDynamicLight(thing, 80, 11, 1);
      break;
    case 23:
      AddDynamicLight(thing, 128, 9, 0);
      break;
    case 57:
      UpdateManaBallLook(thing);
      break;
    case 86:
      // Model 86 is freed, and null returned, when the low four bits of the terrain plane at its
      // cell are nonzero. Its random animation and seed steps are spent by then.
      if (MapTerrainPlane[PositionCell(t.array_0x4C_76)] & 0x0F) {
        FreeThing(thing);
        return nullptr;
      }
      break;
    default:
      break;
  }
  return thing;
}

// Copies the head into a new chain member linked behind `previous`; null when none is free.
Thing* ChainCopy(const Thing& head, Thing& previous) {
  Thing* member = AllocThing();
  if (member == nullptr) {
    return nullptr;
  }
  const int index = ThingIndex(member);
  std::memcpy(static_cast<void*>(member), &head, sizeof(Thing));
  member->struct_byte_0xc_12_15 &= ~kThingInCell;
  member->word_0x16_22 = member->word_0x18_24_next_entity = 0;
  member->word_0x32_50 = static_cast<uint16_t>(ThingIndex(&previous));
  previous.word_0x34_52 = static_cast<uint16_t>(index);
  member->word_0x34_52 = 0;
  return member;
}

// Walks a chain from the head along word_0x34_52, at most the thing count.
template <typename Visit>
void ForChain(Thing* head, Visit visit) {
  Thing* thing = head;
  for (int steps = 0; thing != nullptr && steps < static_cast<int>(kThingCount); ++steps) {
    visit(*thing);
    const uint16_t next = thing->word_0x34_52;
    thing = next != 0 && next < kThingCount ? &ThingAt(next) : nullptr;
  }
}

// Head plus 25 satellites, which is why it needs 26 free things. A member that cannot be allocated
// is skipped, and the next one is linked behind the last member made.
Thing* CreateSatelliteRing(const Axis3D& position) {
  if (FreeThingCount() < 26) {
    return nullptr;
  }
  Thing* head = NewThing(10, 76, 83);
  if (head == nullptr) {
    return nullptr;
  }
  head->dword_0x4 = head->dword_0x8 = 80;
  head->word_0x2A_42 = 70;
  head->word_0x84_132 = 480;
  head->word_0x86_134 = 192;
  head->word_0x82_130 = 40;
  head->byte_0x38_56 = 1;
  SetFlags(*head, kBit0, kBit3);
  SetBox(*head, 640, 640, 640);
  Link(*head, position);
  Thing* previous = head;
  for (int i = 0; i < 25; ++i) {
    Thing* member = ChainCopy(*head, *previous);
    if (member == nullptr) {
      continue;
    }
    SetIdentity(*member, 10, 77, 84);
    // Member i sits on ring i / 5 in slot i % 5; for example, i = 13 is ring 2, slot 3.
    member->byte_0x3E_62 = static_cast<uint8_t>(i);
    member->byte_0x43_67 = static_cast<uint8_t>(i / 5);
    member->byte_0x44_68 = static_cast<uint8_t>(i % 5);
    Link(*member, position);
    previous = member;
  }
  ArrangeSatellites(head);
  return head;
}

}  // namespace

// ---------------------------------------------------------------------------------------

void SetThingAnimation(Thing& thing, uint16_t animation) {
  const ThingAnimationShape shape = RenderServices.thingAnimationShape(animation);
  thing.word_0x5A_90 = animation;
  thing.byte_0x5C_92 = 0;
  thing.byte_0x5D_93 = shape.frames;
  thing.array_0x52_82.yaw = shape.height / 2;
  thing.array_0x52_82.pitch = shape.width / 2;
  thing.array_0x52_82.roll = shape.width / 2;
  thing.array_0x52_82.fov = shape.height / 2;
}

// The first seed step is discarded. The next two move the caller's own position record by −32 to
// 31 in x and y, and the fourth picks animation 84 or 83 by its low bit. Life is set to 300 while
// max life stays as allocated.
Thing* CreateTree(Axis3D& position) {
  Thing* thing = NewThing(2, 0, 0);
  if (thing == nullptr) {
    return nullptr;
  }
  thing->byte_0x38_56 = 1;
  thing->dword_0x10_16 = static_cast<uint32_t>(ThingIndex(thing) % 11);
  StepSeed(*thing);  // kept: spent; the life it would give is replaced by 300
  position.x = static_cast<uint16_t>(position.x + (StepSeed(*thing) & 63) - 32);
  position.y = static_cast<uint16_t>(position.y + (StepSeed(*thing) & 63) - 32);
  Link(*thing, position);
  thing->dword_0x8 = 300;
  SetThingAnimation(*thing, StepSeed(*thing) & 1 ? 84 : 83);
  return thing;
}

// Cave-only. Max life is 100 to 179, then two seed steps scatter the position, and a fourth picks
// animation 324 to 327.
Thing* CreateCaveScenery(Axis3D& position) {
  if (!CaveLevel()) {
    return nullptr;
  }
  Thing* thing = NewThing(2, 6, 18);
  if (thing == nullptr) {
    return nullptr;
  }
  thing->byte_0x38_56 = 1;
  thing->dword_0x4 = StepSeed(*thing) % 80 + 100;
  Link(*thing, Scatter(*thing, position));
  FullLife(*thing);
  SetThingAnimation(*thing, static_cast<uint16_t>(324 + (StepSeed(*thing) & 3)));
  return thing;
}

// Max life is 400 to 2399. word_0x2C_44 holds −128 stored as 0xFF80. Unlike CreateTree, the
// scattered position is a copy, so the caller's record is unchanged.
Thing* CreateBarrelOrVase(Axis3D& position, uint8_t model, uint8_t state, uint16_t animation) {
  Thing* thing = NewThing(2, model, state);
  if (thing == nullptr) {
    return nullptr;
  }
  thing->byte_0x38_56 = 1;
  thing->byte_0x46_70 = 0;
  thing->word_0x2C_44 = static_cast<uint16_t>(-128);
  thing->word_0x82_130 = 0;
  thing->dword_0x4 = StepSeed(*thing) % 2000 + 400;
  Link(*thing, Scatter(*thing, position));
  FullLife(*thing);
  SetThingAnimation(*thing, animation);
  return thing;
}

// Missile index 0, and index 28 after re-tagging: 21 life, speed 384, mana 50, record 5, animation
// 340 and a light.
Thing* CreateBasicMissile(Axis3D& position) {
  Thing* thing = NewThing(9, 0, 0);
  if (thing == nullptr) {
    return nullptr;
  }
  thing->dword_0x4 = 21;
  SetFlags(*thing, 0, kBit3);
  thing->word_0x82_130 = thing->word_0x84_132 = 384;
  thing->dword_0x90_144 = 50;
  SetRecord(*thing, 5);
  Link(*thing, position);
  FullLife(*thing);
  SetThingAnimation(*thing, 340);
  AddDynamicLight(thing, 128, 1, 0);
  return thing;
}

// Only identity, link and animation are set; life and every other field keep AllocThing's values.
Thing* CreateBoltSegment(Axis3D& position) {
  Thing* thing = NewThing(9, 9, 14);
  if (thing == nullptr) {
    return nullptr;
  }
  Link(*thing, position);
  SetThingAnimation(*thing, 216);
  return thing;
}

// Bit 17 ends set and bit 3 cleared. Speed is 51 to 103. The caller derives max life from the game
// seed, not the thing's seed.
Thing* CreatePuff(Axis3D& position, uint8_t model, uint8_t state, uint16_t animation,
                  int32_t maxLife) {
  Thing* thing = NewThing(10, model, state);
  if (thing == nullptr) {
    return nullptr;
  }
  thing->dword_0x4 = maxLife;
  SetFlags(*thing, kBit17, kBit3 | kBit17);
  thing->word_0x86_134 = 30;
  thing->byte_0x41_65 = 10;
  thing->byte_0x42_66 = model;
  thing->word_0x82_130 = static_cast<uint16_t>(StepSeed(*thing) % 53 + 51);
  Link(*thing, position);
  FullLife(*thing);
  SetThingAnimation(*thing, animation);
  return thing;
}

// Max life is 100 to 199, speed 52 to 101 and heading 0 to 2047, from three seed steps in that
// order. The ball rests 64 above the ground.
Thing* CreateLavaBall(Axis3D& position) {
  Thing* thing = NewThing(10, 16, 16);
  if (thing == nullptr) {
    return nullptr;
  }
  Thing& t = *thing;
  SetFlags(t, kBit17, kBit3 | kBit17);
  t.word_0x2A_42 = 200;
  t.word_0x2C_44 = 256;
  t.dword_0x4 = StepSeed(t) % 100 + 100;
  t.word_0x82_130 = static_cast<uint16_t>(StepSeed(t) % 50 + 52);
  t.word_0x1C_28 = StepSeed(t) & 0x7FF;
  Link(t, position);
  ToGround(t, 64);
  const int32_t speed = t.word_0x82_130;
  // axis_0x9A_154x is moved one speed step along the heading: x gains speed × sine >> 16 and y
  // loses speed × cosine >> 16.
  t.axis_0x9A_154x.x =
      static_cast<uint16_t>(t.axis_0x9A_154x.x + (speed * Sine(t.word_0x1C_28) >> 16));
  t.axis_0x9A_154x.y =
      static_cast<uint16_t>(t.axis_0x9A_154x.y - (speed * Cosine(t.word_0x1C_28) >> 16));
  FullLife(t);
  SetThingAnimation(t, 210);
  return thing;
}

// Head plus segments 0 to 10, twelve things in all. A segment's word_0x2C_44 is its place in the
// stack, 1 to 11, while the head's is 0, so the parts draw animations 293 to 304. The head is
// linked after the segments have been copied from it.
Thing* CreateWhirlwind(Axis3D& position) {
  if (FreeThingCount() < 12) {
    return nullptr;
  }
  Thing* head = NewThing(10, 22, 22);
  if (head == nullptr) {
    return nullptr;
  }
  Thing& h = *head;
  SetFlags(h, 0, kBit3);
  h.word_0x2C_44 = 0;
  h.word_0x2E_46 = 1;
  h.word_0x84_132 = 20;
  h.word_0x86_134 = 10;
  h.word_0x82_130 = 50;
  h.dword_0x4 = h.dword_0x8 = 500;
  h.word_0x2A_42 = 1000;
  h.word_0x22_34 = 0;
  h.byte_0x38_56 = 1;
  RandomHeading(h);
  Thing* previous = head;
  for (int i = 0; i <= 10; ++i) {
    Thing* segment = ChainCopy(h, *previous);
    if (segment == nullptr) {
      continue;  // skipped; the next segment follows the last one made
    }
    segment->word_0x2C_44 = static_cast<uint16_t>(i + 1);
    SetIdentity(*segment, 10, 75, 82);
    segment->byte_0x3E_62 = static_cast<uint8_t>(i);
    Link(*segment, position);
    previous = segment;
  }
  Link(h, position);
  const int ground = TerrainHeightAt(h.array_0x4C_76.x, h.array_0x4C_76.y);
  int rise = 0;
  // Parts are stacked from the ground up, each resting on the ones before it. For example, width
  // 100 gives yaw 50, fov 45 and pitch = roll = 55, so the next part starts 90 higher.
  ForChain(head, [&](Thing& part) {
    const uint16_t animation = static_cast<uint16_t>(293 + part.word_0x2C_44);
    const uint64_t width = RenderServices.thingAnimationShape(animation).width;
    SetThingAnimation(part, animation);
    part.array_0x52_82.yaw = static_cast<uint16_t>(width / 2);  // half the width, not the height
    part.word_0x36_54 = static_cast<uint16_t>(rise);
    // 0.45 and 0.55 of the width, as the 1995 fixed-point products give them.
    part.array_0x52_82.fov = static_cast<uint16_t>((width * 61847529075ull >> 37) & 0x7FFF);
    part.array_0x52_82.pitch = part.array_0x52_82.roll =
        static_cast<uint16_t>(width * 75591424425ull >> 37);
    part.array_0x4C_76.z = static_cast<uint16_t>(ground + rise);
    rise += 2 * part.array_0x52_82.fov;
  });
  return head;
}

// Places the ring's satellites around the head at radius word_0x86_134, which is 192 from
// CreateSatelliteRing. It walks the chain from the head's first member. Slot-0 satellites become
// solid, with bit 0 cleared, and every other slot gets bit 23. Each satellite gets a light and
// animation 340.
void ArrangeSatellites(Thing* head) {
  head->word_0x2C_44 = head->word_0x86_134;
  head->byte_0x41_65 = 18;
  head->word_0x1C_28 = 0;
  static constexpr uint16_t kRingHeading[5] = {0, 512, 0, 256, 768};
  const uint16_t next = head->word_0x34_52;
  Thing* satellite = next != 0 && next < kThingCount ? &ThingAt(next) : nullptr;
  for (int steps = 0; satellite != nullptr && steps < static_cast<int>(kThingCount); ++steps) {
    Thing& s = *satellite;
    const int ring = s.byte_0x43_67 % 5, slot = s.byte_0x44_68 % 5;
    if (slot != 0) {
      SetFlags(s, kBit23);
    } else {
      SetFlags(s, kBit3, kBit0);
    }
    const uint16_t e = static_cast<uint16_t>((StepSeed(s) & 63) + 84);
    // Slots step 96 apart from the ring's base heading, and ring 0 starts half a turn on. For
    // example, ring 3, slot 4 gives 256 − 384 = −128, which masks to 1920.
    const int g = kRingHeading[ring] + 512 * (ring == 0) - 96 * slot;
    if (ring == 0) {
      s.word_0x1E_30 = 0;
      s.word_0x22_34 = 0;
      s.word_0x20_32 = e;
      s.word_0x1C_28 = static_cast<uint16_t>(g & 0x7FF);
    } else {
      s.word_0x1C_28 = kRingHeading[ring];
      s.word_0x20_32 = 0;
      s.word_0x1E_30 = static_cast<uint16_t>(g & 0x7FF);
      s.word_0x22_34 = e;
    }
    const int32_t r = head->word_0x2C_44;
    Axis3D at = head->array_0x4C_76;
    // The satellite is moved down by r × sine of its pitch word. Its horizontal reach is r ×
    // cosine of that word, applied along its heading with the same x + sine, y − cosine rule as
    // the lava ball.
    at.z = static_cast<uint16_t>(at.z - (r * Sine(s.word_0x1E_30) >> 16));
    const int32_t across = r * Cosine(s.word_0x1E_30) >> 16;
    at.x = static_cast<uint16_t>(at.x + (across * Sine(s.word_0x1C_28) >> 16));
    at.y = static_cast<uint16_t>(at.y - (across * Cosine(s.word_0x1C_28) >> 16));
    MoveThingTo(&s, at);
    SetThingAnimation(s, 340);
    AddDynamicLight(&s, 128, 1, 0);
    const uint16_t following = s.word_0x34_52;
    satellite = following != 0 && following < kThingCount ? &ThingAt(following) : nullptr;
  }
}

// Cave-only. Only the class is set here; model and state keep AllocThing's values unless the
// caller sets them, as for effect indexes 84 and 85. The thing is placed at z 0 but never linked
// into a cell.
Thing* CreateCaveFormation(Axis3D& position) {
  if (!CaveLevel()) {
    return nullptr;
  }
  Thing* thing = AllocThing();
  if (thing == nullptr) {
    return nullptr;
  }
  thing->type_0x3F_63 = 10;
  thing->dword_0x8 = 16;
  thing->array_0x4C_76 = {position.x, position.y, 0};
  thing->byte_0x46_70 = 0;
  thing->axis_0x9A_154x.x = 2;
  thing->axis_0x9A_154x.z = 0;
  SetFlags(*thing, kBit0, kBit3);
  return thing;
}

Thing* CreateManaBall(Axis3D& position, uint32_t mana) {
  Thing* thing = NewThing(10, 39, 41);
  if (thing == nullptr) {
    return nullptr;
  }
  thing->byte_0x41_65 = 10;
  thing->byte_0x42_66 = 39;
  thing->word_0x2C_44 = 128;
  thing->word_0x82_130 = 32;
  thing->byte_0x38_56 = 3;
  thing->byte_0x39_57 = 0x80;
  thing->byte_0x3A_58 = 0;
  // kept: 16-bit sign extension; a mana above 32767 becomes negative.
  thing->dword_0x90_144 = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(mana)));
  Link(*thing, position);
  FullLife(*thing);
  UpdateManaBallLook(thing);
  return thing;
}

// Class-14 thing with its byte_0x46_70 cleared, linked and given full life. The shapers and id
// 0x2324e0 use it.
Thing* CreateClass14Thing(Axis3D& position, uint8_t model, uint8_t state, uint16_t animation) {
  Thing* thing = NewThing(14, model, state);
  if (thing == nullptr) {
    return nullptr;
  }
  thing->byte_0x46_70 = 0;
  Link(*thing, position);
  FullLife(*thing);
  SetThingAnimation(*thing, animation);
  return thing;
}

// The head sits 512 to the north of the centre at angle 0. Member i sits at angle i × (2048 /
// size), each on the terrain height of its own point. For example, size 8 places the members at
// 256, 512, and so on up to 1792. Size 6 steps by 341, which leaves a gap of 343 before the head.
Thing* CreateEffectRing(Axis3D& position) {
  const int size = EffectRingSize;
  if (FreeThingCount() < size) {
    return nullptr;
  }
  Thing* head = NewThing(10, 72, 79);
  if (head == nullptr) {
    return nullptr;
  }
  head->dword_0x4 = head->dword_0x8 = 16;
  head->byte_0x3E_62 = 0;
  SetFlags(*head, 0, kBit3);
  const auto placeAt = [&](Thing& member, int angle) {
    Axis3D at = position;
    at.x = static_cast<uint16_t>(at.x + (512 * Sine(angle) >> 16));
    at.y = static_cast<uint16_t>(at.y - (512 * Cosine(angle) >> 16));
    at.z = static_cast<uint16_t>(TerrainHeightAt(at.x, at.y));
    Link(member, at);
    SetThingAnimation(member, 220);
  };
  Thing* previous = head;
  for (int i = 1; i < size; ++i) {
    Thing* member = ChainCopy(*head, *previous);
    if (member == nullptr) {
      continue;
    }
    member->byte_0x3E_62 = static_cast<uint8_t>(i);
    placeAt(*member, (i * (2048 / size)) & kAngleMask);
    previous = member;
  }
  // The head is placed only after every member has been copied from it, so the members start from
  // the head's unplaced fields.
  placeAt(*head, 0);
  return head;
}

// ---------------------------------------------------------------------------------------

namespace {

// Trigger index 31 is refused in multiplayer games and otherwise raises two shared flags. Triggers
// are positioned by Put only, with no cell link.
Thing* CreateTrigger(uint8_t index, const Axis3D& position) {
  if (index == 31 && MultiplayerGame()) {
    return nullptr;
  }
  Thing* thing = NewThing(11, index, index);
  if (thing == nullptr) {
    return nullptr;
  }
  thing->dword_0x10_16 = 0;
  SetFlags(*thing, kBit0, kBit3);
  Put(*thing, position);
  FullLife(*thing);
  if (index == 31) {
    D41A0_0.byte_0x36E0B |= 0x01;
    D41A0_0.byte_0x36E02 = 1;
  }
  return thing;
}

// Models 1 and 2 are built here directly, and model 2 only on cave levels. The other models use
// state model + 5 (0 for model 0) and the animation row. Models 3 and 4 record their index in
// shared words, and model 5 is flagged with bit 0 when LevelRunFlags has bit 0x04.
Thing* CreateShaper(uint8_t model, Axis3D& position) {
  if (model == 1 || model == 2) {
    if (model == 2 && !CaveLevel()) {
      return nullptr;
    }
    Thing* thing = NewThing(14, model, model == 1 ? 6 : 7);
    if (thing == nullptr) {
      return nullptr;
    }
    SetFlags(*thing, kBit0, kBit3);
    if (model == 1) {
      thing->dword_0x4 = 0;
    } else {
      thing->word_0x2C_44 = 0;
      thing->word_0x96_150 = 0;
    }
    thing->dword_0x8 = 0;
    thing->word_0x2A_42 = 0;
    Link(*thing, position);
    return thing;
  }
  static constexpr uint16_t kAnimation[6] = {77, 0, 0, 338, 339, 280};
  Thing* thing = CreateClass14Thing(position, model, model == 0 ? 0 : model + 5, kAnimation[model]);
  if (thing == nullptr) {
    return nullptr;
  }
  switch (model) {
    case 0:
      SetBox(*thing, 384, 384, 384);
      break;
    case 3:
      SetFlags(*thing, kBit0);
      D41A0_0.word_0x36DFE = static_cast<uint16_t>(ThingIndex(thing));
      break;
    case 4:
      SetFlags(*thing, kBit0);
      D41A0_0.word_0x36DFC = static_cast<uint16_t>(ThingIndex(thing));
      break;
    case 5:
      SetBox(*thing, 768, 768, 1280);
      if (LevelRunFlags & 0x04) {
        SetFlags(*thing, kBit0);
      }
      break;
    default:
      break;
  }
  return thing;
}

// The class-5 creation ids by kind; 0 for the disabled kinds, which have no routine.
constexpr uint32_t kCreatureIds[29] = {0x22c240, 0x22c490, 0x22c590, 0x22c6f0, 0x22ca10, 0,
                                       0,        0,        0,        0x22cbb0, 0x22cd00, 0,
                                       0x22cdf0, 0x22cf40, 0x22d0b0, 0x22d1e0, 0x22d310, 0x22d460,
                                       0x22d590, 0x22d6b0, 0x22d7f0, 0x22d8f0, 0x22da00, 0x22dbf0,
                                       0x22dcf0, 0x22de00, 0x22df00, 0x22e000, 0x22e1d0};

// Every kind that has a nonzero creation id has either an ActorServices builder here or a
// kCreatures row, so the constants looked up on the default path exist for every routed kind.
Thing* CreateCreatureOfKind(uint8_t kind, Axis3D& position) {
  switch (kind) {
    case 0:
      return ActorServices.createSegmentedCreature(position);
    case 2:
      return ActorServices.createBee(position);
    case 3:
      return ActorServices.createWorm(position);
    case 13:
      return ActorServices.createTownie(position);
    case 19:
      return ActorServices.createFly(position);
    case 21:
      return ActorServices.createCreatureKind21(position);
    case 25:
      return ActorServices.createCreatureKind25(position);
    case 27:
      return ActorServices.createCreatureKind27(position);
    default:
      return CreateCreature(*CreatureConstantsOf(kind), position);
  }
}

// The class-9 creation ids by index; 1 for the indexes that make nothing.
constexpr uint32_t kMissileIds[31] = {
    0x22e2e0, 0x22e3b0, 0x22e470, 0x22e500, 0x22e590, 0x22e620, 0x22e6b0, 0x22e740,
    0x22e7d0, 0x22e860, 0x22e900, 0x22e990, 0x22ea20, 0x22eab0, 0x22ebc0, 0x22ed50,
    0x22edc0, 0x22edd0, 0x22ee80, 0x22ee90, 0x22ec40, 0x22ecc0, 0x22eea0, 0x22efc0,
    0x22f050, 0x22f0f0, 0x22f180, 0x22ef30, 0x22e380, 0x22f2a0, 0x22f210};

// Every index routed here as Make is 0, 28 or the index of a kMissiles row; 16, 18 and 19 route to
// nothing.
Thing* CreateMissileOfIndex(uint8_t index, Axis3D& position) {
  if (index == 0) {
    return CreateBasicMissile(position);
  }
  if (index == 28) {
    Thing* thing = CreateBasicMissile(position);
    if (thing != nullptr) {
      thing->subtype_0x40_64 = 28;
      thing->byte_0x45_69 = 29;
    }
    return thing;
  }
  const MissileConstants* constants = MissileConstantsOf(index);
  return constants != nullptr ? CreateMissile(*constants, position) : nullptr;
}

// The class-10 creation ids by index; 0 for the empty rows.
constexpr uint32_t kEffectIds[92] = {
    0x22f320, 0x22f3b0, 0x22f430, 0x22f490, 0x22f500, 0x22f570, 0x22f5f0, 0x22f6a0, 0x22f750,
    0x22f760, 0x22f7d0, 0x22f840, 0x22f8c0, 0x22f9e0, 0x22fa20, 0x22fcd0, 0x22fdc0, 0x22fd70,
    0x22fed0, 0x22ff90, 0x230020, 0x230030, 0x230040, 0x2305f0, 0x230690, 0x2306a0, 0x230720,
    0x2307a0, 0x230800, 0x230a00, 0x2309a0, 0x230ac0, 0x230a60, 0x231020, 0x230e40, 0x230f20,
    0x230f30, 0,        0x230fb0, 0x231080, 0x2311d0, 0x231320, 0x231370, 0x2312b0, 0x2313d0,
    0x231250, 0,        0,        0,        0,        0x230de0, 0x230d70, 0x231430, 0x2314b0,
    0x231500, 0x231640, 0x2316e0, 0x231130, 0x2310a0, 0x22fb50, 0x22fc10, 0x230860, 0x2308b0,
    0x230900, 0x230950, 0x231780, 0x2317c0, 0x232730, 0x2315a0, 0x231500, 0x22f950, 0x232790,
    0x232800, 0x232a00, 0x231800, 0,        0x2302a0, 0,        0x231840, 0x2318e0, 0x230b80,
    0x230b20, 0x230be0, 0x230c30, 0x230ca0, 0x230cd0, 0x231960, 0x22fa60, 0x231a10, 0x231a20,
    0x231a80, 0x22ff30};

bool NullEffect(uint8_t index) {
  return index == 8 || index == 20 || index == 21 || index == 24 || index == 88 || index == 90;
}

// Puff lives come from the game seed: 17 to 39 for indexes 13 and 87, and 28 to 60 for index 14.
// Index 35 returns a bare allocated thing. Index 69 is built from row 54.
Thing* CreateEffectOfIndex(uint8_t index, Axis3D& position) {
  switch (index) {
    case 13:
      return CreatePuff(position, 13, 13, 67, static_cast<int32_t>(StepGameSeed() % 23 + 17));
    case 14:
      return CreatePuff(position, 14, 14, 9, static_cast<int32_t>(StepGameSeed() % 33 + 28));
    case 87:
      return CreatePuff(position, 87, 94, 67, static_cast<int32_t>(StepGameSeed() % 23 + 17));
    case 16:
      return CreateLavaBall(position);
    case 22:
      return CreateWhirlwind(position);
    case 35:
      return AllocThing();  // kept: AllocThing's defaults only, class 0
    case 39:
      return CreateManaBall(position, 512);
    case 58:
      return CreateManaBall(position, 2560);
    case 72:
      return CreateEffectRing(position);
    case 76:
      return CreateSatelliteRing(position);
    case 84:
    case 85: {
      Thing* thing = CreateCaveFormation(position);
      if (thing != nullptr) {
        thing->subtype_0x40_64 = index;
        thing->byte_0x45_69 = index == 84 ? 91 : 92;
      }
      return thing;
    }
    case 69:
      index = 54;  // the same id as index 54
      break;
    default:
      break;
  }
  if (NullEffect(index)) {
    return nullptr;
  }
  const EffectConstants* constants = EffectConstantsOf(index);
  return constants != nullptr ? CreateEffect(*constants, position) : nullptr;
}

// The class-10 thing of id 0x2315E0, outside every table.
Thing* CreateLooseEffect(const Axis3D& position) {
  Thing* thing = NewThing(10, 0, 0);
  if (thing == nullptr) {
    return nullptr;
  }
  thing->word_0x82_130 = 64;
  thing->dword_0x10_16 = 0xC40000;
  Put(*thing, position);
  SetBox(*thing, 256, 256, 256);
  SetFlags(*thing, kBit0, kBit3);
  FullLife(*thing);
  return thing;
}

// The routine of a creation id, as a class and a creation index.
struct Route {
  enum Kind : uint8_t { Unlisted, Null, StartPosition, Make } kind = Unlisted;
  uint8_t thingClass = 0;
  uint8_t index = 0;
};

// The tables are checked in a fixed order and the first match wins. Within a table, the position
// of the matching id gives the index: kStartPositionId + 0x60 is start 3, and 0x2321e0 is class-15
// index 2. Class-0 routes carry the id's low byte, and CreateThing tells them apart by the full
// id.
Route RouteOf(uint32_t id) {
  if (id >= kStartPositionId && id < kStartPositionId + 8 * 0x20 &&
      (id - kStartPositionId) % 0x20 == 0) {
    return {Route::StartPosition, 3, static_cast<uint8_t>((id - kStartPositionId) / 0x20)};
  }
  static constexpr uint32_t kPlayerIds[4] = {0x22b920, 0x22b9c0, 0x22ba40, 0x22bba0};
  for (uint8_t i = 0; i < 4; ++i) {
    if (id == kPlayerIds[i]) {
      return {Route::Make, 3, i};
    }
  }
  static constexpr uint32_t kSceneryIds[9] = {0x22bc40, 0x22bd70, 0x22bdf0, 0x22be80, 0x22bf00,
                                              0x22bf70, 0x22bfe0, 0x22c0f0, 0x22c120};
  for (uint8_t i = 0; i < 9; ++i) {
    if (id == kSceneryIds[i]) {
      return {Route::Make, 2, i};
    }
  }
  for (uint8_t i = 0; i < 29; ++i) {
    if (kCreatureIds[i] != 0 && id == kCreatureIds[i]) {
      return {Route::Make, 5, i};
    }
  }
  for (uint8_t i = 0; i < 31; ++i) {
    if (id == kMissileIds[i]) {
      return {i == 16 || i == 18 || i == 19 ? Route::Null : Route::Make, 9, i};
    }
  }
  for (uint8_t i = 0; i < 92; ++i) {
    if (kEffectIds[i] != 0 && id == kEffectIds[i]) {
      return {NullEffect(i) ? Route::Null : Route::Make, 10, i};
    }
  }
  // Triggers: 0-4, 12-29, 30, 31, 32, 33-44, and 0x231A90 as index 0.
  if (id == 0x231a90) {
    return {Route::Make, 11, 0};
  }
  // Trigger indexes 5 to 11 get no id in this loop.
  for (uint8_t i = 0; i < 45; ++i) {
    uint32_t triggerId = 0;
    if (i <= 4) {
      triggerId = 0x231ae0 + 0x20 * i;
    } else if (i >= 12 && i <= 29) {
      triggerId = 0x231c10 + 0x20 * (i - 12);
    } else if (i == 30) {
      triggerId = 0x231fd0;
    } else if (i == 31) {
      triggerId = 0x231ff0;
    } else if (i == 32) {
      triggerId = 0x231b80;
    } else if (i >= 33) {
      triggerId = 0x231e50 + 0x20 * (i - 33);
    }
    if (triggerId != 0 && id == triggerId) {
      return {Route::Make, 11, i};
    }
  }
  static constexpr uint32_t kShaperIds[6] = {0x232530, 0x232660, 0x2326c0,
                                             0x232570, 0x2325c0, 0x232610};
  for (uint8_t i = 0; i < 6; ++i) {
    if (id == kShaperIds[i]) {
      return {Route::Make, 14, i};
    }
  }
  if (id >= 0x2321a0 && id < 0x2321a0 + 26 * 0x20 && (id - 0x2321a0) % 0x20 == 0) {
    return {Route::Make, 15, static_cast<uint8_t>((id - 0x2321a0) / 0x20)};
  }
  // Ids outside every table, routed by class 0 and a private index.
  switch (id) {
    case 0x232120:
      return {Route::Make, 15, 0};
    case 0x2324e0:
    case 0x230d00:
    case 0x2310c0:
    case 0x2315e0:
      return {Route::Make, 0, static_cast<uint8_t>(id & 0xFF)};
    default:
      return {};
  }
}

// Every creation id is a multiple of 16 between these two: the dispatch is one look-up in a
// table of the routes of that range, built on first use.
constexpr uint32_t kFirstCreationId = 0x22b820;
constexpr uint32_t kLastCreationId = 0x232a00;

// The table is built once, on the first call, as a function-local static. It has (0x232a00 −
// 0x22b820) / 16 + 1 = 1823 slots, and slot k holds the route of id 0x22b820 + 16k. Ids out of
// range or not a multiple of 16 get the shared Unlisted route.
const Route& RouteOfId(uint32_t id) {
  static const std::vector<Route> routes = [] {
    std::vector<Route> table((kLastCreationId - kFirstCreationId) / 16 + 1);
    for (std::size_t i = 0; i < table.size(); ++i) {
      table[i] = RouteOf(kFirstCreationId + 16 * static_cast<uint32_t>(i));
    }
    return table;
  }();
  static const Route unlisted{};
  if (id < kFirstCreationId || id > kLastCreationId || id % 16 != 0) {
    return unlisted;
  }
  return routes[(id - kFirstCreationId) / 16];
}

// The class and creation index of the first row that holds `id`; (0, 0) when none does.
std::pair<unsigned, unsigned> CreationRowOf(uint32_t id) {
  for (unsigned thingClass = 0; thingClass < kThingClassCount; ++thingClass) {
    for (unsigned index = 0; index < CreationRecordCount(thingClass); ++index) {
      if (CreationRecordOf(thingClass, index)->id == id) {
        return {thingClass, index};
      }
    }
  }
  return {0, 0};
}

}  // namespace

// Entry point for building a thing from a creation id. The position record is passed by reference,
// and some builders write into it; the tree moves it and creature kind 23 sets its z.
Thing* CreateThing(uint32_t id, Axis3D& position) {
  if (CommandLineOptions.no_show_new_procedures == 0) {
    TraceProcedureCall(id);
  }
  if (id == 0) {
    // mend: id 0 (an enabled id-0 row, such as class 13's) makes nothing instead of the
    // unlisted-id stop.
    return nullptr;
  }
  const Route& route = RouteOfId(id);
  switch (route.kind) {
    case Route::Unlisted: {
      // kept: an id without a routine ends the program (the class-11 rows 5-11 enable such
      // ids); the stop's log names the id and the class table row that holds it, if any.
      const auto [thingClass, index] = CreationRowOf(id);
      // If the stop returns, control falls into the Null case and nothing is made.
      StopOnUnknownProcedure(id, thingClass, index, -1);
    }
    case Route::Null:
      return nullptr;
    case Route::StartPosition:
      // The caller's position is stored as player start `index` (0 to 7), and no thing is made.
      D41A0_0.array_0x2362[route.index] = position;
      return nullptr;
    case Route::Make:
      break;
  }
  const uint8_t index = route.index;
  switch (route.thingClass) {
    case 3:
      switch (index) {
        case 0:
          return CreateWizard(position, 0, 7);
        case 1:
          return CreateWizard(position, 1, 8);
        case 2:
          return CreateCastle(position);
        // Class-3 index 3 builds the balloon.
        default:
          return CreateBalloon(position);
      }
    case 2:
      switch (index) {
        case 0:
          return CreateTree(position);
        case 6:
          return CreateCaveScenery(position);
        case 7:
        case 8:
          if (CaveLevel()) {
            return nullptr;
          }
          return CreateBarrelOrVase(position, index, index == 7 ? 20 : 21, index == 7 ? 322 : 323);
        default: {
          static constexpr uint16_t kAnimation[6] = {0, 79, 39, 270, 48, 48};
          return CreateScenery(position, index, static_cast<uint8_t>(3 * index), kAnimation[index],
                               index <= 3);
        }
      }
    case 5:
      return CreateCreatureOfKind(index, position);
    case 9:
      return CreateMissileOfIndex(index, position);
    case 10:
      return CreateEffectOfIndex(index, position);
    case 11:
      return CreateTrigger(index, position);
    case 14:
      return CreateShaper(index, position);
    case 15:
      return ActorServices.createSpellObject(position, index, static_cast<uint8_t>(3 * index));
    default:
      break;
  }
  // Only the four class-0 ids reach this point, and each is chosen by its full id.
  switch (id) {
    case 0x2324e0:
      return CreateClass14Thing(position, 0, 0, 0);
    case 0x230d00:
      return CreateCaveFormation(position);
    case 0x2310c0:
      return CreateManaBall(position, 0);
    default:
      return CreateLooseEffect(position);
  }
}

// Builds only when the class row exists, is enabled and has a state equal to its own index; in
// every other case it returns null without tracing.
Thing* CreateFromCreationRow(unsigned thingClass, unsigned index, Axis3D& position) {
  const ThingStateRecord* record = CreationRecordOf(thingClass, index);
  if (record == nullptr || record->enabled == 0 || record->state != index) {
    return nullptr;
  }
  return CreateThing(record->id, position);
}
