// The creatures that build themselves: the segmented creature and the worm with their 16
// body segments, the bee, the townie with its four looks, the fly, the leaping creature,
// the splitter and the five-armed burrower. Each runs the common creation steps of the
// constant-built kinds (create_thing.h) and adds its own.
#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/floor_services.h"
#include "engine/world/create_thing.h"
#include "engine/world/thing_table.h"

namespace {

using A = CreatureAwake;

// kind, state, run / walk / current, max life, mana, word_0x2A_42, record, awake, timer,
// animation, box yaw, pitch, roll, fov (pitch 0: the sprite's halves).
constexpr CreatureConstants kSegmented = {
    0, 1, 80, 16, 30, 4000, 2250, 100, 12, A::Interval, kIndexMod100, 40, kSpriteHalf, 0, 0, 0};
constexpr CreatureConstants kBee = {2,           17,  64,  30,          32,           3000,
                                    1500,        200, 14,  A::Interval, kIndexMod100, 3,
                                    kSpriteHalf, 128, 128, 128};
constexpr CreatureConstants kWorm = {
    3, 25, 64, 16, 30, 9000, 2250, 100, 15, A::Interval, kIndexMod100, 88, kSpriteHalf, 0, 0, 0};
constexpr CreatureConstants kTownie = {13, 105,        54, 18,  18,          1000, 0,   500,
                                       41, A::Fixed64, 2,  242, kSpriteHalf, 128,  128, 128};
constexpr CreatureConstants kFly = {19, 153,         76,           8,   76,          600, 300, 300,
                                    29, A::Interval, kIndexMod100, 287, kSpriteHalf, 85,  85,  51};
constexpr CreatureConstants kLeaper = {21, 169,        96, 0,   0,           1000, 1000, 400,
                                       37, A::Fixed64, 0,  311, kSpriteHalf, 128,  128,  128};
constexpr CreatureConstants kSplitter = {25, 201,        60, 20,  60,          7500, 3750, 300,
                                         33, A::Fixed64, 0,  290, kSpriteHalf, 384,  384,  384};

constexpr int kSegments = 16;
constexpr int kArms = 5;
constexpr int kArmLinks = 9;

ThingAnimationShape ShapeOf(uint16_t animation) {
  return RenderServices.thingAnimationShape(animation);
}

uint16_t Index(const Thing* thing) { return static_cast<uint16_t>(ThingIndex(thing)); }

// The body of a segmented head (kind 0 or 3): up to 16 segments copied from the head as it
// stands, each chained and following the one before it.
void MakeSegments(Thing& head, const Axis3D& position) {
  Thing* previous = &head;
  for (int i = 0; i < kSegments; ++i) {
    Thing* segment = AllocThing();
    if (segment == nullptr) {
      return;  // the segments made so far stay
    }
    *segment = head;
    segment->word_0x32_50 = Index(previous);
    previous->word_0x34_52 = Index(segment);
    segment->word_0x34_52 = 0;
    segment->byte_0x45_69 = 232;
    segment->byte_0x3E_62 = static_cast<uint8_t>(i);
    if (head.subtype_0x40_64 == 3) {
      segment->dword_0x90_144 = head.dword_0x8C_140 / 32;
    } else {
      // kept: the head's own mana drops here, after segment 0 copied the full amount.
      head.dword_0x90_144 = head.dword_0x8C_140 / 32;
    }
    const uint16_t animation = static_cast<uint16_t>((head.subtype_0x40_64 == 3 ? 89 : 19) + i);
    SetThingAnimation(*segment, animation);
    const ThingAnimationShape shape = ShapeOf(animation);
    if (head.subtype_0x40_64 == 3) {
      ViewAngles& box = segment->array_0x52_82;
      box.pitch = box.roll = static_cast<uint16_t>(shape.width * 65 / 100);
      box.fov = static_cast<uint16_t>(shape.height * 65 / 100);
      segment->word_0x36_54 = box.pitch;
      if (i == 0) {
        segment->word_0x36_54 = static_cast<uint16_t>(segment->word_0x36_54 * 125 / 100);
      }
    } else {
      segment->word_0x36_54 = static_cast<uint16_t>(shape.width / 2);
    }
    LinkThingToCell(segment, &position);
    segment->dword_0x8 = segment->dword_0x4;
    previous = segment;
  }
}

Thing* CreateSegmented(const CreatureConstants& constants, Axis3D& position) {
  Thing* head = BeginCreature(constants);
  if (head == nullptr) {
    return nullptr;
  }
  head->dword_0x8C_140 = 4500;  // the mana reserve the segments share
  head->word_0x36_54 = 96;
  if (constants.kind == 0) {
    head->byte_0x3D_61 = 0;
    head->word_0x2C_44 = 0;
    head->byte_0x46_70 = 0;
  }
  MakeSegments(*head, position);
  FinishCreature(head, constants, position);
  if (constants.kind == 3) {
    const ThingAnimationShape shape = ShapeOf(constants.animation);
    ViewAngles& box = head->array_0x52_82;
    box.pitch = box.roll = static_cast<uint16_t>(shape.width * 60 / 100);
    box.fov = static_cast<uint16_t>(shape.height * 60 / 100);
  }
  return head;
}

// A creature of the wing kinds: drawn without the second drawing byte.
Thing* CreateWinged(const CreatureConstants& constants, Axis3D& position) {
  Thing* creature = BeginCreature(constants);
  if (creature == nullptr) {
    return nullptr;
  }
  creature->byte_0x42_66 = 0;
  return FinishCreature(creature, constants, position);
}

// One arm thing of kind 27 chained after `previous`; null when none is free.
Thing* MakeArmThing(Thing& head, Thing& previous, uint8_t state, uint8_t arm,
                    const Axis3D& position) {
  Thing* thing = AllocThing();
  if (thing == nullptr) {
    return nullptr;
  }
  thing->type_0x3F_63 = 5;
  thing->subtype_0x40_64 = 27;
  thing->byte_0x45_69 = state;
  thing->byte_0x3B_59 = arm;
  thing->word_0x1A_26 = thing->word_0x32_50 = Index(&head);
  previous.word_0x34_52 = Index(thing);
  thing->word_0x34_52 = 0;
  LinkThingToCell(thing, &position);
  return thing;
}

}  // namespace

Thing* CreateSegmentedCreature(Axis3D& position) {
  if (FreeThingCount() < kSegments) {
    return nullptr;
  }
  return CreateSegmented(kSegmented, position);
}

Thing* CreateWorm(Axis3D& position) { return CreateSegmented(kWorm, position); }

Thing* CreateBee(Axis3D& position) {
  if (D41A0_0.str_2FECE.MapType != 0) {
    return nullptr;  // bees live only on day levels
  }
  return CreateWinged(kBee, position);
}

Thing* CreateFly(Axis3D& position) { return CreateWinged(kFly, position); }

Thing* CreateTownie(Axis3D& position) {
  Thing* townie = BeginCreature(kTownie);
  if (townie == nullptr) {
    return nullptr;
  }
  FinishCreature(townie, kTownie, position);
  const uint16_t look = StepCreatureRandom(*townie) % 9;
  const uint16_t animation = look <= 2 ? 242 : look <= 5 ? 271 : look <= 7 ? 241 : 239;
  SetThingAnimation(*townie, animation);
  ViewAngles& box = townie->array_0x52_82;
  box.pitch = box.roll = box.fov = 128;
  return townie;
}

Thing* CreateCreatureKind21(Axis3D& position) {
  Thing* leaper = BeginCreature(kLeaper);
  if (leaper == nullptr) {
    return nullptr;
  }
  leaper->byte_0x46_70 = 0;
  leaper->word_0x2C_44 = 0;
  leaper->byte_0x43_67 = 0;
  leaper->byte_0x44_68 = 0;
  FinishCreature(leaper, kLeaper, position);
  Kind21Surface(leaper);
  leaper->word_0x96_150 = 0;
  leaper->array_0x52_82.fov = 128;
  leaper->byte_0x43_67 = 64;
  leaper->byte_0x45_69 = 169;
  leaper->array_0x52_82.pitch = leaper->array_0x52_82.roll = 128;
  return leaper;
}

Thing* CreateCreatureKind25(Axis3D& position) {
  Thing* splitter = BeginCreature(kSplitter);
  if (splitter == nullptr) {
    return nullptr;
  }
  splitter->byte_0x46_70 = 0;
  return FinishCreature(splitter, kSplitter, position);
}

Thing* CreateCreatureKind27(Axis3D& position) {
  if (D41A0_0.str_2FECE.MapType == 2 || FreeThingCount() < 1 + kArms * (1 + kArmLinks)) {
    return nullptr;
  }
  Thing* head = AllocThing();
  if (head == nullptr) {
    return nullptr;
  }
  head->type_0x3F_63 = 5;
  head->subtype_0x40_64 = 27;
  head->byte_0x45_69 = 217;
  LinkThingToCell(head, &position);
  Thing* previous = head;
  for (uint8_t arm = 0; arm < kArms && previous != nullptr; ++arm) {
    previous = MakeArmThing(*head, *previous, 233, arm, position);
    for (int link = 0; link < kArmLinks && previous != nullptr; ++link) {
      previous = MakeArmThing(*head, *previous, 234, arm, position);
    }
  }
  if (previous == nullptr) {
    head->struct_byte_0xc_12_15 |= kThingDead;
    ForEachInChain(*head, [](Thing& member) {
      member.struct_byte_0xc_12_15 |= kThingDead;
      return false;
    });
    return nullptr;
  }
  Kind27Part8(head);
  Kind27Part9(head);
  Kind27Part10(head);
  return head;
}
