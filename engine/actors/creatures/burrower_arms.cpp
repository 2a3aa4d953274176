// The five arms of creature kind 27, the burrower. Each arm is a root thing at its end and nine
// links hanging from the head to the root; only the head runs a state procedure, and it moves
// its arms through Kind27Body at the end of every turn. A root sways, reaches for player things
// and fires at them, slaps, can be shot off (it collapses link by link, stays away for 100
// turns and grows back) and hands every hit it takes on to the head.
//
// Root members: byte_0x46_70 phase (0-15), byte_0x44_68 step within the phase, byte_0x43_67 a
// random value 0-19 (or the collapse step), word_0x2C_44 how the reach moves, word_0x82_130
// the reach (-192..192), word_0x84_132 its step, word_0x86_134 a wobble, word_0x20_32 and
// word_0x22_34 its yaw and pitch to the head, word_0x36_54 the sway, dword_0x10_16 a count,
// dword_0x88_136 its weapon.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/actors/creatures/late_kinds.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/world/collisions.h"
#include "engine/world/create_thing.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"

namespace {

constexpr uint8_t kRootState = 233;
constexpr uint8_t kLinkState = 234;
constexpr int kLinks = 9;

// Where an arm hangs on the head and how it rests: the anchor lies `ahead` in front of the
// head at `angle` to its heading, `above` it; the root points along (yaw, pitch) from it.
struct ArmMount {
  int16_t ahead, angle, above;
  int16_t slap;   // how far a root lies beyond its place
  int16_t spare;  // read by nothing here
  int16_t lift;   // added to the root's height
  int16_t yaw, pitch;
  int16_t drawDepth[3];  // the renderer's
};
constexpr ArmMount kMounts[5] = {
    {390, 20, 610, 30, 60, -80, 9, 1771, {390, 289, 129}},
    {440, 110, 600, 0, 0, -100, 407, 1685, {440, 326, 146}},
    {430, -100, 600, 0, 0, -100, 1641, 1707, {430, 319, 142}},
    {420, 50, 450, 0, 0, -70, 284, 1905, {420, 311, 139}},
    {420, -10, 450, 40, 2910, -70, 770, 1157, {420, 311, 139}},
};

// How far the links of an arm sag, by how stretched the arm is (row 0 taut).
constexpr int16_t kSag[16][2] = {
    {0, 0},     {106, 36},  {151, 51},  {191, 65},  {220, 75},  {246, 84},  {275, 94},  {297, 102},
    {318, 109}, {338, 116}, {361, 124}, {380, 130}, {398, 136}, {416, 143}, {437, 150}, {454, 156}};
// Which of a row's two angles bends each link after the first, and which way.
constexpr int kSagColumn[8] = {0, 1, 1, 0, 0, 1, 1, 0};
constexpr int kSagSign[8] = {-1, -1, 1, 1, 1, 1, -1, -1};
constexpr int kLinkSpacing = 96;
constexpr int kSlackAt = 468;  // the anchor-to-root distance at which the links hang slack
constexpr int kSagPerRow = 24;

// Phases of a root.
constexpr uint8_t kRestPhase = 0, kSwayPhase = 1, kReachPhase = 2, kFirePhase = 3;
constexpr uint8_t kSlapStartPhase = 4, kSlapPhase = 5, kShotOffPhase = 6, kCollapsePhase = 7;
constexpr uint8_t kGonePhase = 8, kAwayPhase = 9, kRegrowPhase = 10, kEmergePhase = 11;
constexpr uint8_t kUncurlPhase = 12, kWithdrawPhase = 13, kWithdrawnPhase = 14;
constexpr uint8_t kHidePhase = 15;
constexpr uint8_t kLastArmedPhase = kSlapPhase;  // phases 0-5 hang at the anchor and take hits

// How the reach moves (word_0x2C_44).
constexpr uint16_t kSwayReach = 0, kStretch = 1, kRetract = 2, kRecoil = 3, kSlapSwing = 4;
constexpr uint16_t kHold = 5, kSink = 6;

constexpr int kAnchorReach = 672;
constexpr int16_t kMaxReach = 192;
constexpr int16_t kReachStep = 16;
constexpr int32_t kMostDamageAHit = 76;
constexpr uint16_t kMostSway = 68, kSwayPerHit = 22;
constexpr int kAwayTurns = 100;
constexpr int32_t kRegrownLeast = 920;  // a regrown root's life: 920-1839
// What the roll of a turn's first swaying root is taken as while no root has rolled: above 4,
// so a root that only started to sway this turn draws its arm back to slap.
// kept: the value the 1995 program found in the unset variable.
constexpr uint32_t kNoArmRoll = 3494280;

constexpr int16_t kArmSound = 17;
constexpr int16_t kLightShotSound = 15, kHeavyShotSound = 23;
constexpr uint16_t kFireShot = 1, kLaterShot = 2;

int16_t Signed(uint16_t value) { return static_cast<int16_t>(value); }

const ArmMount& MountOf(const Thing& root) {
  // mend: an arm number above 4 (a damaged save) read past the five mounts; it hangs where
  // the last arm does.
  return kMounts[std::min<int>(root.byte_0x3B_59, 4)];
}

// Moves `at` by `distance` along yaw and pitch (pitch 512 points down).
void MoveAlong(Axis3D& at, int distance, int yaw, int pitch) {
  const int y = yaw & kAngleMask, p = pitch & kAngleMask;
  const auto part = [](int length, int sine) {
    return static_cast<int32_t>(int64_t{length} * sine >> 16);
  };
  const int32_t across = part(distance, SineTable[p + 512]);
  at.z = static_cast<uint16_t>(at.z - part(distance, SineTable[p]));
  at.x = static_cast<uint16_t>(at.x + part(across, SineTable[y]));
  at.y = static_cast<uint16_t>(at.y - part(across, SineTable[y + 512]));
}

Axis3D Anchor(const Thing& head, const ArmMount& mount) {
  Axis3D at = head.array_0x4C_76;
  MoveAlong(at, mount.ahead, head.word_0x1C_28 + mount.angle, 0);
  at.z = static_cast<uint16_t>(at.z + mount.above);
  return at;
}

void PlaceAtAnchor(const Thing& head, Thing& root, int reach) {
  const ArmMount& mount = MountOf(root);
  Axis3D at = Anchor(head, mount);
  MoveAlong(at, reach, head.word_0x1C_28 + mount.yaw, head.word_0x1E_30 + mount.pitch);
  MoveThingTo(&root, at);
}

// Kind27Part5: out from where it lies by its reach, along its yaw and pitch to the head.
void Extend(Thing& head, Thing& root) {
  head.struct_byte_0xc_12_15 &= ~kCreatureSkipStep;
  const int reach = Signed(root.word_0x82_130);
  if (reach == 0) {
    return;
  }
  Axis3D at = root.array_0x4C_76;
  MoveAlong(at, reach, head.word_0x1C_28 + root.word_0x20_32,
            head.word_0x1E_30 + root.word_0x22_34);
  MoveThingTo(&root, at);
}

// Kind27Part6: the root's own offset from its place.
void Offset(const Thing& head, Thing& root) {
  const ArmMount& mount = MountOf(root);
  Axis3D at = root.array_0x4C_76;
  MoveAlong(at, mount.slap, head.word_0x1C_28 + mount.yaw, head.word_0x1E_30 + mount.pitch);
  at.z = static_cast<uint16_t>(at.z + mount.lift);
  MoveThingTo(&root, at);
}

// The link `steps` further down the arm from its first link (the first for 0 or less); null
// when the chain ends first.
Thing* LinkOf(const Thing& root, int steps) {
  Thing* link = &ThingAtIndex(root.word_0x34_52);
  for (int i = 0; i < steps && !IsNone(*link); ++i) {
    link = &ThingAtIndex(link->word_0x34_52);
  }
  return IsNone(*link) ? nullptr : link;
}

void Hide(Thing* thing) {
  if (thing != nullptr) {
    thing->struct_byte_0xc_12_15 = (thing->struct_byte_0xc_12_15 | kThingHidden) & ~kThingSolid;
  }
}

void Show(Thing* thing) {
  if (thing != nullptr) {
    thing->struct_byte_0xc_12_15 = (thing->struct_byte_0xc_12_15 & ~kThingHidden) | kThingSolid;
  }
}

// Kind27Part7: the nine links from the anchor to the root, sagging the more the closer the
// root hangs.
void LayLinks(const Thing& head, const Thing& root) {
  const Axis3D anchor = Anchor(head, MountOf(root));
  const Axis3D& end = root.array_0x4C_76;
  const int distance = static_cast<int>(Distance3D(anchor, end));
  const int row = distance == 0 ? 15 : std::clamp(16 - (distance - kSlackAt) / kSagPerRow, 0, 15);
  const int yaw =
      VectorAngle(static_cast<int16_t>(end.x - anchor.x), static_cast<int16_t>(end.y - anchor.y));
  const int pitch = PitchAngle(anchor, end);
  const bool raise = root.byte_0x46_70 == kCollapsePhase && root.byte_0x44_68 == 8;
  Axis3D at = anchor;
  Thing* link = &ThingAtIndex(root.word_0x34_52);
  for (int k = 0; k < kLinks && !IsNone(*link); ++k) {
    if (k > 0) {
      MoveAlong(at, kLinkSpacing, yaw, pitch + kSagSign[k - 1] * kSag[row][kSagColumn[k - 1]]);
    }
    Axis3D placed = at;
    if (raise) {
      const int ground = TerrainHeightAt(placed.x, placed.y);
      if (static_cast<int16_t>(placed.z) < ground) {
        placed.z = static_cast<uint16_t>(ground);
      }
    }
    MoveThingTo(link, placed);
    link = &ThingAtIndex(link->word_0x34_52);
  }
}

// Kind27Part1: the reach by its mode.
void MoveReach(Thing& root) {
  int reach = Signed(root.word_0x82_130);
  int step = Signed(root.word_0x84_132);
  switch (root.word_0x2C_44) {
    case kSwayReach: {
      const int wobble = Signed(root.word_0x86_134);
      const int sway = Signed(root.word_0x36_54);
      root.word_0x20_32 = static_cast<uint16_t>(root.word_0x20_32 + sway + wobble + 73);
      root.word_0x22_34 = static_cast<uint16_t>(root.word_0x22_34 + sway + wobble + 62);
      if (reach != kMaxReach) {
        reach += step;
        if (std::abs(reach) > kMaxReach) {
          reach = step > 0 ? kMaxReach : -kMaxReach;
          step = -step;
        }
      }
      if ((root.byte_0x3E_62 & 1) == 0 && sway != 0) {
        root.word_0x36_54 = static_cast<uint16_t>(sway - 1);
      }
      if (root.byte_0x43_67 == 0) {
        root.word_0x86_134 = StepCreatureRandom(root) % 28;
      }
      if (root.byte_0x43_67 == 3 && reach == kMaxReach) {
        reach = 176;
        step = -kReachStep;
      }
      break;
    }
    case kStretch:
      if (std::abs(reach) < kMaxReach) {
        reach += step;
      }
      reach = std::clamp<int>(reach, -kMaxReach, kMaxReach);
      break;
    case kRetract:
      reach = reach > 0 ? std::max(0, reach - std::abs(step)) : std::min(0, reach + std::abs(step));
      break;
    case kRecoil:
    case kSlapSwing: {
      constexpr int kByCount[5] = {0, -192, -130, -23, 192};
      const int32_t count = CountOf(root);
      if (count >= 1 && count <= 4) {
        reach = kByCount[count];
      }
      break;
    }
    case kSink: {
      reach -= step;
      Axis3D& at = root.array_0x4C_76;
      const int ground = TerrainHeightAt(at.x, at.y);
      at.z = static_cast<uint16_t>(std::max<int>(Signed(at.z) - Signed(root.word_0x36_54), ground));
      break;
    }
    default:
      break;
  }
  root.word_0x82_130 = static_cast<uint16_t>(reach);
  root.word_0x84_132 = static_cast<uint16_t>(step);
}

// Kind27FindTarget: the nearest player thing in the root's reach and view (no thing is
// passed over as no target).
Thing* FindTarget(const Thing& root) {
  Thing* nearest = nullptr;
  uint32_t nearestDistance = 0;
  const uint32_t reach = RangeSquared(root);
  ForEachInList(TurnThingLists[kTurnListLivingPlayers], [&](Thing* player) {
    const uint32_t distance = HorizontalDistanceSquared(root, *player);
    if (distance < reach && InViewCone(root, DirectionTo(root, *player)) &&
        (nearest == nullptr || distance < nearestDistance)) {
      nearest = player;
      nearestDistance = distance;
    }
  });
  return nearest;
}

// Kind27Part4: the first shot chooses the weapon; the light one fires once, the heavy one at
// every shot.
void Fire(Thing& root, Thing& target, bool first) {
  if (first) {
    const uint16_t roll = StepCreatureRandom(root);
    root.word_0x14_20 = static_cast<uint16_t>(roll + GameTurnCounter);
    root.dword_0x88_136 = roll % 12 > 7 ? 2 : 1;
  }
  const bool heavy = root.dword_0x88_136 == 2;
  if ((heavy || first) && Kind27ArmShoot(root, target, heavy) != 0) {
    RequestThingSound(root.word_0x1A_26, -1, heavy ? kHeavyShotSound : kLightShotSound);
  }
}

// The hits a root hanging at its place takes: the head learns of them, the root loses at most
// 76 a hit, and a root without life is shot off.
void TakeHit(Thing& head, Thing& root) {
  ThingInteractionSlots& hit = root.str_0x5E_94;
  if (hit.word_0x62_98 == 0) {
    return;
  }
  head.str_0x5E_94.word_0x62_98 = hit.word_0x62_98;
  head.str_0x5E_94.dword_0x5E_94 = hit.dword_0x5E_94;
  root.dword_0x8 -= std::min(static_cast<int32_t>(hit.dword_0x5E_94), kMostDamageAHit);
  root.word_0x26_38 = hit.word_0x62_98;
  hit.word_0x62_98 = 0;
  if (root.dword_0x8 < 0) {
    root.byte_0x46_70 = kShotOffPhase;
  }
}

// The phase action; the shot it makes due (0 none).
uint16_t RunPhase(Thing& head, Thing& root, uint32_t roll) {
  const ArmMount& mount = MountOf(root);
  uint8_t& phase = root.byte_0x46_70;
  uint8_t& step = root.byte_0x44_68;
  const int reach = Signed(root.word_0x82_130);
  uint16_t shot = 0;
  switch (phase) {
    case kRestPhase:
      root.word_0x96_150 = 0;
      phase = kSwayPhase;
      root.word_0x2C_44 = kSwayReach;
      root.word_0x36_54 = 0;
      root.word_0x84_132 = kReachStep;
      [[fallthrough]];
    case kSwayPhase:
      if (head.byte_0x39_57 == 0 || (root.byte_0x3E_62 & 7) != 0) {
        break;
      }
      if (roll == 0) {
        if (Thing* target = FindTarget(root)) {
          root.word_0x96_150 = IndexOf(*target);
          phase = kReachPhase;
        }
      } else if (roll > 4) {
        phase = kSlapStartPhase;
      } else if ((roll & 1) == 0) {
        const int cone = TypeOf(root).halfViewCone;
        root.word_0x1C_28 = static_cast<uint16_t>(StepCreatureRandom(root) % cone + mount.yaw +
                                                  head.word_0x1C_28 - cone);
      }
      break;
    case kReachPhase:
      phase = kFirePhase;
      root.word_0x84_132 = kReachStep;
      step = 0;
      root.word_0x2C_44 = kRetract;
      [[fallthrough]];
    case kFirePhase: {
      Thing* target = LivingTarget(root);
      if (target == nullptr) {
        phase = kRestPhase;
        break;
      }
      if (step == 0) {
        if (reach == 0) {
          root.word_0x84_132 = kReachStep;
          step = 1;
          root.word_0x2C_44 = kStretch;
          root.word_0x1C_28 = DirectionTo(root, *target);
          root.word_0x1E_30 = PitchAngle(root.array_0x4C_76, target->array_0x4C_76);
          root.word_0x20_32 = static_cast<uint16_t>(root.word_0x1C_28 - head.word_0x1C_28);
          root.word_0x22_34 = static_cast<uint16_t>(root.word_0x1E_30 - head.word_0x1E_30);
        }
      } else if (step == 1) {
        if (reach == kMaxReach) {
          root.word_0x2C_44 = kRecoil;
          step = 3;
          SetCount(root, 4);
          shot = kFireShot;
        }
      } else if (step == 3) {
        if (LowerCount(root) == 0) {
          phase = kRestPhase;
          SetCount(root, 1);
        }
        shot = kLaterShot;
      }
      break;
    }
    case kSlapStartPhase:
      phase = kSlapPhase;
      step = 0;
      root.word_0x2C_44 = kRetract;
      root.word_0x84_132 = kReachStep;
      [[fallthrough]];
    case kSlapPhase:
      if (step == 0) {
        if (reach == 0) {
          step = 1;
          root.word_0x2C_44 = kStretch;
          root.word_0x84_132 = static_cast<uint16_t>(-kReachStep);
          root.word_0x20_32 = static_cast<uint16_t>(mount.yaw);
          root.word_0x22_34 = static_cast<uint16_t>(mount.pitch);
          root.word_0x1C_28 = static_cast<uint16_t>(mount.yaw + head.word_0x1C_28);
          root.word_0x1E_30 = static_cast<uint16_t>(mount.pitch + head.word_0x1E_30);
        }
      } else if (step == 1) {
        if (reach == -kMaxReach) {
          step = 2;
          SetCount(root, 2);
        }
      } else if (step == 2) {
        if (LowerCount(root) == 0) {
          root.word_0x2C_44 = kSlapSwing;
          step = 6;
          SetCount(root, 1);
        }
      } else if (step == 6) {
        CreatureSound(head, kArmSound);
        SetCount(root, CountOf(root) + 1);
        if (CountOf(root) > 3) {
          step = 5;
        }
      } else if (step == 5) {
        if (LowerCount(root) <= 4) {
          phase = kRestPhase;
          SetCount(root, 4);
        }
      }
      break;
    case kShotOffPhase:
      SetCount(root, 0);
      root.word_0x2C_44 = kRetract;
      phase = kCollapsePhase;
      step = 0;
      root.word_0x84_132 = 80;
      [[fallthrough]];
    case kCollapsePhase: {
      PlaceAtAnchor(head, root, kAnchorReach);
      const uint8_t started = step;
      if (step == 0) {
        if (Signed(root.word_0x82_130) == 0) {
          step = 1;
          root.word_0x2C_44 = kStretch;
          root.word_0x20_32 = static_cast<uint16_t>(mount.yaw);
          root.word_0x22_34 = static_cast<uint16_t>(mount.pitch);
        }
      } else if (step == 1) {
        if (Signed(root.word_0x82_130) == kMaxReach) {
          step = 7;
          root.word_0x2C_44 = kHold;
          SetCount(root, 8);
        }
      } else if (step == 7) {
        if (LowerCount(root) == 0) {
          root.byte_0x43_67 = 0;
          step = 8;
          root.word_0x2C_44 = kSink;
          root.word_0x22_34 = 0;
          root.word_0x36_54 = 0;
          root.word_0x84_132 = 12;
          SetCount(root, 0);
        }
      } else if (step == 8) {
        if (CountOf(root) <= 10) {
          Hide(CountOf(root) == 0 ? &root : LinkOf(root, kLinks - CountOf(root)));
          SetCount(root, CountOf(root) + 1);
          ++root.byte_0x43_67;
          root.word_0x36_54 = static_cast<uint16_t>(root.word_0x36_54 + 28 * root.byte_0x43_67);
        } else {
          phase = kGonePhase;
        }
      }
      if (started == 1 || started == 7) {
        const int sway = (root.byte_0x3E_62 & 1) == 0 ? 204 : -204;
        root.word_0x1C_28 = static_cast<uint16_t>(sway + mount.yaw + head.word_0x1C_28);
      }
      MoveReach(root);
      Extend(head, root);
      break;
    }
    case kGonePhase:
      phase = kAwayPhase;
      SetCount(root, kAwayTurns);
      --head.byte_0x3B_59;
      [[fallthrough]];
    case kAwayPhase:
      if (LowerCount(root) == 0) {
        phase = kRegrowPhase;
      }
      break;
    case kRegrowPhase:
      ++head.byte_0x3B_59;
      phase = kEmergePhase;
      SetCount(root, 7);
      root.word_0x96_150 = root.word_0x34_52;
      Show(&root);
      root.word_0x2C_44 = kHold;
      root.word_0x20_32 = static_cast<uint16_t>(mount.yaw);
      root.word_0x22_34 = static_cast<uint16_t>(mount.pitch);
      root.word_0x82_130 = 156;
      [[fallthrough]];
    case kEmergePhase:
      if (LowerCount(root) <= 0) {
        phase = kUncurlPhase;
        SetCount(root, 0);
      }
      break;
    case kUncurlPhase:
      if (CountOf(root) <= 8) {
        Thing* link = LinkOf(root, CountOf(root));
        Show(link);
        root.word_0x96_150 = link != nullptr ? link->word_0x34_52 : 0;
        SetCount(root, CountOf(root) + 1);
      } else {
        root.str_0x5E_94.word_0x62_98 = 0;
        phase = kRestPhase;
        root.dword_0x8 = StepCreatureRandom(root) % kRegrownLeast + kRegrownLeast;
      }
      break;
    case kWithdrawPhase:
      phase = kWithdrawnPhase;
      root.byte_0x43_67 = 10;
      SetCount(root, 10);
      [[fallthrough]];
    case kWithdrawnPhase:
      if (LowerCount(root) == 0) {
        phase = kHidePhase;
      }
      break;
    case kHidePhase:
      phase = kGonePhase;
      Hide(&root);
      for (int k = 0; k < kLinks; ++k) {
        Hide(LinkOf(root, k));
      }
      break;
    default:
      break;
  }
  return shot;
}

// `roll` is the last roll of a swaying root in this turn's pass over the arms.
void RunArm(Thing& head, Thing& root, uint32_t& roll) {
  ++root.byte_0x3E_62;
  uint8_t& phase = root.byte_0x46_70;
  if (phase <= kLastArmedPhase) {
    root.byte_0x43_67 = static_cast<uint8_t>(StepCreatureRandom(root) % 20);
    PlaceAtAnchor(head, root, kAnchorReach);
    TakeHit(head, root);
  }
  if (phase == kSwayPhase) {
    roll = StepCreatureRandom(root) & 7;
    const bool struck = root.word_0x26_38 != 0;
    if (roll < 4 && struck) {
      root.word_0x36_54 = std::min<uint16_t>(root.word_0x36_54 + kSwayPerHit, kMostSway);
      root.word_0x96_150 = root.word_0x26_38;
      root.word_0x26_38 = 0;
      phase = kReachPhase;
    } else if (roll < 4 && !struck && head.word_0x96_150 != 0 && (root.byte_0x3E_62 & 7) == 0) {
      root.word_0x96_150 = head.word_0x96_150;
      phase = kReachPhase;
    }
  }
  const uint16_t shot = RunPhase(head, root, roll);
  if (phase <= kLastArmedPhase) {
    MoveReach(root);
    Extend(head, root);
    LayLinks(head, root);
    if (shot != 0) {
      Fire(root, ThingAtIndex(root.word_0x96_150), shot == kFireShot);
      CreatureSound(head, kArmSound);
    }
    Offset(head, root);
  } else if (phase == kShotOffPhase || phase == kCollapsePhase) {
    LayLinks(head, root);
  } else if (phase == kEmergePhase || phase == kUncurlPhase) {
    PlaceAtAnchor(head, root, kAnchorReach);
    Extend(head, root);
    LayLinks(head, root);
    // mend: the last arm's root took the place of thing 0 (the map's corner) for the turn it
    // finished growing back, its last link having no link after it.
    const Thing& end = ThingAtIndex(root.word_0x96_150);
    if (!IsNone(end)) {
      MoveThingTo(&root, end.array_0x4C_76);
    }
    Offset(head, root);
  }
}

}  // namespace

void Kind27Body(Thing& head) {
  uint32_t roll = kNoArmRoll;
  ForEachInChain(head, [&](Thing& member) {
    if (member.byte_0x45_69 == kRootState) {
      RunArm(head, member, roll);
    }
    return false;
  });
}

void Kind27Part9(Thing* head) {
  int32_t life = 1380;
  ForEachInChain(*head, [&](Thing& member) {
    if (member.byte_0x45_69 == kRootState) {
      member.dword_0x4 = member.dword_0x8 = life;
      SetThingAnimation(member, 316);
      member.struct_byte_0xc_12_15 |= kArmDrawHint | kBurrowerDrawHint;
      member.dword_0xA0_160x = ThingTypeRecordAt(44);
      member.word_0x20_32 = StepCreatureRandom(member) & kAngleMask;
      member.word_0x22_34 = StepCreatureRandom(member) & kAngleMask;
      member.word_0x82_130 = kReachStep;
      member.word_0x84_132 = kReachStep;
      member.byte_0x38_56 = 1;
      Extend(*head, member);
    }
    life += 460;
    return false;
  });
}

void Kind27Part10(Thing* head) {
  ForEachInChain(*head, [](Thing& member) {
    if (member.byte_0x45_69 == kLinkState) {
      SetThingAnimation(member, 317);
      member.struct_byte_0xc_12_15 |= kArmDrawHint | kBurrowerDrawHint;
    }
    return false;
  });
}
