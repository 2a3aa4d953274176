// Creature kind 22, the winged mana carrier: a head with two wings of part things that beat
// up and down. It grows while it gathers mana; a wizard's hit makes it that player's, and it
// flies to the player's castle and hands its mana over, shrinking pair by pair until it
// vanishes into the castle.
//
// The head's length n (odd, 1-15) counts the head and (n - 1) / 2 pairs of parts, chained
// behind it through word_0x34_52 (word_0x32_50 back); a part's byte_0x46_70 is its signed
// place along the wings, +k and -k for the k-th pair, and its word_0x96_150 names the head.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/mana_balls.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"

namespace {

constexpr uint8_t kGrowState = 176;
constexpr uint8_t kWaveState = 177;
constexpr uint8_t kHomeState = 178;
constexpr uint8_t kDeliverState = 179;
constexpr uint8_t kPartState = 180;
constexpr uint8_t kReleaseState = 181;

constexpr int kLongest = 15;
constexpr int kGrowableBelow = 13;  // grows while its length is at most this
constexpr uint16_t kGrowthTurns = 1024;
constexpr uint32_t kManaPerGrowth = 1000;
constexpr int32_t kGrowthManaLimit = 50000;

constexpr int kHoverHeight = 384;
constexpr int kClimb = 64, kSteepClimb = 256;
constexpr uint16_t kHoverTurns = 64;
constexpr int kSink = 2;
constexpr int kStackClimb = 64;

constexpr int kSmallestSpin = 11, kLargestSpin = 227, kSpinDecay = 5;
constexpr int kWideWings = 10;  // the wings beat only above this length
constexpr uint16_t kWingRising = 1, kWingSide = 2;
constexpr int16_t kBeatSound = 48, kClaimSound = 4;
constexpr uint16_t kUnownedLook = 52;

constexpr int kCastleReach = 256;
constexpr uint32_t kDeliveryWait = 128;

// A part's claim was made by a missile with strength: a claim without strength no longer
// turns the carrier to its wizard.
constexpr uint32_t kStrongClaimSeen = 0x200000;  // flag byte 2 bit 5

// 0.55 of an animation's height, as the product with this shifted right by 37.
constexpr int64_t kBoxScale = 75591424425;
constexpr int kBoxShift = 37;

// The animation offset from the colour base, by half the length (row) and |place| (column).
constexpr uint8_t kSizeTable[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}, {2, 1, 0, 0, 0, 0, 0, 0},
    {3, 2, 1, 0, 0, 0, 0, 0}, {4, 3, 2, 1, 0, 0, 0, 0}, {5, 4, 3, 3, 1, 0, 0, 0},
    {6, 5, 4, 3, 2, 1, 0, 0}, {7, 6, 5, 4, 3, 2, 1, 0},
};

uint16_t Index(const Thing& thing) { return static_cast<uint16_t>(ThingIndex(&thing)); }
int PlaceOf(const Thing& part) { return static_cast<int8_t>(part.byte_0x46_70); }
int LengthOf(const Thing& head) { return head.byte_0x46_70; }
bool InState(const Thing& thing, uint8_t state) { return thing.byte_0x45_69 == state; }
void MarkRemoved(Thing& thing) { thing.struct_byte_0xc_12_15 |= kThingDead; }
bool Awake(const Thing& thing) { return thing.byte_0x39_57 != 0; }

template <typename Visit>
void ForEachPart(Thing& head, Visit visit) {
  ForEachInChain(head, [&](Thing& part) {
    visit(part);
    return false;
  });
}

uint16_t SizeStep(int length, int place) {
  // mend: a length above 15 or a place beyond 7 (a damaged save) read outside the table; a
  // longer creature looks as long as 15, a place further out as the wing tips.
  const int row = std::min(length / 2, 7);
  const int column = std::abs(place);
  return column < 8 ? kSizeTable[row][column] : 0;
}

ThingAnimationShape ShapeOf(uint16_t animation) {
  return RenderServices.thingAnimationShape(animation);
}

// The animation, its frame count and the box centre; the frame byte is the head's wing beat
// and stays.
void TakeLook(Thing& thing, uint16_t animation) {
  const ThingAnimationShape shape = ShapeOf(animation);
  thing.word_0x5A_90 = animation;
  thing.byte_0x5D_93 = shape.frames;
  thing.array_0x52_82.yaw = static_cast<uint16_t>(shape.height / 2);
}

uint16_t ColourBase(const Thing& head) {
  const Thing& player = ThingAtIndex(head.playerEntityIndex_0x94_148);
  if (IsNone(player) || player.type_0x3F_63 != 3) {
    return kUnownedLook;
  }
  const WizardRecord* record = WizardRecordOf(&player);
  return PlayerColourSpriteBase(record != nullptr ? record->playerColorIndex_0x38_56 : 0);
}

// A part's head, or null when the index names no carrier (a save may hold any).
Thing* HeadOf(const Thing& part) {
  Thing& head = ThingAtIndex(part.word_0x96_150);
  return !IsNone(head) && head.type_0x3F_63 == 5 && head.subtype_0x40_64 == 22 ? &head : nullptr;
}

Thing* PartAt(Thing& head, int place) {
  if (place == 0) {
    return &head;
  }
  Thing* found = nullptr;
  ForEachInChain(head, [&](Thing& part) {
    if (PlaceOf(part) == place) {
      found = &part;
      return true;
    }
    return false;
  });
  return found;
}

// The head and every part it still has are removed together.
void RemoveWithParts(Thing& head) {
  ForEachPart(head, MarkRemoved);
  MarkRemoved(head);
}

// Marks the last pair (a last odd part alone) for removal and ends the chain before it; false
// when the head has no part left.
bool RemoveLastPair(Thing& head) {
  Thing* beforePair = nullptr;
  Thing* pairFirst = nullptr;
  Thing* last = &head;
  ForEachInChain(head, [&](Thing& part) {
    beforePair = pairFirst;
    pairFirst = last;
    last = &part;
    return false;
  });
  if (last == &head) {
    return false;
  }
  MarkRemoved(*last);
  if (pairFirst == &head) {
    head.word_0x34_52 = 0;
    return true;
  }
  MarkRemoved(*pairFirst);
  beforePair->word_0x34_52 = 0;
  return true;
}

Thing& LastOfChain(Thing& head) {
  Thing* last = &head;
  ForEachPart(head, [&](Thing& part) { last = &part; });
  return *last;
}

// The player's castle when the player is a living player thing with one; else null.
Thing* PlayersCastle(const Thing& head) {
  const Thing& player = ThingAtIndex(head.playerEntityIndex_0x94_148);
  if (!IsLiving(player) || player.type_0x3F_63 != 3) {
    return nullptr;
  }
  const WizardRecord* record = WizardRecordOf(&player);
  if (record == nullptr || record->CastleEntityIndex_0x3A_58 == 0) {
    return nullptr;
  }
  Thing& castle = ThingAtIndex(record->CastleEntityIndex_0x3A_58);
  return IsNone(castle) ? nullptr : &castle;
}

void TurnToPlayer(Thing& head, uint16_t wizard, int wave) {
  head.byte_0x45_69 = kWaveState;
  head.dword_0x10_16 = static_cast<uint32_t>(wave * 256);
  head.playerEntityIndex_0x94_148 = wizard;
  RequestThingSound(wizard, -1, kClaimSound);
}

// The wizard a hit block's claim names, checked: 0 for none.
uint16_t ClaimingWizard(const Thing& thing) {
  return Index(ThingAtIndex(thing.str_0x5E_94.word_0x68_104));
}

int CellSlope(const Axis3D& at) {
  const int cx = at.x >> 8, cy = at.y >> 8;
  const auto corner = [](int x, int y) { return MapHeightPlane[((y & 255) << 8) | (x & 255)]; };
  const int a = corner(cx, cy), b = corner(cx + 1, cy);
  const int c = corner(cx, cy + 1), d = corner(cx + 1, cy + 1);
  return std::max(std::abs((a + c) - (b + d)), std::abs((a + b) - (c + d)));
}

// Over another carrier of another owner close below it, it climbs.
void Kind22Turn(Thing& head) {
  const int reach = 2 * static_cast<int16_t>(head.array_0x52_82.pitch);
  const int height = 2 * static_cast<int16_t>(head.array_0x52_82.fov) + 32;
  bool climbed = false;
  ForEachInList(CreatureKindList(22), [&](Thing* other) {
    if (climbed || other == &head || other->word_0x1A_26 == head.word_0x1A_26) {
      return;
    }
    const int dx = static_cast<int16_t>(other->array_0x4C_76.x - head.array_0x4C_76.x);
    const int dy = static_cast<int16_t>(other->array_0x4C_76.y - head.array_0x4C_76.y);
    const int dz = static_cast<int16_t>(other->array_0x4C_76.z - head.array_0x4C_76.z);
    if (std::abs(dx) < reach && std::abs(dy) < reach && std::abs(dz) < height && dz <= 0) {
      head.array_0x4C_76.z = static_cast<uint16_t>(head.array_0x4C_76.z + kStackClimb);
      climbed = true;
    }
  });
}

void Kind22Move(Thing& head) {
  if (static_cast<int16_t>(head.word_0x82_130) > static_cast<int16_t>(head.word_0x86_134)) {
    head.word_0x82_130 = static_cast<uint16_t>(head.word_0x82_130 - 2);
  }
  // The step tests the ground as wide as the wings reach.
  ViewAngles& box = head.array_0x52_82;
  const uint16_t pitch = box.pitch, roll = box.roll;
  box.pitch = box.roll = static_cast<uint16_t>(LengthOf(head) * 256);
  CreatureMoveStep(head);
  box.pitch = pitch;
  box.roll = roll;
  if ((head.byte_0x3E_62 & 15) == 0) {
    Kind22Turn(head);
  }
  Axis3D highest = head.array_0x4C_76;
  int ground = TerrainHeightAt(highest.x, highest.y);
  ForEachPart(head, [&](Thing& part) {
    const int under = TerrainHeightAt(part.array_0x4C_76.x, part.array_0x4C_76.y);
    if (under > ground) {
      ground = under;
      highest = part.array_0x4C_76;
    }
  });
  int z = head.array_0x4C_76.z;
  if (z < ground + kHoverHeight) {
    z += CellSlope(highest) > TypeOf(head).slopeLimit ? kSteepClimb : kClimb;
    head.word_0x24_36 = kHoverTurns;
  } else if (head.word_0x24_36 != 0) {
    --head.word_0x24_36;
  } else {
    z -= kSink;
  }
  head.array_0x4C_76.z = static_cast<uint16_t>(z);
}

// The wing beat, and the body's spin slowing down.
void Kind22Damage(Thing& head) {
  if (LengthOf(head) > kWideWings) {
    int beat = head.byte_0x5C_92;
    const int step = beat >= 96 ? 2 : beat >= 87 ? 3 : beat >= 60 ? 4 : beat < 30 ? 6 : 5;
    if (beat > 0 && beat < 16) {
      CreatureSound(head, kBeatSound);
    }
    if (head.word_0x36_54 & kWingRising) {
      beat += step;
      if (beat > 100) {
        beat = 100;
        head.word_0x36_54 &= static_cast<uint16_t>(~kWingRising);
      }
    } else if (beat > step) {
      beat -= step;
    } else {
      beat = 0;
      head.word_0x36_54 = static_cast<uint16_t>((head.word_0x36_54 | kWingRising) ^ kWingSide);
    }
    head.byte_0x5C_92 = static_cast<uint8_t>(beat);
  }
  head.word_0x2A_42 = static_cast<uint16_t>((head.word_0x2A_42 + head.word_0x2C_44) & kAngleMask);
  if ((head.byte_0x3E_62 & 3) == 0) {
    const int rate = static_cast<int16_t>(head.word_0x2C_44);
    int size = std::abs(rate);
    if (size > kSmallestSpin) {
      size = std::max(size - kSpinDecay, kSmallestSpin);
      head.word_0x2C_44 = static_cast<uint16_t>(rate < 0 ? -size : size);
    }
  }
}

// A hit on the head speeds it away from the attacker; a wizard's claim makes the carrier that
// player's. The damage itself is never applied: only a kill (life below 0) ends it.
void Kind22Hit(Thing& head) {
  if (Awake(head)) {
    ThingInteractionSlots& hit = head.str_0x5E_94;
    if (hit.word_0x62_98 != 0) {
      const int64_t faster = static_cast<int16_t>(head.word_0x82_130) +
                             static_cast<int64_t>(static_cast<int32_t>(hit.dword_0x5E_94) / 4);
      const int64_t walk = static_cast<int16_t>(head.word_0x86_134);
      const int64_t run = static_cast<int16_t>(head.word_0x84_132);
      head.word_0x82_130 = static_cast<uint16_t>(std::max(walk, std::min(faster, run)));
      const uint16_t away = DirectionTo(ThingAtIndex(hit.word_0x62_98), head);
      head.word_0x1C_28 = head.word_0x20_32 = away;
    }
    const uint16_t wizard = ClaimingWizard(head);
    if (wizard != 0 && wizard != head.playerEntityIndex_0x94_148) {
      TurnToPlayer(head, wizard, 0);
    }
    hit.word_0x62_98 = 0;
    hit.word_0x68_104 = 0;
  }
  if (head.dword_0x8 < 0) {
    head.byte_0x45_69 = kReleaseState;
  }
}

// A part passes its hits on to the head: a blow turns and spins the body, a wizard's claim
// turns the carrier to that player with the colour wave starting at the part.
void Kind22Die(Thing& part) {
  Thing* found = HeadOf(part);
  if (!Awake(part) || found == nullptr ||
      !(InState(*found, kGrowState) || InState(*found, kHomeState))) {
    return;
  }
  Thing& head = *found;
  ThingInteractionSlots& hit = part.str_0x5E_94;
  if (hit.word_0x62_98 != 0) {
    const int walk = static_cast<int16_t>(head.word_0x86_134);
    const int run = static_cast<int16_t>(head.word_0x84_132);
    head.word_0x82_130 = static_cast<uint16_t>(walk + (run - walk) / 4);
    const uint16_t away = DirectionTo(ThingAtIndex(hit.word_0x62_98), part);
    head.word_0x1C_28 = head.word_0x20_32 = away;
    // mend: a length below 2 (a damaged save's parts on a head of length 0 or 1) divided by 0.
    const int half = std::max(LengthOf(head) / 2, 1);
    const int push = std::abs(PlaceOf(part)) * 56 / half;
    int rate = static_cast<int16_t>(head.word_0x2C_44);
    rate += ((away - part.word_0x2C_44) & 0x400) != 0 ? -push : push;
    if (rate >= -(kSmallestSpin - 1) && rate <= kSmallestSpin - 1) {
      rate = rate > 0 ? kSmallestSpin : -kSmallestSpin;
    }
    rate = std::clamp(rate, -kLargestSpin, kLargestSpin);
    head.word_0x2C_44 = static_cast<uint16_t>(rate);
    ForEachPart(head, [](Thing& each) { each.str_0x5E_94.word_0x62_98 = 0; });
  }
  const uint16_t wizard = ClaimingWizard(part);
  if (wizard == 0) {
    return;
  }
  if (wizard != head.playerEntityIndex_0x94_148) {
    const bool strong = hit.dword_0x64_100 != 0;
    if (strong || !(part.struct_byte_0xc_12_15 & kStrongClaimSeen)) {
      TurnToPlayer(head, wizard, PlaceOf(part));
      if (strong) {
        part.struct_byte_0xc_12_15 |= kStrongClaimSeen;
      }
    }
  }
  ForEachPart(head, [](Thing& each) { each.str_0x5E_94.word_0x68_104 = 0; });
}

void Kind22Grow(Thing& head) {
  if (head.word_0x96_150 != 0) {
    --head.word_0x96_150;
    return;
  }
  head.word_0x96_150 = kGrowthTurns;
  if (LengthOf(head) <= kGrowableBelow) {
    Kind22Build(&head, LengthOf(head) + 2);
  }
  if (static_cast<int32_t>(head.dword_0x90_144) < kGrowthManaLimit) {
    head.dword_0x90_144 += kManaPerGrowth;
  }
}

// One more look of the new colour each turn, outward from where the wave started.
void ColourWave(Thing& head) {
  const int start = static_cast<int8_t>((head.dword_0x10_16 >> 8) & 0xFF);
  const int reached = static_cast<int>(head.dword_0x10_16 & 0xFF);
  const uint16_t base = ColourBase(head);
  const int length = LengthOf(head);
  const auto recolour = [&](int place) {
    if (std::abs(place) > length / 2) {
      return false;
    }
    Thing* thing = PartAt(head, place);
    if (thing == nullptr) {
      return false;
    }
    TakeLook(*thing, static_cast<uint16_t>(base + SizeStep(length, place)));
    return true;
  };
  bool going = recolour(start + reached);
  if (reached != 0) {
    going = recolour(start - reached) || going;
  }
  if (!going) {
    head.byte_0x45_69 = head.playerEntityIndex_0x94_148 != 0 ? kHomeState : kGrowState;
  } else {
    ++head.dword_0x10_16;
  }
}

// Every 32nd turn, unless pushed: on to the player's castle, and over it the delivery when the
// castle has room; else the carrier is nobody's again.
void HeadForCastle(Thing& head) {
  if ((head.byte_0x3E_62 & 31) != 0 ||
      static_cast<int16_t>(head.word_0x82_130) > static_cast<int16_t>(head.word_0x86_134)) {
    return;
  }
  if (Thing* castle = PlayersCastle(head)) {
    head.word_0x20_32 = DirectionTo(head, *castle);
    if (IntegerSqrt(HorizontalDistanceSquared(head, *castle)) > kCastleReach) {
      return;
    }
    if (static_cast<int64_t>(static_cast<int32_t>(head.dword_0x90_144)) +
            static_cast<int32_t>(castle->dword_0x90_144) <
        static_cast<int32_t>(castle->dword_0x8C_140)) {
      head.byte_0x45_69 = kDeliverState;
      head.dword_0x10_16 = kDeliveryWait;
      return;
    }
  }
  head.byte_0x45_69 = kWaveState;
  head.dword_0x10_16 = 0;
  head.playerEntityIndex_0x94_148 = 0;
}

}  // namespace

void Kind22LinkPart(Thing* head, Thing* part, Thing* previous, int16_t offset) {
  *part = *previous;
  part->word_0x32_50 = Index(*previous);
  previous->word_0x34_52 = Index(*part);
  part->byte_0x46_70 = static_cast<uint8_t>(offset);
  part->word_0x34_52 = 0;
  part->word_0x2C_44 = 0;
  part->playerEntityIndex_0x94_148 = 0;
  part->struct_byte_0xc_12_15 &= ~kThingInCell;  // the copy's cell links are the previous one's
  part->dword_0x90_144 = 0;
  part->byte_0x3E_62 = static_cast<uint8_t>(offset & 1);
  part->byte_0x45_69 = kPartState;
  part->word_0x96_150 = Index(*head);
  const Axis3D at = head->array_0x4C_76;
  LinkThingToCell(part, &at);
  part->dword_0x8 = part->dword_0x4;
}

void Kind22PlacePartA(Thing* head) {
  const uint16_t base = ColourBase(*head);
  const int length = LengthOf(*head);
  TakeLook(*head, static_cast<uint16_t>(base + SizeStep(length, 0)));
  ForEachPart(*head, [&](Thing& part) {
    TakeLook(part, static_cast<uint16_t>(base + SizeStep(length, PlaceOf(part))));
  });
}

void Kind22PlacePartB(Thing* head) {
  const auto size = [](Thing& thing) {
    const int64_t height = ShapeOf(thing.word_0x5A_90).height;
    const auto half = static_cast<uint16_t>(height * kBoxScale >> kBoxShift);
    thing.array_0x52_82.pitch = thing.array_0x52_82.roll = thing.array_0x52_82.fov = half;
  };
  size(*head);
  ForEachPart(*head, size);
}

void Kind22Swing(Thing* thing) {
  Thing& part = *thing;
  const Thing* found = HeadOf(part);
  const Thing& head = found != nullptr ? *found : ThingAt(0);
  const int place = PlaceOf(part);
  int angle = (std::abs(place) * (head.byte_0x5C_92 - LengthOf(head) + 15)) & kAngleMask;
  const bool side = (head.word_0x36_54 & kWingSide) != 0;
  if (place < 0) {
    angle = side ? 1024 - angle : angle + 1024;
  } else if (!side) {
    angle = 2048 - angle;
  }
  part.word_0x2C_44 = static_cast<uint16_t>((angle + head.word_0x2A_42) & kAngleMask);
  // The part of the same wing one step nearer the body: two links back, the head for the first
  // pair.
  const Thing* reference = &head;
  const Thing& previous = ThingAtIndex(part.word_0x32_50);
  if (&previous != &head && !IsNone(previous)) {
    const Thing& before = ThingAtIndex(previous.word_0x32_50);
    if (!IsNone(before)) {
      reference = &before;
    }
  }
  const int referenceHalf = static_cast<int16_t>(reference->array_0x52_82.pitch);
  const int ownHalf = static_cast<int16_t>(part.array_0x52_82.pitch);
  Axis3D at = reference->array_0x4C_76;
  AdvanceAlongHeading(at, referenceHalf + ownHalf, part.word_0x2C_44);
  at.z = static_cast<uint16_t>(reference->array_0x4C_76.z + referenceHalf - ownHalf);
  StoreCreaturePosition(part, at);
}

void Kind22Build(Thing* thing, int wanted) {
  Thing& head = *thing;
  const int length = LengthOf(head);
  const int built = wanted | 1;
  if (static_cast<unsigned>(built - 1) > kLongest - 1 || built == length) {
    return;
  }
  if (length < built) {
    Thing& last = LastOfChain(head);
    Thing* first = AllocThing();
    if (first == nullptr) {
      return;
    }
    Thing* second = AllocThing();
    if (second == nullptr) {
      // mend: the first of the pair was marked for removal as a classless thing, which no
      // turn frees: its slot was lost until the free lists were rebuilt. It goes back now.
      first->type_0x3F_63 = 5;
      FreeThing(first);
      return;
    }
    // mend: the head's own byte is its length, not a place: a lone head of length 1 that grew
    // put its first pair at places +2 and -2, where no colour wave ever reached them.
    const int place = (&last == &head ? 0 : std::abs(PlaceOf(last))) + 1;
    Kind22LinkPart(&head, first, &last, static_cast<int16_t>(place));
    Kind22LinkPart(&head, second, first, static_cast<int16_t>(-place));
  } else {
    // Shrinking never walks past the head: a head made without parts only gets shorter.
    for (int pairs = (length - built) / 2; pairs > 0 && RemoveLastPair(head); --pairs) {
    }
  }
  head.byte_0x46_70 = static_cast<uint8_t>(built);
  Kind22PlacePartA(&head);
  Kind22PlacePartB(&head);
}

void Kind22IdleState_207960(Thing* thing) {
  Kind22Move(*thing);
  Kind22Damage(*thing);
  Kind22Hit(*thing);
  Kind22Grow(*thing);
}

void Kind22Roam(Thing* thing) {
  Kind22Move(*thing);
  Kind22Damage(*thing);
  ColourWave(*thing);
}

void Kind22Attack(Thing* thing) {
  Kind22Move(*thing);
  Kind22Damage(*thing);
  Kind22Hit(*thing);
  Kind22Grow(*thing);
  HeadForCastle(*thing);
}

void Kind22FollowState_207BD0(Thing* thing) {
  Thing& head = *thing;
  Kind22Damage(head);
  if (head.dword_0x10_16 != 0) {
    --head.dword_0x10_16;
    return;
  }
  if ((head.byte_0x3E_62 & 1) != 0) {
    return;
  }
  if (LengthOf(head) > 1) {
    Kind22Build(&head, LengthOf(head) - 2);
    return;
  }
  if (Thing* castle = PlayersCastle(head)) {
    const int64_t filled = static_cast<int64_t>(static_cast<int32_t>(castle->dword_0x90_144)) +
                           static_cast<int32_t>(head.dword_0x90_144);
    castle->dword_0x90_144 = static_cast<uint32_t>(
        std::min(filled, static_cast<int64_t>(static_cast<int32_t>(castle->dword_0x8C_140))));
  }
  RemoveWithParts(head);
}

void Kind22DieState_207CA0(Thing* thing) {
  Kind22Swing(thing);
  Kind22Die(*thing);
}

void Kind22ReleaseState_207CC0(Thing* thing) {
  CreatureReleaseMana(thing, false);
  // mend: the head alone was removed, and its parts went on swinging round the freed slot
  // (and whatever took it next). The parts carry no mana of their own.
  RemoveWithParts(*thing);
}
