// Mana balls roll, bounce, merge, change hands and fade; guarded balls shoot at whoever
// claims them; beams claim, banners hand over, magnets pull and the fountain spills balls.
#include "engine/world/mana_balls.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/data/level_loader.h"
#include "engine/shell/data/spell_table.h"
#include "engine/world/collisions.h"
#include "engine/world/create_thing.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/terrain_effects.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_motion.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/world.h"

namespace {

// kept: 9192 and 18384, not powers of two.
constexpr int32_t kLookThresholds[] = {256, 512, 1024, 2048, 4096, 9192, 18384};
// Base animation for a ball with no owner of type 3 or with colour slot -1; colour bases start at
// 105 and take 8 animations per colour (105 + 8 * colour), and the ManaLookStep result (0 to 7) is
// added to pick one of them.
constexpr uint16_t kUnownedLook = 52;
constexpr uint16_t kFirstColourLook = 105;
constexpr int16_t kClaimSound = 4;
constexpr int16_t kBoltSound = 9;
constexpr int16_t kSplashSound = 27;
// RollMove clamps each of the x and y velocities to -64..64 before moving; fountain balls start
// faster than this and are cut down on their first roll.
constexpr int kVelocityLimit = 64;
// Each rolling or flying move subtracts 16 from the vertical speed, but it stays at or above
// kLowestVz.
constexpr int kGravity = 16;
constexpr int kLowestVz = -128;
// Distance FindWayOut probes along each heading; RollMove also stores it in word_0x82_130 when it
// starts a search. kWayOutSpread is the angle step, multiplied by the try number.
constexpr int kWayOutStep = 256;
constexpr int kWayOutSpread = 170;
// A carried ball drops its carrier beyond 1024. It descends only when more than 512 above the
// carrier. It closes 16 per turn and snaps onto the carrier once nearer than 16.
constexpr int kCarryReach = 1024;
constexpr int kCarryBand = 512;
constexpr int kCarryStep = 16;
// Cap on the push speed a magnet gives, which is otherwise the ball's distance to the magnet.
constexpr int32_t kMagnetSpeedLimit = 42;
constexpr int kFountainBalls = 3;
constexpr int32_t kFountainLife = 140;
constexpr uint8_t kGuardedExperience = 22;

bool IsCave() { return CaveLevel != 0; }
int16_t Signed(uint16_t value) { return static_cast<int16_t>(value); }
// Reads the box value that UpdateManaBallLook writes into every entry of array_0x52_82.
int HalfZ(const Thing* thing) { return Signed(thing->array_0x52_82.fov); }

// Whether the ball fits under the cave ceiling at (x, y).
bool HasRoom(const Thing* ball, uint16_t x, uint16_t y) {
  // Needs ceiling >= ground + rest height + box; e.g. ground 100, rest 20, box 13 needs a limit of
  // at least 133.
  return LimitHeightAt(x, y) >= TerrainHeightAt(x, y) + RestHeightOf(*ball) + HalfZ(ball);
}

void SplashAt(Axis3D at) {
  // Sound is requested only when the creation row yields a thing.
  if (Thing* splash = CreateFromCreationRow(10, 5, at)) {
    RequestThingSound(ThingIndex(splash), -1, kSplashSound);
  }
}

void AwardExperience(uint16_t wizard, uint8_t kind, int amount) {
  ActorServices.spellAwardExperience(wizard, kind, amount);
}

bool IsManaThing(const Thing* thing) {
  const uint8_t model = thing->subtype_0x40_64;
  return thing->type_0x3F_63 == 10 && (model == 39 || model == 40 || model == 57);
}

void ClearClaim(Thing* thing) {
  // Zeroing both strength and claimant makes each claim count for one turn only.
  thing->str_0x5E_94.dword_0x64_100 = 0;
  thing->str_0x5E_94.word_0x68_104 = 0;
}

int32_t PushSpeed(const Thing* thing) {
  const ThingInteractionSlots& slots = thing->str_0x5E_94;
  // The speed is split over two 16-bit slots, low word first; the magnet writes a high word of 0,
  // so its pushes stay under 65536.
  return static_cast<int32_t>(slots.word_0x76_118 | uint32_t{slots.word_0x78_120} << 16);
}

// --- The ball's own steps ---

// A pending claim by another than the owner; true when the owner changed.
bool TakeClaim(Thing* ball) {
  // The slots are read and cleared before any check, so a rejected claim is not retried next turn.
  const uint16_t claimant = ball->str_0x5E_94.word_0x68_104;
  const uint32_t strength = ball->str_0x5E_94.dword_0x64_100;
  ClearClaim(ball);
  // mend: a claimant past the table (a damaged save) became the owner of the ball.
  if (claimant == 0 || FollowedThing(claimant) == nullptr ||
      claimant == ball->playerEntityIndex_0x94_148) {
    return false;
  }
  // A zero-strength claim cannot take a ball that an earlier nonzero-strength claim locked.
  if (strength == 0 && (ball->struct_byte_0xc_12_15 & kManaClaimLocked)) {
    return false;
  }
  ball->playerEntityIndex_0x94_148 = claimant;
  RequestThingSound(claimant, -1, kClaimSound);
  // A new owner ends any carry; a nonzero strength then locks the ball against later zero-strength
  // claims.
  ball->struct_byte_0xc_12_15 &= ~kManaCarried;
  if (strength != 0) {
    ball->struct_byte_0xc_12_15 |= kManaClaimLocked;
  }
  return true;
}

// A pending push heads the ball for its pusher at the push speed; true when pushed.
bool TakePush(Thing* ball) {
  const uint16_t pusher = ball->str_0x5E_94.word_0x7A_122;
  if (pusher == 0) {
    return false;
  }
  const Thing& by = ThingAtIndex(pusher);
  // The ball is headed toward the pusher, so a push pulls it in. Only x and y velocity are set;
  // the vertical speed is kept.
  ball->word_0x1C_28 = HeadingTo(ball->array_0x4C_76, by.array_0x4C_76);
  const int32_t speed = PushSpeed(ball);
  const Axis3D velocity = StepAlong({0, 0, 0}, ball->word_0x1C_28, speed);
  ball->axis_0x9A_154x.x = velocity.x;
  ball->axis_0x9A_154x.y = velocity.y;
  // Clearing the pusher lets a magnet push this ball again on a later turn, since magnets skip
  // balls with a pusher set.
  ball->str_0x5E_94.word_0x7A_122 = 0;
  return true;
}

// The first of six headings fanning out from the side of the ball whose point 256 away has
// room; false when none has.
bool FindWayOut(Thing* ball, Axis3D& to) {
  // Odd tries turn one way and even tries the other, widening each time: offsets 512+170, 512-340,
  // 512+510 and so on from the current heading.
  for (int m = 1; m <= 6; ++m) {
    const int side = (m & 1) ? 1 : -1;
    const uint16_t angle =
        static_cast<uint16_t>(ball->word_0x1C_28 + 512 + side * kWayOutSpread * m);
    const Axis3D point = StepAlong(ball->array_0x4C_76, angle, kWayOutStep);
    if (HasRoom(ball, point.x, point.y)) {
      // Both heading words take the found angle, so the ball keeps rolling that way.
      ball->word_0x1C_28 = angle;
      ball->word_0x20_32 = angle;
      to.x = point.x;
      to.y = point.y;
      return true;
    }
  }
  return false;
}

void SlipSouthEast(Thing* ball, Axis3D& to) {
  to.x = static_cast<uint16_t>(ball->array_0x4C_76.x + 64);
  to.y = static_cast<uint16_t>(ball->array_0x4C_76.y + 64);
  // The velocity is set as well as the target, so later moves continue the same way.
  ball->axis_0x9A_154x.x = 64;
  ball->axis_0x9A_154x.y = 64;
}

enum class BoxedIn { SearchWayOut, SlipOnly };

// One rolling move (clamp, fall, cave room, ground and ceiling, move); true when the ball
// ends on the ground.
bool RollMove(Thing* ball, bool pushed, BoxedIn boxedIn) {
  Axis3D& v = ball->axis_0x9A_154x;
  v.x = static_cast<uint16_t>(std::clamp<int>(Signed(v.x), -kVelocityLimit, kVelocityLimit));
  v.y = static_cast<uint16_t>(std::clamp<int>(Signed(v.y), -kVelocityLimit, kVelocityLimit));
  const Axis3D& at = ball->array_0x4C_76;
  const int vz = Signed(ball->word_0x2C_44);
  // The target uses the vertical speed from before this turn's gravity.
  Axis3D to{static_cast<uint16_t>(at.x + Signed(v.x)), static_cast<uint16_t>(at.y + Signed(v.y)),
            static_cast<uint16_t>(at.z + vz)};
  // e.g. vz 40 becomes 24; vz -120 becomes -128, not -136.
  ball->word_0x2C_44 = static_cast<uint16_t>(std::max(vz - kGravity, kLowestVz));
  // With no room under the cave ceiling, a pushed ball stays in place. A guarded ball (SlipOnly)
  // slips by +64. Others search six headings and slip only if all fail. Each case then drops at
  // the lowest speed.
  if (IsCave() && !HasRoom(ball, to.x, to.y)) {
    if (pushed) {
      to.x = at.x;
      to.y = at.y;
    } else if (boxedIn == BoxedIn::SlipOnly) {
      SlipSouthEast(ball, to);
    } else {
      ball->word_0x82_130 = kWayOutStep;
      if (!FindWayOut(ball, to)) {
        SlipSouthEast(ball, to);
      }
    }
    ball->word_0x2C_44 = static_cast<uint16_t>(kLowestVz);
  }
  const int ground = TerrainHeightAt(to.x, to.y);
  if (Signed(to.z) < ground) {
    // Bounce is a quarter of the downward speed, truncated; e.g. vz -100 gives 25 and is kept, vz
    // -60 gives 15 and is zeroed, so small bounces stop dead.
    int16_t bounce = static_cast<int16_t>(-(Signed(ball->word_0x2C_44) / 4));
    to.z = static_cast<uint16_t>(ground);
    if (bounce < 17) {
      bounce = 0;
    }
    ball->word_0x2C_44 = static_cast<uint16_t>(bounce);
  }
  if (IsCave()) {
    // The top is the ceiling less the box; a ball clamped there gets a downward vertical speed.
    const int top = LimitHeightAt(to.x, to.y) - HalfZ(ball);
    if (Signed(to.z) > top) {
      to.z = static_cast<uint16_t>(top);
      ball->word_0x2C_44 = static_cast<uint16_t>(-std::abs(Signed(ball->word_0x2C_44)));
    }
  }
  MoveThingTo(ball, to);
  // True only when the ball sits exactly on the ground, which lets callers merge and roll down
  // slopes.
  return Signed(to.z) == ground;
}

// Carried by a creature or player thing: it follows the carrier and climbs to its height.
void FollowCarrier(Thing* ball) {
  const Thing* carrier = FollowedThing(ball->word_0x96_150);
  int climb = 0;
  // A type 3, subtype 3 carrier lifts the ball 32 per turn. A type 5, subtype 23 carrier lifts it
  // by the carrier's own vertical speed. Any other or missing carrier ends the carry.
  if (carrier != nullptr && carrier->type_0x3F_63 == 3 && carrier->subtype_0x40_64 == 3) {
    climb = 32;
  } else if (carrier != nullptr && carrier->type_0x3F_63 == 5 && carrier->subtype_0x40_64 == 23) {
    climb = Signed(carrier->word_0x2C_44);
  } else {
    ball->struct_byte_0xc_12_15 &= ~kManaCarried;
    return;
  }
  // The vertical speed is reset to 128 on each carried turn.
  ball->word_0x2C_44 = 128;
  const Axis3D& at = ball->array_0x4C_76;
  const Axis3D& c = carrier->array_0x4C_76;
  ball->word_0x1C_28 = HeadingTo(at, c);
  const uint32_t d = EffectDistance(c.x - at.x, c.y - at.y);
  if (d > kCarryReach) {
    ball->struct_byte_0xc_12_15 &= ~kManaCarried;
    return;
  }
  Axis3D to = at;
  // Near the carrier the ball snaps to its x and y and climbs while below it. It descends only
  // when more than 512 above. Farther away it steps 16 toward the carrier.
  if (d < kCarryStep) {
    to.x = c.x;
    to.y = c.y;
    if (Signed(to.z) < Signed(c.z)) {
      to.z = static_cast<uint16_t>(to.z + climb);
    } else if (Signed(to.z) > Signed(c.z) + kCarryBand) {
      to.z = static_cast<uint16_t>(to.z - climb);
    }
  } else {
    to = StepAlong(at, ball->word_0x1C_28, kCarryStep);
  }
  // The carried ball is never placed below the terrain.
  to.z = static_cast<uint16_t>(std::max<int>(Signed(to.z), TerrainHeightAt(to.x, to.y)));
  MoveThingTo(ball, to);
}

void Fade(Thing* ball) {
  // The life counter counts down one per call; hints are set at 12 and 6 left (6 replaces the
  // early hint with the late one), and the ball is marked dead at 0.
  ball->dword_0x8 = WrappingAdd(ball->dword_0x8, -1);
  switch (ball->dword_0x8) {
    case 0:
      MarkThingDead(ball);
      break;
    case 6:
      ball->struct_byte_0xc_12_15 |= kFadeHintLate;
      ball->struct_byte_0xc_12_15 &= ~kFadeHintEarly;
      break;
    case 12:
      ball->struct_byte_0xc_12_15 |= kFadeHintEarly;
      break;
    default:
      break;
  }
}

// --- The guarded ball ---

// Aims a missile made at the ball at the claimant: both headings and pitches, then lifts it
// to the ball's box centre and gives it the ball's damage.
void AimAtClaimant(Thing* missile, const Thing* ball, Thing* target) {
  missile->word_0x96_150 = static_cast<uint16_t>(ThingIndex(target));
  AimAt(missile, target);
  // The missile is raised by the ball's box value.
  missile->array_0x4C_76.z = static_cast<uint16_t>(missile->array_0x4C_76.z + HalfZ(ball));
  missile->word_0x2A_42 = ball->word_0x2A_42;
}

void FireBoltAtClaimant(Thing* ball, Thing* claimant) {
  Axis3D at = ball->array_0x4C_76;
  Thing* bolt = CreateFromCreationRow(9, 0, at);
  if (bolt == nullptr) {
    return;
  }
  AimAtClaimant(bolt, ball, claimant);
  RequestThingSound(ThingIndex(bolt), -1, kBoltSound);
  // The splash is made only when the bolt starts on a water cell.
  if (OnWaterCell(bolt->array_0x4C_76)) {
    SplashAt(bolt->array_0x4C_76);
  }
}

void FireHomingBoltAtClaimant(Thing* ball, Thing* claimant) {
  Axis3D at = ball->array_0x4C_76;
  Thing* bolt = CreateFromCreationRow(9, 9, at);
  if (bolt == nullptr) {
    return;
  }
  bolt->byte_0x43_67 = 10;
  bolt->byte_0x44_68 = 23;
  bolt->word_0x1A_26 = ball->word_0x1A_26;
  // The kind record the creation gave stays: no record is named for the homing bolt.
  bolt->byte_0x41_65 = claimant->type_0x3F_63;
  bolt->byte_0x42_66 = claimant->subtype_0x40_64;
  AimAtClaimant(bolt, ball, claimant);
}

// The guard's answer to a claim, which may take several turns; true when the ball blows up.
bool GuardedManaBallRespond(Thing* ball, Thing* claimant) {
  const uint16_t loyal = ball->word_0x28_40;
  // A claim by the ball's loyalty (word_0x28_40) is dropped unanswered. In the other branches the
  // claim stays set, so UpdateGuardedManaBall calls this again each turn until the ball blows up.
  if (ball->str_0x5E_94.word_0x68_104 == loyal) {
    ClearClaim(ball);
    return false;
  }
  // dword_0x10_16 counts response turns for levels 1 to 3.
  const int32_t before = static_cast<int32_t>(ball->dword_0x10_16);
  switch (ball->byte_0x46_70) {
    // Level 0 fires one bolt and blows up at once; the loyal wizard gains experience whenever the
    // ball blows up.
    case 0:
      FireBoltAtClaimant(ball, claimant);
      AwardExperience(loyal, kGuardedExperience, 1);
      return true;
    case 1:
      ball->dword_0x10_16 = static_cast<uint32_t>(WrappingAdd(before, 1));
      // Level 1 blows up on the ninth response turn (counter 8). Before that it fires when the
      // counter is odd: 1, 3, 5 and 7, four bolts in all.
      if (before >= 8) {
        AwardExperience(loyal, kGuardedExperience, 1);
        return true;
      }
      if ((WrappingAdd(before, -1) & 1) == 0) {
        FireBoltAtClaimant(ball, claimant);
      }
      return false;
    case 2:
    case 3: {
      const int32_t count = WrappingAdd(before, 1);
      ball->dword_0x10_16 = static_cast<uint32_t>(count);
      // Levels 2 and 3 fire a homing bolt on the first turn, wait on the second, and blow up on
      // the third.
      if (count == 1) {
        FireHomingBoltAtClaimant(ball, claimant);
        return false;
      }
      if (count > 2) {
        AwardExperience(loyal, kGuardedExperience, 1);
        return true;
      }
      return false;
    }
    // Other levels neither fire nor blow up, and the claim is left pending.
    default:
      return false;
  }
}

// A thrown guarded ball flies its arc; it lands, splashes or bounces off the ceiling.
void FlyArc(Thing* ball) {
  int speed = Signed(ball->word_0x82_130);
  // The flight speed shrinks by 4 toward zero while its size exceeds 4; e.g. 30, 26, ... 6, 2,
  // after which 2 stays until landing sets 0.
  if (std::abs(speed) > 4) {
    speed += speed > 0 ? -4 : 4;
  }
  ball->word_0x82_130 = static_cast<uint16_t>(speed);
  const Axis3D& at = ball->array_0x4C_76;
  // Unlike the roll, the flight steps along both heading and pitch (word_0x1E_30).
  Axis3D to = StepAlong(at, ball->word_0x1C_28, ball->word_0x1E_30, speed);
  const int vz = std::max(Signed(ball->word_0x2C_44) - kGravity, kLowestVz);
  ball->word_0x2C_44 = static_cast<uint16_t>(vz);
  to.z = static_cast<uint16_t>(to.z + vz);
  // Blocked by the cave ceiling, the ball stays put, ends its flight and drops at the lowest
  // speed.
  if (IsCave() && !HasRoom(ball, to.x, to.y)) {
    to = at;
    ball->word_0x82_130 = 0;
    ball->word_0x2C_44 = static_cast<uint16_t>(kLowestVz);
  }
  MoveThingTo(ball, to);
  Axis3D& now = ball->array_0x4C_76;
  const int ground = TerrainHeightAt(now.x, now.y);
  if (Signed(now.z) < ground) {
    now.z = static_cast<uint16_t>(ground);
    // Landing ends the flight. On water the ball stops and splashes; elsewhere it hops up with
    // vertical speed 128.
    ball->word_0x82_130 = 0;
    if (OnWaterCell(now)) {
      ball->word_0x2C_44 = 0;
      SplashAt(now);
    } else {
      ball->word_0x2C_44 = 128;
    }
    return;
  }
  if (IsCave()) {
    const int top = LimitHeightAt(now.x, now.y) - HalfZ(ball);
    if (Signed(now.z) > top) {
      // The new flight speed is -2, -1 or 1 (a 0 becomes 1), so the ball keeps a short flight
      // after touching the ceiling.
      const int bounce = (StepThingSeed(ball) & 3) - 2;
      ball->word_0x82_130 = static_cast<uint16_t>(bounce == 0 ? 1 : bounce);
      ball->word_0x2C_44 = static_cast<uint16_t>(-std::abs(Signed(ball->word_0x2C_44)));
      now.z = static_cast<uint16_t>(top);
    }
  }
}

// Two guarded balls meet: the stronger guard (or, between loyalties, a coin) keeps its
// loyalty, owner, level and damage; the mana adds up.
void MergeGuardedBalls(Thing* ball, Thing* other) {
  const bool weaker = ball->byte_0x46_70 < other->byte_0x46_70;
  // The other ball's guard wins if its level is higher. Between different loyalties, a seed bit
  // can also hand it over. Equal levels with the same loyalty keep this ball's guard.
  if (weaker || (ball->word_0x28_40 != other->word_0x28_40 && (StepThingSeed(ball) & 1))) {
    ball->word_0x28_40 = other->word_0x28_40;
    ball->playerEntityIndex_0x94_148 = other->playerEntityIndex_0x94_148;
    ball->byte_0x46_70 = other->byte_0x46_70;
    ball->word_0x2A_42 = other->word_0x2A_42;
  }
  ball->dword_0x90_144 = static_cast<uint32_t>(WrappingAdd(
      static_cast<int32_t>(ball->dword_0x90_144), static_cast<int32_t>(other->dword_0x90_144)));
  // The other ball is freed here; only this ball's look is refreshed.
  FreeThing(other);
  UpdateManaBallLook(ball);
}

// --- The fountain ---

void SpillFountainBall(Thing* fountain) {
  Axis3D at = fountain->array_0x4C_76;
  Thing* ball = CreateFromCreationRow(10, 39, at);
  if (ball == nullptr) {
    return;
  }
  ball->struct_byte_0xc_12_15 |= kManaFading;
  ball->dword_0x8 = kFountainLife;
  ball->dword_0x4 = kFountainLife;
  // Speed is 64..767 and the vertical speed 128..255. Five seed draws per ball (speed, vertical
  // speed, colour, mana, heading) fix the results, so their order matters.
  ball->word_0x82_130 = static_cast<uint16_t>(std::max(StepThingSeed(fountain) % 768, 64));
  ball->playerEntityIndex_0x94_148 = 0;
  ball->word_0x2C_44 = static_cast<uint16_t>((StepThingSeed(fountain) & 0x7F) + 128);
  const uint16_t a = StepThingSeed(fountain);
  const uint16_t b = StepThingSeed(fountain);
  // Mana is 1..2560; e.g. 2560 passes thresholds 256 to 2048 and gets look step 4.
  ball->dword_0x90_144 = b % 2560 + 1u;
  const int k = ManaLookStep(static_cast<int32_t>(ball->dword_0x90_144));
  // The colour slot a % 9 - 1 ranges -1..7; -1 gives the unowned look.
  SetThingAnimation(*ball, static_cast<uint16_t>(PlayerColourSpriteBase(a % 9 - 1) + k));
  const uint16_t heading = StepThingSeed(fountain) & kAngleMask;
  ball->word_0x1C_28 = heading;
  ball->word_0x20_32 = heading;
  ball->word_0x1E_30 = 0;
  // The full speed becomes velocity here; the first RollMove clamps it to 64 per axis.
  const Axis3D velocity = StepAlong({0, 0, 0}, heading, ball->word_0x82_130);
  ball->axis_0x9A_154x.x = velocity.x;
  ball->axis_0x9A_154x.y = velocity.y;
  // Balls start 96 above the terrain and fall from there.
  ball->array_0x4C_76.z =
      static_cast<uint16_t>(TerrainHeightAt(ball->array_0x4C_76.x, ball->array_0x4C_76.y) + 96);
}

void ClaimBeam(Thing* beam, uint32_t strength) {
  // The counter is bumped before the life check, so it also counts the last turn.
  beam->dword_0x10_16 += 1;
  if (LifeRanOut(beam)) {
    return;
  }
  // The beam's animation frame advances until it reaches byte_0x5D_93, then holds.
  if (beam->byte_0x5C_92 < beam->byte_0x5D_93) {
    ++beam->byte_0x5C_92;
  }
  MarkOverlappingThings(beam, strength);
}

}  // namespace

// Counts the thresholds strictly below the mana, giving 0..7; e.g. 256 gives 0, 257 gives 1,
// anything above 18384 gives 7.
int ManaLookStep(int32_t mana) {
  int step = 0;
  for (const int32_t threshold : kLookThresholds) {
    if (threshold >= mana) {
      return step;
    }
    ++step;
  }
  return step;
}

uint16_t PlayerColourSpriteBase(int slot) {
  // Slot -1 means unowned. Other negative slots, and colours of 8 or more, give base 0. e.g.
  // colour 2 gives 121.
  if (slot == -1) {
    return kUnownedLook;
  }
  if (slot < 0) {
    return 0;
  }
  const int colour = UiServices.playerColourIndex(slot);
  return colour < 8 ? static_cast<uint16_t>(kFirstColourLook + 8 * colour) : 0;
}

void UpdateManaBallLook(Thing* ball) {
  const int k = ManaLookStep(static_cast<int32_t>(ball->dword_0x90_144));
  uint16_t base = kUnownedLook;
  const uint16_t ownerIndex = ball->playerEntityIndex_0x94_148;
  const Thing* owner = FollowedThing(ownerIndex);
  // Only a nonzero, followable owner of type 3 gives a colour; a missing wizard record falls back
  // to slot 0.
  if (ownerIndex != 0 && owner != nullptr && owner->type_0x3F_63 == 3) {
    const WizardRecord* record = owner->dword_0xA4_164x;
    base = PlayerColourSpriteBase(record != nullptr ? record->playerColorIndex_0x38_56 : 0);
  }
  const uint16_t animation = static_cast<uint16_t>(base + k);
  // An unchanged animation returns early, so a running animation is not restarted each turn.
  if (animation == ball->word_0x5A_90) {
    return;
  }
  ball->word_0x5A_90 = animation;
  ball->byte_0x5C_92 = 0;
  ball->byte_0x5D_93 = RenderServices.thingAnimationShape(animation).frames;
  // The box grows with the look step: 13 at step 0, else 14 * (k + 1), e.g. 28 at step 1 and 112
  // at step 7.
  const uint16_t box = k == 0 ? 13 : static_cast<uint16_t>(14 * (k + 1));
  ball->array_0x52_82 = {box, box, box, box};
}

void MergeManaBalls(Thing* ball, Thing* other) {
  // mend: the ball's target filter comes from saves too; a filter of 255 found a wizard or a
  // creature, which the merge freed.
  if (!IsManaThing(other)) {
    return;
  }
  ball->dword_0x90_144 = static_cast<uint32_t>(WrappingAdd(
      static_cast<int32_t>(ball->dword_0x90_144), static_cast<int32_t>(other->dword_0x90_144)));
  const uint16_t mine = ball->playerEntityIndex_0x94_148;
  const uint16_t theirs = other->playerEntityIndex_0x94_148;
  // An ownerless ball takes the other's owner and its claim lock. An owned ball keeps its owner
  // when the other is ownerless.
  if (mine == 0) {
    if (theirs != 0) {
      ball->playerEntityIndex_0x94_148 = theirs;
      if (other->struct_byte_0xc_12_15 & kManaClaimLocked) {
        ball->struct_byte_0xc_12_15 |= kManaClaimLocked;
      }
    }
  } else if (theirs != 0) {
    const Thing& p = ThingAtIndex(mine);
    const Thing& q = ThingAtIndex(theirs);
    // An owner of type 10 gives way only to an owner of another type. Between two non-type-10
    // owners, the other's owner wins when dword_0x8C_140 is not smaller, ties included.
    if (p.type_0x3F_63 == 10) {
      if (q.type_0x3F_63 != 10) {
        ball->playerEntityIndex_0x94_148 = theirs;
      }
    } else if (q.type_0x3F_63 != 10 && mine != theirs && p.dword_0x8C_140 <= q.dword_0x8C_140) {
      ball->playerEntityIndex_0x94_148 = theirs;
    }
  }
  // The other ball is freed at once; callers must not use it afterwards.
  FreeThing(other);
}

void UpdateManaBall(Thing* ball) {
  // A whirlwind-held turn skips everything, including fading, and the flag is consumed so the next
  // turn runs normally.
  if (ball->struct_byte_0xc_12_15 & kHeldByWhirlwind) {
    ball->struct_byte_0xc_12_15 &= ~kHeldByWhirlwind;
    return;
  }
  // The claim is taken before the push, so a claim that changes owner also cancels any carry
  // before movement is chosen.
  const bool ownerChanged = TakeClaim(ball);
  const bool pushed = TakePush(ball);
  const bool fading = (ball->struct_byte_0xc_12_15 & kManaFading) != 0;
  // A carried ball neither rolls, merges nor updates its look, but still fades.
  if (ball->struct_byte_0xc_12_15 & kManaCarried) {
    FollowCarrier(ball);
  } else if (ball->byte_0x39_57 != 0 || pushed) {
    if (RollMove(ball, pushed, BoxedIn::SearchWayOut)) {
      // Fading balls never merge, and their look is refreshed only when the owner changed.
      if (!fading) {
        if (Thing* other = FindOverlap(ball)) {
          MergeManaBalls(ball, other);
        }
      }
      RollDownSlope(ball);
    }
    if (!fading || ownerChanged) {
      UpdateManaBallLook(ball);
    }
  }
  if (fading) {
    Fade(ball);
  }
}

void UpdateGuardedManaBall(Thing* ball) {
  if (ball->struct_byte_0xc_12_15 & kHeldByWhirlwind) {
    ball->struct_byte_0xc_12_15 &= ~kHeldByWhirlwind;
    return;
  }
  // Claims are answered before movement; a response that blows up creates row (10, 0) at the ball
  // and ends the turn.
  const uint16_t claimant = ball->str_0x5E_94.word_0x68_104;
  if (claimant != 0) {
    // mend: a claimant past the table (a damaged save) was shot at in memory past the things.
    Thing* by = FollowedThing(claimant);
    if (by == nullptr) {
      ClearClaim(ball);
    } else if (GuardedManaBallRespond(ball, by)) {
      Axis3D at = ball->array_0x4C_76;
      CreateFromCreationRow(10, 0, at);
      MarkThingDead(ball);
      return;
    }
  }
  const bool pushed = TakePush(ball);
  // A push or a carry cancels any flight, so the ball rolls or follows instead.
  if (pushed) {
    ball->word_0x82_130 = 0;
  }
  const bool carried = (ball->struct_byte_0xc_12_15 & kManaCarried) != 0;
  if (carried) {
    ball->word_0x82_130 = 0;
    FollowCarrier(ball);
  }
  if (ball->word_0x82_130 != 0) {
    FlyArc(ball);
    return;
  }
  // Carried balls, or still balls that are not pushed, skip rolling and the look update.
  if (carried || (ball->byte_0x39_57 == 0 && !pushed)) {
    return;
  }
  if (RollMove(ball, pushed, BoxedIn::SlipOnly)) {
    Thing* other = FindOverlap(ball);
    // Only type 10, model 57 balls merge with a guarded ball.
    if (other != nullptr && other->type_0x3F_63 == 10 && other->subtype_0x40_64 == 57) {
      MergeGuardedBalls(ball, other);
    }
    RollDownSlope(ball);
  }
  UpdateManaBallLook(ball);
}

// The weak beam claims with strength 0, the strong one with 1.
void WeakClaimBeamState_2130E0(Thing* thing) { ClaimBeam(thing, 0); }
void StrongClaimBeamState_213120(Thing* thing) { ClaimBeam(thing, 1); }

void BannerState_217AE0(Thing* banner) {
  Axis3D& at = banner->array_0x4C_76;
  // The banner is kept on the terrain each turn.
  at.z = static_cast<uint16_t>(TerrainHeightAt(at.x, at.y));
  const uint16_t claimant = banner->str_0x5E_94.word_0x68_104;
  if (claimant == 0) {
    return;
  }
  const Thing* by = FollowedThing(claimant);
  // Only a type 3 claimant taking an ownerless banner counts. Each thing from index 1 up whose
  // owner is the banner then passes to the claimant.
  if (by != nullptr && by->type_0x3F_63 == 3 && banner->playerEntityIndex_0x94_148 == 0) {
    const uint16_t self = ThingIndex(banner);
    for (std::size_t i = 1; i < kThingCount; ++i) {
      Thing& thing = ThingAt(static_cast<int>(i));
      if (thing.playerEntityIndex_0x94_148 == self) {
        thing.playerEntityIndex_0x94_148 = claimant;
      }
    }
  }
  // Any claim, taken or not, ends the banner.
  ClearClaim(banner);
  MarkThingDead(banner);
}

void ManaMagnetState_219D80(Thing* magnet) {
  if (LifeRanOut(magnet)) {
    return;
  }
  const Axis3D& at = magnet->array_0x4C_76;
  // The reach is compared with squared distance, so dword_0x10_16 holds a squared radius; e.g.
  // 65536 reaches 256.
  const uint32_t reach = magnet->dword_0x10_16;
  const uint16_t self = ThingIndex(magnet);
  ForEachInList(TurnThingLists[kTurnListMana], [&](Thing* mana) {
    ThingInteractionSlots& slots = mana->str_0x5E_94;
    // A ball with a pending push is skipped, so the first magnet to reach it that turn wins.
    if (slots.word_0x7A_122 != 0) {
      return;
    }
    // 16-bit differences keep nearby positions close across coordinate wraparound.
    const int dx = static_cast<int16_t>(mana->array_0x4C_76.x - at.x);
    const int dy = static_cast<int16_t>(mana->array_0x4C_76.y - at.y);
    const uint32_t square = static_cast<uint32_t>(dx * dx) + static_cast<uint32_t>(dy * dy);
    if (square >= reach) {
      return;
    }
    // Push speed is the distance, capped at 42; e.g. offsets 30 and 40 give 50, cut to 42.
    slots.word_0x76_118 =
        static_cast<uint16_t>(std::min<uint32_t>(IntegerSqrt(square), kMagnetSpeedLimit));
    slots.word_0x78_120 = 0;
    slots.word_0x7A_122 = self;
  });
}

void UpdateManaFountain(Thing* fountain) {
  // Three balls spill on each call.
  for (int i = 0; i < kFountainBalls; ++i) {
    SpillFountainBall(fountain);
  }
  // An odd byte_0x3E_62 gives no experience.
  if (fountain->byte_0x3E_62 & 1) {
    return;
  }
  // The local player's wizard gains, per spell kind, the level 2 single-player threshold divided
  // by 512; e.g. 2048 gives 4.
  const uint16_t wizard = LocalPlayerRecord().playerIndex_0x00a_2BE4_11240;
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    AwardExperience(wizard, static_cast<uint8_t>(kind),
                    SpellLevel(kind, 2).singlePlayerThreshold / 512);
  }
}
