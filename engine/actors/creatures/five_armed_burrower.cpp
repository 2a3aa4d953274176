// Creature kind 27, the five-armed burrower: a head that crawls over the ground carrying five
// arms (burrower_arms.cpp). Now and then it sinks into the ground, comes up a way off and
// turns to attack. It cannot be killed while an arm is left: its life stays at 1,000,000 and
// it dies only when hurt with no arm left.
//
// Head members: byte_0x3B_59 the arms alive, dword_0x10_16 the step of the burrowing cycle,
// byte_0x46_70 whether it faces its target in an attack (then it only turns), word_0x96_150
// the target.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/actors/creatures/late_kinds.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/map_planes.h"
#include "engine/world/collisions.h"
#include "engine/world/create_thing.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/world.h"

namespace {

constexpr uint8_t kKind = 27;
// The base is 27 x 8, so the states used here are 216 (burrow), 217 (roam), 218 (attack) and 220
// (die).
constexpr uint8_t kBase = 216;
constexpr uint8_t kBurrowState = kBase + kIdle;
constexpr uint8_t kRoamState = kBase + kRoam;
constexpr uint8_t kAttackState = kBase + kAttack;
constexpr uint8_t kDieState = kBase + kDie;

constexpr int32_t kUnhurtLife = 1000000;
constexpr uint16_t kCrawlLook = 315, kFacingLook = 337;
// The values byte_0x46_70 takes: turned away means it crawls while attacking, facing means it only
// turns.
constexpr uint8_t kTurnedAway = 0, kFacing = 1;
constexpr int kSteepest = 32;
// A blocked head tries detours at 91, 182 and so on up to 1001 to either side.
constexpr int kDetourStep = 91, kDetours = 11;
// A surfacing spot is tried up to 128 times, each 768 further along the heading.
constexpr int kJumpTries = 128;
constexpr int kJumpOnward = 768;
constexpr int16_t kJumpSound = 22;
// A swing of StepCreatureRandom % 455 - 227 runs -227 to +227.
constexpr int kWanderSpread = 455;
constexpr int kArms = 5;

// The steps of the burrowing cycle (dword_0x10_16 before it rises).
constexpr uint32_t kSinkFirst = 3, kSinkDeep = 6, kJump = 9, kRiseDeep = 12, kRiseFirst = 15;
constexpr uint32_t kRisen = 18;

int Ground(const Axis3D& at) { return TerrainHeightAt(at.x, at.y); }

// The height plane is 256 by 256 corners and the coordinates are masked, so lookups wrap at the
// map edges.
int CornerHeight(int x, int y) { return MapHeightPlane[((y & 255) << 8) | (x & 255)]; }

// The slope around the cell of `at`, over the four diagonal neighbours of its corner.
int SlopeAround(const Axis3D& at) {
  const int cx = at.x >> 8, cy = at.y >> 8;
  const int a = CornerHeight(cx - 1, cy - 1), b = CornerHeight(cx + 1, cy - 1);
  const int c = CornerHeight(cx - 1, cy + 1), d = CornerHeight(cx + 1, cy + 1);
  // The slope is the larger of the east-west and north-south differences of corner sums. For
  // example, a = c = 10 and b = d = 20 give |20 - 40| = 20 and |30 - 30| = 0, so 20, below
  // kSteepest.
  return std::max(std::abs((a + c) - (b + d)), std::abs((a + b) - (c + d)));
}

bool MayGo(Thing& head, const Axis3D& at) {
  // Both move tests must return 0 and the slope must stay below 32, for the same spot.
  return TestThingMove(&head, at, kMoveTestTiles) == 0 &&
         TestThingMove(&head, at, kMoveTestPitch) == 0 && SlopeAround(at) < kSteepest;
}

void StartBurrowing(Thing& head) {
  // Resetting the counter makes the next idle turn run step 0 of the cycle.
  head.byte_0x45_69 = kBurrowState;
  head.dword_0x10_16 = 0;
}

// The head and every thing of its arms.
template <typename Visit>
void ForWholeBody(Thing& head, Visit visit) {
  // The head is visited before its chain, and the chain walk stops at thing 0 or its walk limit.
  visit(head);
  ForEachInChain(head, [&](Thing& member) {
    visit(member);
    return false;
  });
}

void SinkBody(Thing& head, uint32_t stage) {
  ForWholeBody(head, [stage](Thing& thing) {
    // Both hint bits are cleared before the stage is set, so stage 0 leaves neither bit set.
    thing.struct_byte_0xc_12_15 =
        (thing.struct_byte_0xc_12_15 & ~(kFadeHintLate | kFadeHintEarly)) | stage;
  });
}

// A pending hit: with no arm left the head dies (true); else it turns on its attacker.
bool TakeHit(Thing& head) {
  // The amount of the hit is never applied: any hit counts the same, and only the arm count
  // decides death.
  ThingInteractionSlots& hit = head.str_0x5E_94;
  if (hit.word_0x62_98 == 0) {
    return false;
  }
  head.word_0x26_38 = hit.word_0x62_98;
  hit.word_0x62_98 = 0;
  if (head.byte_0x3B_59 == 0) {
    head.word_0x24_36 = head.word_0x26_38;
    head.byte_0x45_69 = kDieState;
    return true;
  }
  // With arms left, the head turns on its attacker and its life is restored. It returns false, so
  // the calling state's step still runs to the end this turn.
  head.byte_0x45_69 = kAttackState;
  head.dword_0x8 = kUnhurtLife;
  head.word_0x96_150 = head.word_0x26_38;
  return false;
}

// Up a way off: 2,048-3,840 on in x and y, then on along the heading until the ground takes
// it.
void Jump(Thing& head) {
  const uint16_t s1 = StepCreatureRandom(head);
  const uint16_t s2 = StepCreatureRandom(head);
  Axis3D at = head.array_0x4C_76;
  // (s & 7) + 8 is 8 to 15 cells of 256, so 2048 to 3840 on each axis, wrapping in 16 bits.
  at.x = static_cast<uint16_t>(at.x + ((s1 & 7) + 8) * 256);
  at.y = static_cast<uint16_t>(at.y + ((s2 & 7) + 8) * 256);
  // When all 128 tries fail, the head still moves to the last point tried.
  for (int i = 0; i < kJumpTries; ++i) {
    at.z = static_cast<uint16_t>(Ground(at));
    if (MayGo(head, at)) {
      break;
    }
    AdvanceAlongHeading(at, kJumpOnward, head.word_0x1C_28);
  }
  MoveThingTo(&head, at);
  CreatureSound(head, kJumpSound);
}

void SetAim(Thing& head, uint8_t aim, uint16_t look) {
  head.byte_0x46_70 = aim;
  ChangeLook(head, look);
}

}  // namespace

void Kind27Part8(Thing* thing) {
  Thing& head = *thing;
  head.word_0x84_132 = 64;
  head.word_0x86_134 = 0;
  head.word_0x82_130 = 30;
  head.byte_0x3B_59 = kArms;
  head.word_0x1C_28 = head.word_0x1E_30 = head.word_0x20_32 = head.word_0x22_34 = 0;
  head.dword_0x4 = 36000;
  head.dword_0x8 = kUnhurtLife;
  head.dword_0x90_144 = 20000;
  head.byte_0x38_56 = 1;
  // The cycle counter starts at index mod 100. Kind27Idle acts only on counts 0 to 18, and
  // StartBurrowing resets it to 0.
  head.dword_0x10_16 = static_cast<uint32_t>(ThingIndex(thing) % 100);
  head.dword_0xA0_160x = ThingTypeRecordAt(38);
  // The per-kind counter is post-incremented, so heads made one after another get successive ages
  // and their age-masked checks fall on different turns.
  head.byte_0x3E_62 = D41A0_0.array_0x10[kKind]++;
  head.struct_byte_0xc_12_15 |= kBurrowerDrawHint;
  head.byte_0x41_65 = 3;
  head.byte_0x39_57 = static_cast<uint8_t>(TypeOf(head).thinkInterval + 1);
  SetThingAnimation(head, kCrawlLook);
  ViewAngles& box = head.array_0x52_82;
  // Pitch 1024 is also the box OwnBox returns.
  box.pitch = box.roll = 1024;
  box.fov = 1536;
}

int Kind27Part11(Thing* thing, int move) {
  Thing& head = *thing;
  // A set no-release-flash bit is cleared for this turn and leaves the hidden bit alone; otherwise
  // the hidden bit is cleared.
  if (head.struct_byte_0xc_12_15 & kCreatureNoReleaseFlash) {
    head.struct_byte_0xc_12_15 &= ~kCreatureNoReleaseFlash;
  } else {
    head.struct_byte_0xc_12_15 &= ~kThingHidden;
  }
  // The skip-step bit is used once: it starts a burrowing cycle and reports no movement.
  if (head.struct_byte_0xc_12_15 & kCreatureSkipStep) {
    head.struct_byte_0xc_12_15 &= ~kCreatureSkipStep;
    StartBurrowing(head);
    return 4;
  }
  const int speed = static_cast<int16_t>(head.word_0x82_130);
  Axis3D next = head.array_0x4C_76;
  // With move 0 the tested point stays where the head is, so the head only turns.
  if (move == 1 && speed != 0) {
    AdvanceAlongHeading(next, speed, head.word_0x1C_28);
  }
  next.z = static_cast<uint16_t>(Ground(next));
  int result = 3;
  const Axis3D& at = head.array_0x4C_76;
  // A step within the same 256-unit cell is written directly without the move tests, giving result
  // 1.
  if (move == 1 && (next.x >> 8) == (at.x >> 8) && (next.y >> 8) == (at.y >> 8)) {
    head.struct_byte_0xc_12_15 &= ~kCreatureBlocked;
    head.array_0x4C_76 = next;
    result = 1;
  } else if (MayGo(head, next)) {
    head.struct_byte_0xc_12_15 &= ~kCreatureBlocked;
    if (move == 1) {
      MoveThingTo(&head, next);
    }
    result = 2;
  } else {
    head.struct_byte_0xc_12_15 |= kCreatureBlocked;
    if (head.word_0x1C_28 == head.word_0x20_32) {
      // Headed where it wants and blocked: the first way free to either side becomes the
      // way it wants, for the next turns.
      result = 4;
      // For k = 1 to 11, +91k is tried before -91k. The first free heading becomes the wanted
      // heading, and the loops end there.
      for (int k = 1; k <= kDetours && result == 4; ++k) {
        for (const int side : {1, -1}) {
          const auto heading = static_cast<uint16_t>(head.word_0x1C_28 + side * kDetourStep * k);
          Axis3D aside = head.array_0x4C_76;
          AdvanceAlongHeading(aside, speed, heading);
          aside.z = static_cast<uint16_t>(Ground(aside));
          if (MayGo(head, aside)) {
            head.word_0x20_32 = heading;
            result = 3;
            break;
          }
        }
      }
      if (result == 4) {
        StartBurrowing(head);
      }
    }
  }
  // On results 1 to 3, the heading turns toward the wanted heading by at most the record's turn
  // limit per call.
  if (result != 4) {
    const int16_t turn = AngleStepToward(static_cast<int16_t>(head.word_0x1C_28),
                                         static_cast<int16_t>(head.word_0x20_32),
                                         static_cast<int16_t>(TypeOf(head).turnLimit));
    head.word_0x1C_28 = static_cast<uint16_t>((head.word_0x1C_28 + turn) & kAngleMask);
  }
  // The height always snaps to the ground afterwards, whichever branch ran.
  head.array_0x4C_76.z = static_cast<uint16_t>(Ground(head.array_0x4C_76));
  return result;
}

void Kind27Idle(Thing* thing) {
  Thing& head = *thing;
  // The counter is read and then incremented, so each idle turn acts on one step. Past 18, only
  // the height and body update run.
  switch (head.dword_0x10_16++) {
    case 0:
      ChangeLook(head, kFacingLook);
      // Step 0 restores the life and drops any target.
      head.dword_0x8 = kUnhurtLife;
      head.word_0x96_150 = 0;
      break;
    case kSinkFirst:
    case kRiseFirst:
      SinkBody(head, kFadeHintEarly);
      break;
    case kSinkDeep:
    case kRiseDeep:
      SinkBody(head, kFadeHintLate);
      break;
    case kJump:
      Jump(head);
      break;
    // At 18 the head has risen: it attacks facing, with no target, and both hint bits are cleared.
    case kRisen:
      head.byte_0x45_69 = kAttackState;
      SetAim(head, kFacing, kFacingLook);
      head.word_0x96_150 = 0;
      SinkBody(head, 0);
      break;
    default:
      break;
  }
  head.array_0x4C_76.z = static_cast<uint16_t>(Ground(head.array_0x4C_76));
  Kind27Body(head);
}

void Kind27Roam(Thing* thing) {
  Thing& head = *thing;
  if (TakeHit(head)) {
    return;
  }
  const int result = Kind27Part11(thing, 1);
  if (result == 4) {
    StartBurrowing(head);
  } else if (result != 3 && (head.byte_0x3E_62 & 63) == 0) {
    const int swing = StepCreatureRandom(head) % kWanderSpread - kWanderSpread / 2;
    head.word_0x20_32 = static_cast<uint16_t>(head.word_0x20_32 + swing);
  }
  Kind27Body(head);
}

void Kind27Attack(Thing* thing) {
  Thing& head = *thing;
  if (TakeHit(head)) {
    return;
  }
  const uint8_t age = head.byte_0x3E_62;
  // Facing its target, the head passes move 0 and only turns.
  const int result = Kind27Part11(thing, head.byte_0x46_70 == kTurnedAway ? 1 : 0);
  if (result == 4) {
    head.byte_0x45_69 = kBurrowState;
  }
  Thing* target = LivingTarget(head);
  bool lost = target == nullptr;
  // Every fourth age turn, while crawling and not on a detour, the wanted heading is aimed at the
  // target.
  if (!lost && (age & 3) == 0 && result != 3 && head.byte_0x46_70 == kTurnedAway) {
    head.word_0x20_32 = DirectionTo(head, *target);
  }
  // Every 32nd age turn, a target outside the half view cone makes it crawl turned away, and one
  // inside makes it face and stop. The range is then checked by 3D distance.
  if (!lost && (age & 31) == 0) {
    if (AngleDifference(DirectionTo(head, *target), head.word_0x1C_28) >
        TypeOf(head).halfViewCone) {
      SetAim(head, kTurnedAway, kCrawlLook);
    } else {
      SetAim(head, kFacing, kFacingLook);
    }
    lost = Distance3D(head.array_0x4C_76, target->array_0x4C_76) >=
           static_cast<uint32_t>(TypeOf(head).range);
  }
  if (lost) {
    head.byte_0x45_69 = kRoamState;
    SetAim(head, kTurnedAway, kCrawlLook);
    head.word_0x96_150 = 0;
  }
  Kind27Body(head);
}

void Kind27FollowState_20A890(Thing* thing) {
  // This kind does not follow a leader: a follow state becomes roaming and runs the roam step at
  // once.
  thing->byte_0x45_69 = kRoamState;
  Kind27Roam(thing);
}

void Kind27DieState_20A8B0(Thing* thing) {
  // Life -1 before the shared die step; that step puts the head and its chain into state 221 and
  // may credit the killer.
  thing->dword_0x8 = -1;
  CreatureDie(thing, kBase);
}

void Kind27ReleaseState_20A8D0(Thing* thing) {
  Thing& head = *thing;
  head.dword_0x8 = -1;
  // Mana is split into up to 16 orbs. The head's 20,000 gives 20, cut to 16 orbs of 1250.
  CreatureReleaseMana(thing, true);
  if (!(head.struct_byte_0xc_12_15 & kCreatureNoReleaseFlash)) {
    Axis3D at = head.array_0x4C_76;
    if (Thing* flash = CreateFromCreationRow(10, 1, at)) {
      flash->word_0x1A_26 = head.word_0x1A_26;
    }
  }
  // The remove flag goes on the head and every arm part together.
  ForWholeBody(head, [](Thing& part) { part.struct_byte_0xc_12_15 |= kThingDead; });
}

void Kind27OrderState_20A930(Thing* thing) {
  Thing& head = *thing;
  CreatureRunOrder(thing, kBase);
  const int order = static_cast<int8_t>(head.byte_0x49_73);
  // Orders 2 and 6 to 9 take the facing look; the others take the crawl look.
  const bool stays = order == 2 || (order >= 6 && order <= 9);
  ChangeLook(head, stays ? kFacingLook : kCrawlLook);
  head.dword_0x8 = kUnhurtLife;
  if (head.byte_0x45_69 == kAttackState) {
    // Entering attack from an order sets the order byte to 10. Each arm member in state 233 with
    // aim 1 moves to aim 2 and takes the head's target.
    head.byte_0x49_73 = 10;
    ForEachInChain(head, [&](Thing& member) {
      if (member.byte_0x45_69 == 233 && member.byte_0x46_70 == 1) {
        member.byte_0x46_70 = 2;
        member.word_0x96_150 = head.word_0x96_150;
      }
      return false;
    });
  } else if (head.byte_0x45_69 == kBurrowState) {
    head.byte_0x49_73 = 15;
  }
  Kind27Body(head);
}
