// The skiff's flight: the human wizard's full flight with its wall slides, cave side steps
// and latch, and the computer wizards' simpler step toward a wanted heading.
#include <algorithm>
#include <cstdlib>

#include "engine/actors/actors.h"
#include "engine/actors/players/players.h"
#include "engine/actors/spells/spells.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/world/collisions.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_types.h"
#include "engine/world/world.h"

namespace {

// Set in struct_byte_0xc_12_15 to skip a flight step. FlyingRecord clears it as it skips, so only
// one turn is lost.
constexpr uint32_t kSkipFlightStep = 0x800;  // flag byte 1, bit 3
// The CellTileMoveMask value of a tile the skiff may not enter; WallSlide tries to slide along it.
constexpr uint32_t kWallTileMask = 0x100;
constexpr uint8_t kCaveWallBit = 0x08;
// The skiff is kept 384 below the cave ceiling. Side steps begin earlier, within 576, so it turns
// aside before it must stop.
constexpr int kCeilingMargin = 384;
constexpr int kCeilingProbeMargin = 576;
constexpr int kHeldSinkStep = 51;
constexpr int kSpeedStep = 16;
constexpr int kFullStick = 4;
constexpr int kPushLimit = 128;
constexpr int kPushDecay = 4;
constexpr int kLatchTurnStep = 130;
constexpr int kSettlePush = 128;
constexpr int kProximityQuiet = 1536;
constexpr uint32_t kProximityReset = 2048;
constexpr int kShieldSpell = 3;
constexpr int kRenewSpell = 4;
constexpr int kLatchSpell = 14;
constexpr int kLastSpellLevel = 2;

bool CaveMap() { return D41A0_0.str_2FECE.MapType == 2; }

// Map cell index from the high bytes, with y as row and x as column: x 0x1234 and y 0x5678 give
// cell 0x5612.
int Cell(const Axis3D& at) { return (at.y & 0xFF00) | (at.x >> 8); }
bool WallTile(const Axis3D& at) {
  return CellTileMoveMask(MapTilePlane[Cell(at)]) == kWallTileMask;
}
bool CaveWall(const Axis3D& at) { return (MapTerrainPlane[Cell(at)] & kCaveWallBit) != 0; }
int Ground(const Axis3D& at) { return TerrainHeightAt(at.x, at.y); }
int Ceiling(const Axis3D& at) { return LimitHeightAt(at.x, at.y); }

// (d x table entry) >> 16 with the 32-bit product wrapping as the 1995 code's did.
int32_t Scaled(int32_t d, int32_t entry) {
  // Multiplies in unsigned 32 bits, then shifts the signed result: d 100 and entry 32768 give
  // 3276800 >> 16 = 50.
  return static_cast<int32_t>(static_cast<uint32_t>(d) * static_cast<uint32_t>(entry)) >> 16;
}
int32_t Sine(int angle) { return SineTable[angle & kAngleMask]; }
// Cosine reads the sine table a quarter turn (512) ahead, so the table must hold kAngleMask + 513
// entries.
int32_t Cosine(int angle) { return SineTable[(angle & kAngleMask) + 512]; }

}  // namespace

// x grows with the sine and y falls with the cosine, so heading 0 moves toward lower y. Both
// coordinates wrap in 16 bits.
void Advance(Axis3D& at, int32_t distance, int heading) {
  at.x = static_cast<uint16_t>(at.x + Scaled(distance, Sine(heading)));
  at.y = static_cast<uint16_t>(at.y - Scaled(distance, Cosine(heading)));
}

// A level climb leaves z and the distance alone. Otherwise z falls by the sine part, and the
// cosine part is the distance left for the horizontal move.
int32_t Climb(Axis3D& at, int32_t distance, int climb) {
  if ((climb & kAngleMask) == 0) {
    return distance;
  }
  at.z = static_cast<uint16_t>(at.z - Scaled(distance, Sine(climb)));
  return Scaled(distance, Cosine(climb));
}

namespace {

// The shorter angular distance 0..1024 between two angles.
int AngularDistance(int a, int b) {
  // The masked difference is folded onto the shorter way: a 10 and b 2040 give (−2030) & mask =
  // 18.
  const int d = (a - b) & kAngleMask;
  return d > 1024 ? kAngleTurn - d : d;
}

int16_t StepToward(int16_t current, int16_t wanted) {
  // Moves the speed 16 per call toward the wanted value; it stays put only when the two are equal.
  if (current < wanted) {
    return static_cast<int16_t>(current + kSpeedStep);
  }
  if (current > wanted) {
    return static_cast<int16_t>(current - kSpeedStep);
  }
  return current;
}

int16_t ScaledBySlowdown(const WizardRecord& record, int16_t value) {
  // A slowdown level scales the value by (4 − level)/4, so level 1 turns 100 into 75. Only when
  // there is no slowdown does a nonzero mobilize counter stop the move outright.
  if (record.moveSpeed_0x14C_332 != 0) {
    return static_cast<int16_t>((kFullStick - record.moveSpeed_0x14C_332) * value / kFullStick);
  }
  return record.mobilizeCounter_0x14E_334 == 0 ? value : 0;
}

uint32_t SumOfSquares(int dx, int dy, int dz = 0) {
  // Each square is formed in int and added unsigned, and the sum wraps in 32 bits.
  return static_cast<uint32_t>(dx * dx) + static_cast<uint32_t>(dy * dy) +
         static_cast<uint32_t>(dz * dz);
}

int16_t Delta(uint16_t to, uint16_t from) { return static_cast<int16_t>(to - from); }

bool SoundOn() { return FrontEndData.digitalSound != 0 && FrontEndData.soundOn != 0; }
int16_t LocalPlayer() { return static_cast<int16_t>(D41A0_0.LevelIndex_0xc); }

// Commits SpawnPosition without any terrain test.
void Relink(Thing* thing) { MoveThingTo(thing, SpawnPosition); }

void SteeringInput(WizardRecord& record) {
  const int slowdown = record.moveSpeed_0x14C_332;
  const int16_t roll = static_cast<int16_t>(record.rollDelta_0x4_4);
  const int16_t pitch = static_cast<int16_t>(record.pitchDelta_0x6_6);
  // Steering takes the same slowdown scaling as motion. Roll and pitch accumulate and wrap in 16
  // bits.
  const int rollStep = slowdown != 0 ? (kFullStick - slowdown) * roll / kFullStick : roll;
  const int pitchStep = slowdown != 0 ? (kFullStick - slowdown) * pitch / kFullStick : pitch;
  record.roll_0x155_341 = static_cast<uint16_t>(record.roll_0x155_341 + rollStep);
  record.pitch_0x157_343 = static_cast<uint16_t>(record.pitch_0x157_343 + pitchStep);
}

// 0 at the height band's top, up to 256 above it and down to -256 below.
int HeightFactor(const Thing& wizard, const ThingTypeRecord& kind) {
  const int top = kind.topHeight;
  if (top == 0) {
    return 0;  // mend: a record with a top height of 0 divided by zero.
  }
  const Axis3D& at = wizard.array_0x4C_76;
  // Example with top 200 and ground 1000: z 1210 gives 10 × 1024 / 200 = 51, and z 1250 gives 256,
  // so the clamp is reached a quarter of top away from the band's top.
  const int p = (at.z - top - Ground(at)) * 1024 / top;
  return std::clamp(p, -256, 256);
}

void SetClimbAngle(Thing& wizard, WizardRecord& record, int p) {
  // Also stores the pitch as the wizard's climb angle word_0x1E_30, which the latch pull uses.
  wizard.word_0x1E_30 = record.pitch_0x157_343 & kAngleMask;
  const int s = wizard.word_0x1E_30 > 1024 ? wizard.word_0x1E_30 - kAngleTurn : wizard.word_0x1E_30;
  const int16_t v = static_cast<int16_t>(wizard.word_0x82_130);
  // When speed and pitch agree in sign, the pitch is the climb. When they oppose, the climb
  // follows the height factor: s −100 with p 256 gives 100. If either is 0, the previous climb is
  // kept.
  if ((v > 0 && s > 0) || (v < 0 && s < 0)) {
    record.pitch_0x24_36 = record.pitch_0x157_343;
  } else if (v != 0 && s != 0) {
    record.pitch_0x24_36 = static_cast<uint16_t>(-(s * p) / 256);
  }
  record.pitch_0x24_36 &= kAngleMask;
}

void OwnMotion(Thing& wizard, WizardRecord& record) {
  const int16_t forward = ScaledBySlowdown(record, static_cast<int16_t>(wizard.word_0x82_130));
  // Forward motion climbs, while the strafe moves at a right angle (512) to the heading and stays
  // level.
  if (forward != 0) {
    Advance(SpawnPosition, Climb(SpawnPosition, forward, record.pitch_0x24_36),
            wizard.word_0x1C_28);
  }
  const int16_t sideways =
      ScaledBySlowdown(record, static_cast<int16_t>(record.strafeSpeed_0x10_16));
  if (sideways != 0) {
    Advance(SpawnPosition, sideways, wizard.word_0x1C_28 + 512);
  }
}

void Push(WizardRecord& record) {
  int16_t push = static_cast<int16_t>(record.moveBoost_0x1E_30);
  if (push == 0) {
    return;
  }
  // The cap binds only forward pushes; a negative push keeps its full size.
  push = std::min<int16_t>(push, kPushLimit);
  // The push follows yaw_0x1E_30, not the heading, so it can carry the skiff off its course.
  Advance(SpawnPosition, push, record.yaw_0x1E_30);
  // kept: a strike's -80 decays over 20 turns and drifts the skiff 840 units.
  push = std::abs(push) < kPushDecay
             ? 0
             : static_cast<int16_t>(push > 0 ? push - kPushDecay : push + kPushDecay);
  record.moveBoost_0x1E_30 = static_cast<uint16_t>(push);
}

void AddOffsets(WizardRecord& record) {
  SpawnPosition.x = static_cast<uint16_t>(SpawnPosition.x + record.xAdd_0x1A6_422);
  SpawnPosition.y = static_cast<uint16_t>(SpawnPosition.y + record.yAdd_0x1A8_424);
  SpawnPosition.z = static_cast<uint16_t>(SpawnPosition.z + record.zAdd_0x1AA_426);
  // One-shot offsets, cleared once applied, so each is added for one turn only.
  record.xAdd_0x1A6_422 = record.yAdd_0x1A8_424 = record.zAdd_0x1AA_426 = 0;
}

void Countdowns(WizardRecord& record) {
  // The slowdown level drops one step each time its counter runs out, and the counter is reloaded
  // to 8 while a level remains. The counter is decremented only while a slowdown is on. Reaching
  // level 0 sets the local player's palette effect to 1.
  if (record.moveSpeed_0x14C_332 != 0 && --record.moveSpeedCounter_0x14D_333 == 0) {
    if (--record.moveSpeed_0x14C_332 != 0) {
      record.moveSpeedCounter_0x14D_333 = 8;
      PaletteEffectRefresh = 1;
    } else if (IsLocalWizard(record)) {
      PaletteEffect = 1;
    }
  }
  // The mobilize count drops by one when mobilizeCounter2 reaches 0; the second counter is
  // decremented only while the count is nonzero.
  if (record.mobilizeCounter_0x14E_334 != 0 && --record.mobilizeCounter2_0x150_336 == 0) {
    --record.mobilizeCounter_0x14E_334;
  }
}

void KeepHeightBand(const WizardRecord& record, const ThingTypeRecord& kind) {
  const int ground = Ground(SpawnPosition);
  const int lowest = ground + kind.minimumHeight;
  int z = SpawnPosition.z;
  // While held, the skiff sinks 51 per turn; otherwise, above the lowest height it takes the
  // kind's sinkStep. The floor is tested first, so ground + minimumHeight wins over the cave
  // ceiling when both bind.
  if (record.mobilizeCounter_0x14E_334 != 0) {
    z -= kHeldSinkStep;
  } else if (z > lowest) {
    z += kind.sinkStep;
  }
  if (z < lowest) {
    z = lowest;
  } else if (CaveMap() && z > Ceiling(SpawnPosition) - kCeilingMargin) {
    z = Ceiling(SpawnPosition) - kCeilingMargin;
  }
  SpawnPosition.z = static_cast<uint16_t>(z);
}

void RenewalSound(const Thing& wizard, const WizardRecord& record) {
  // Runs only on values of byte_0x3E_62 whose low six bits are 0.
  if ((wizard.byte_0x3E_62 & 63) != 0) {
    return;
  }
  const Thing* renewal = HeldSpellObject(record.str_611, kRenewSpell);
  if (renewal == nullptr || renewal->word_0x2E_46 == 0 || renewal->byte_0x46_70 > kLastSpellLevel) {
    return;  // mend: a level past the table's three read past the spell's record.
  }
  int16_t sound = 0;
  // The renewal level's parameter picks the sound; any other parameter plays none.
  switch (SpellLevel(kRenewSpell, renewal->byte_0x46_70).parameter) {
    case 2:
      sound = 12;
      break;
    case 16:
      sound = 39;
      break;
    case 19:
      sound = 43;
      break;
    case 25:
      sound = 37;
      break;
    default:
      return;
  }
  RequestThingSound(static_cast<uint16_t>(ThingIndex(&wizard)), -1, sound);
}

void FlightSounds(const Thing& wizard, const WizardRecord& record) {
  if (CaveMap()) {
    // kept: every human wizard steps the game's seed, so a cave level's random sequence
    // differs from another map type's.
    D41A0_0.dword_0x8 = D41A0_0.dword_0x8 * 9377 + 9439 + GameTurnCounter;
    // The roll is 0..130, so on 5 turns in 131 the local player hears one of the sounds 65 to 69.
    const uint32_t roll = D41A0_0.dword_0x8 % 131;
    if (roll < 5 && IsLocalWizard(record)) {
      RequestThingSound(0, LocalPlayer(), static_cast<int16_t>(65 + roll));
    }
    return;
  }
  // Away from caves, the tile's move mask picks the sample: mask 1 requests sample 1 and anything
  // else requests sample 2. When sound is on, the other sample's volume is ramped.
  const bool water = CellTileMoveMask(MapTilePlane[Cell(wizard.array_0x4C_76)]) == 1;
  RequestThingSound(0, LocalPlayer(), water ? 1 : 2);
  if (SoundOn()) {
    RampSampleVolume(water ? 2 : 1, 0, 2, 0);
  }
}

// The nearest distance of the turn after the sound's request or fade.
uint32_t ProximitySound(uint32_t distance, int16_t sound) {
  // At 1536 or more the sample is ramped and the distance kept. Nearer, the sound is requested and
  // 2048 is stored, which is past the threshold, so it is not requested again until a nearer
  // distance is stored.
  if (distance >= kProximityQuiet) {
    if (SoundOn()) {
      RampSampleVolume(sound, 0, 2, 0);
    }
    return distance;
  }
  RequestThingSound(0, LocalPlayer(), sound);
  return kProximityReset;
}

void DangerMusic(WizardRecord& record) {
  if (!IsLocalWizard(record)) {
    return;
  }
  // A positive word_0x36_54 counts down by one per turn with FadeMusic(2); at 0 or below,
  // FadeMusic(1) is used.
  if (static_cast<int16_t>(record.word_0x36_54) > 0) {
    --record.word_0x36_54;
    FadeMusic(2);
  } else {
    FadeMusic(1);
  }
}

// Moves SpawnPosition from `from` along the start of a quadrant by the part of the wanted
// move that lies along it.
void SlideAlong(const Axis3D& from, int axis, int dir, int32_t length, int climb) {
  // Starts from the old position, which drops the blocked move. The share kept is (512 − angular
  // distance)/512: dir 600 on axis 512 keeps 424/512, so a length of 100 gives 82.
  SpawnPosition = from;
  const int32_t along = (512 - AngularDistance(dir, axis)) * length / 512;
  if (along != 0) {
    Advance(SpawnPosition, Climb(SpawnPosition, along, climb), axis);
  }
}

bool WallSlide(Thing& wizard, WizardRecord& record) {
  if (!WallTile(SpawnPosition)) {
    return true;
  }
  // Counts the contact in waterCounter_0x262_610, which WizardFlightPhysics lowers by one each
  // turn.
  ++record.waterCounter_0x262_610;
  const Axis3D& from = wizard.array_0x4C_76;
  const int dx = Delta(SpawnPosition.x, from.x), dy = Delta(SpawnPosition.y, from.y);
  const int dz = Delta(SpawnPosition.z, from.z);
  // The wanted move is measured from the wizard to SpawnPosition: its horizontal and full lengths,
  // its climb and its direction.
  const int horizontal = static_cast<int>(IntegerSqrt(SumOfSquares(dx, dy)));
  const int climb = VectorAngle(Delta(from.z, SpawnPosition.z), static_cast<int16_t>(-horizontal));
  const int32_t length = static_cast<int32_t>(IntegerSqrt(SumOfSquares(dx, dy, dz)));
  const int dir = VectorAngle(static_cast<int16_t>(dx), static_cast<int16_t>(dy));
  // The quadrant's start: dir 600 gives 512, so the slides tried are 512, then 1024. In the last
  // quadrant the second is 2048, which the sine lookups mask.
  const int axis = dir / 512 * 512;
  SlideAlong(from, axis, dir, length, climb);
  if (!WallTile(SpawnPosition)) {
    return true;
  }
  SlideAlong(from, axis + 512, dir, length, climb);
  // False only when both quadrant edges are walls too.
  return !WallTile(SpawnPosition);
}

struct SideStep {
  bool chosen = false;
  Axis3D at{};
  // The heading change in angle units, negative for the left side.
  int turn = 0;
};

// Probes to both sides of P for room under the ceiling, nearest first.
SideStep FindSideStep(const Thing& wizard, const Axis3D& p, int clearance) {
  // Probes grow from 16 to 256, and the n-th pair turns the heading by n × 17 / 6: 2, 5, 8, 11,
  // 14, then 17.
  static constexpr int kProbeLengths[] = {16, 32, 64, 112, 176, 256};
  const int dir =
      VectorAngle(Delta(p.x, wizard.array_0x4C_76.x), Delta(p.y, wizard.array_0x4C_76.y));
  const auto fits = [clearance](const Axis3D& at) {
    return !CaveWall(at) && Ground(at) + clearance <= Ceiling(at) - kCeilingMargin;
  };
  int n = 0;
  for (const int length : kProbeLengths) {
    ++n;
    Axis3D left = p, right = p;
    Advance(left, length, dir - 512);
    Advance(right, length, dir + 512);
    // Pairs walled on both sides are skipped. Otherwise only the side with more room between
    // ground and ceiling is tried, and only when it fits; equal rooms, or a roomier side that does
    // not fit, go on to the next pair.
    if (CaveWall(left) && CaveWall(right)) {
      continue;
    }
    const int leftRoom = Ceiling(left) - Ground(left), rightRoom = Ceiling(right) - Ground(right);
    const int turn = n * 17 / 6;
    if (rightRoom < leftRoom && fits(left)) {
      return {true, left, -turn};
    }
    if (rightRoom > leftRoom && fits(right)) {
      return {true, right, turn};
    }
  }
  return {};
}

bool Blocked(Thing& wizard, WizardRecord& record) {
  ++record.waterCounter_0x262_610;
  // Undoes the whole move, zeroes the wanted speed and stops the shield, returning false for
  // callers to pass on.
  SpawnPosition = wizard.array_0x4C_76;
  record.speed_0xc_12 = 0;
  if (Thing* shield = HeldSpellObject(record.str_611, kShieldSpell)) {
    shield->word_0x2E_46 = 0;
  }
  return false;
}

// The record of a wizard that flies this turn: null without a record or a kind record, or
// when the skip flag (cleared here) skips this one step.
WizardRecord* FlyingRecord(Thing* wizard) {
  WizardRecord* record = WizardRecordOf(wizard);
  // Both callers dereference the kind record, so a null one stops the step.
  if (record == nullptr || wizard->dword_0xA0_160x == nullptr) {
    return nullptr;
  }
  if (wizard->struct_byte_0xc_12_15 & kSkipFlightStep) {
    wizard->struct_byte_0xc_12_15 &= ~kSkipFlightStep;
    return nullptr;
  }
  return record;
}

// The current speed 16 closer to the wanted one.
void StepSpeed(Thing& wizard, const WizardRecord& record) {
  wizard.word_0x82_130 = static_cast<uint16_t>(StepToward(
      static_cast<int16_t>(wizard.word_0x82_130), static_cast<int16_t>(record.speed_0xc_12)));
}

}  // namespace

bool SkiffTerrainStep(Thing* wizard) {
  WizardRecord* record = WizardRecordOf(wizard);
  if (record == nullptr || wizard->dword_0xA0_160x == nullptr) {
    return false;
  }
  // The wall slide runs first; off cave maps its result is final.
  const bool result = WallSlide(*wizard, *record);
  if (!CaveMap()) {
    return result;
  }
  const Axis3D p = SpawnPosition;
  // The room the skiff needs above the ground: the kind's minimum height plus array_0x52_82.fov.
  const int clearance = wizard->dword_0xA0_160x->minimumHeight + wizard->array_0x52_82.fov;
  // Within 576 of the ceiling, or on a cave wall, a side step is sought; only its x and y are
  // taken, so z keeps the move's height, and the heading turns by its amount. Without one, the
  // step fails only when the gap is tighter than 384; between 384 and 576 it goes on.
  if (Ground(p) + clearance >= Ceiling(p) - kCeilingProbeMargin || CaveWall(p)) {
    const SideStep step = FindSideStep(*wizard, p, clearance);
    if (step.chosen) {
      SpawnPosition.x = step.at.x;
      SpawnPosition.y = step.at.y;
      wizard->word_0x1C_28 = (wizard->word_0x1C_28 + step.turn) & kAngleMask;
    } else if (Ground(p) + clearance > Ceiling(p) - kCeilingMargin) {
      return Blocked(*wizard, *record);
    }
  }
  // A failed slide or a spot on a cave wall still blocks, with or without a side step.
  if (!result || CaveWall(SpawnPosition)) {
    return Blocked(*wizard, *record);
  }
  return true;
}

void SkiffSettle(Thing* wizard) {
  WizardRecord* record = WizardRecordOf(wizard);
  if (record == nullptr || wizard->dword_0xA0_160x == nullptr) {
    return;
  }
  const Axis3D& at = wizard->array_0x4C_76;
  const int clearance = wizard->dword_0xA0_160x->minimumHeight + wizard->array_0x52_82.fov;
  // byte_0x261_609 remembers being stuck: the ceiling test counts only on a turn after one that
  // was already stuck, and the flag clears once the skiff is free.
  const bool stuck =
      WallTile(at) ||
      (CaveMap() && (CaveWall(at) || (record->byte_0x261_609 != 0 &&
                                      Ground(at) + clearance > Ceiling(at) - kCeilingMargin)));
  if (!stuck) {
    record->byte_0x261_609 = 0;
    return;
  }
  record->byte_0x261_609 = 1;
  SpawnPosition = at;
  // Pushes 128 along the heading and commits without a terrain test.
  Advance(SpawnPosition, kSettlePush, wizard->word_0x1C_28);
  Relink(wizard);
}

void SkiffTurnToward(Thing* wizard) {
  WizardRecord* record = WizardRecordOf(wizard);
  if (record == nullptr || record->word_0x146_326 == 0) {
    return;
  }
  Thing* latched = &ThingAtIndex(record->word_0x146_326);
  // An index resolving to thing 0 means the latched thing is gone, so the latch is dropped.
  if (latched == &ThingAt(0)) {
    record->word_0x146_326 = 0;
    return;
  }
  const Thing* latch = HeldSpellObject(record->str_611, kLatchSpell);
  const int level = record->word_0x14A_330;
  const Axis3D& from = wizard->array_0x4C_76;
  const Axis3D& to = latched->array_0x4C_76;
  const uint32_t d = Distance3D(to, from);
  // mend: a latch level past the table's three read past the spell's record: released.
  if (latch == nullptr || latch->word_0x2E_46 == 0 || level > kLastSpellLevel ||
      d >= SpellLevel(kLatchSpell, level).Strength32() || latched->dword_0x8 < 0) {
    // The latch is released when the spell is gone or off, when the distance reaches the level's
    // strength, or when the latched thing's dword_0x8 is negative.
    record->word_0x146_326 = 0;
    return;
  }
  // The pull moves toward the rest length dword_0x142_322 by a share of the gap. word_0x84_132 20
  // gives reach 30 and divisor 1024/30 = 34: d 1000 with rest 500 pulls 14, d 5000 is held to 30,
  // and a d below rest pushes away.
  const int reach = wizard->word_0x84_132 * 3 / 2;
  int32_t step = 0;
  // mend: a speed unit of 0 or past 682 made the divisor 0; such a latch does not pull.
  if (reach != 0 && 1024 / reach != 0) {
    step =
        (static_cast<int32_t>(d) - static_cast<int32_t>(record->dword_0x142_322)) / (1024 / reach);
    step = std::clamp(step, -reach, reach);
  }
  const int angle = VectorAngle(Delta(to.x, from.x), Delta(to.y, from.y));
  // The heading turns at most 130 per turn toward the latched thing, while the pull follows the
  // direct angle.
  wizard->word_0x1C_28 =
      (wizard->word_0x1C_28 + AngleStepToward(static_cast<int16_t>(wizard->word_0x1C_28),
                                              static_cast<int16_t>(angle), kLatchTurnStep)) &
      kAngleMask;
  if (step != 0) {
    // The climb uses word_0x1E_30, the angle SetClimbAngle stored this turn.
    Advance(SpawnPosition, Climb(SpawnPosition, step, wizard->word_0x1E_30), angle);
  }
  switch (SpellLevel(kLatchSpell, level).parameter) {
    // Parameter 2 drains life by 2 plus the owner's lifeRegen, then also drains mana as parameter
    // 1 does: 8 plus dword_0x88_136, held at 0 and computed in 64 bits so it cannot wrap.
    case 2: {
      const WizardRecord* owner = latched->dword_0xA4_164x;
      latched->dword_0x8 -= 2 + (owner ? static_cast<int16_t>(owner->lifeRegen_0x163_355) : 0);
      [[fallthrough]];
    }
    case 1: {
      const int64_t mana = int64_t{static_cast<int32_t>(latched->dword_0x90_144)} - 8 -
                           static_cast<int32_t>(latched->dword_0x88_136);
      latched->dword_0x90_144 = static_cast<uint32_t>(std::max<int64_t>(mana, 0));
      break;
    }
    default:
      break;
  }
}

void WizardFlightPhysics(Thing* wizard) {
  WizardRecord* record = FlyingRecord(wizard);
  if (record == nullptr) {
    return;
  }
  const ThingTypeRecord& kind = *wizard->dword_0xA0_160x;
  SpawnPosition = wizard->array_0x4C_76;
  SteeringInput(*record);
  wizard->word_0x1C_28 =
      (wizard->word_0x1C_28 + static_cast<int16_t>(record->roll_0x155_341) / 8) & kAngleMask;
  StepSpeed(*wizard, *record);
  // The climb angle must be set before OwnMotion, which climbs by it. The latch pull and the
  // terrain test follow, so the test sees every part of the move.
  SetClimbAngle(*wizard, *record, HeightFactor(*wizard, kind));
  OwnMotion(*wizard, *record);
  Push(*record);
  AddOffsets(*record);
  if (record->waterCounter_0x262_610 != 0) {
    --record->waterCounter_0x262_610;
  }
  SkiffTurnToward(wizard);
  Countdowns(*record);
  // The height band is applied only after the terrain test, so it uses the final x and y. A
  // refused move gets the settle push instead.
  if (SkiffTerrainStep(wizard)) {
    KeepHeightBand(*record, kind);
    Relink(wizard);
  } else {
    SkiffSettle(wizard);
  }
  RenewalSound(*wizard, *record);
  FlightSounds(*wizard, *record);
  // Two stored distances, each with its own sound.
  record->dword_0x19A_410 = ProximitySound(record->dword_0x19A_410, 5);
  record->maxDistance_0x19E_414 = ProximitySound(record->maxDistance_0x19E_414, 31);
  DangerMusic(*record);
}

void WizardFlyStep(Thing* wizard) {
  WizardRecord* record = FlyingRecord(wizard);
  if (record == nullptr) {
    return;
  }
  const ThingTypeRecord& kind = *wizard->dword_0xA0_160x;
  SpawnPosition = wizard->array_0x4C_76;
  const int ground = Ground(SpawnPosition);
  int z = SpawnPosition.z;
  // Sinks by the kind's step while above ground, never going below ground + minimumHeight.
  if (z > ground) {
    z += kind.sinkStep;
  }
  if (z <= ground + kind.minimumHeight) {
    z = ground + kind.minimumHeight;
  }
  SpawnPosition.z = static_cast<uint16_t>(z);
  Advance(SpawnPosition, static_cast<int16_t>(wizard->word_0x82_130), wizard->word_0x1C_28);
  int16_t strafe = static_cast<int16_t>(record->strafeSpeed_0x10_16);
  // The move, the strafe and the commit happen with no terrain test in this step.
  Advance(SpawnPosition, strafe, wizard->word_0x1C_28 + 512);
  // kept: no sign-change test, so a strafe of 2 swings between 2 and -2.
  if (strafe > 0) {
    strafe = static_cast<int16_t>(strafe - 4);
  } else if (strafe < 0) {
    strafe = static_cast<int16_t>(strafe + 4);
  }
  record->strafeSpeed_0x10_16 = static_cast<uint16_t>(strafe);
  Relink(wizard);
  // Speed steps after the move, so a change shows on the next turn.
  StepSpeed(*wizard, *record);

  const uint16_t old = wizard->word_0x1C_28;
  const uint16_t wanted = wizard->word_0x20_32;
  const int forward = (wanted - old) & kAngleMask;
  // +1 when the wanted heading lies within half a turn forward, −1 otherwise, and 0 when equal.
  const int direction = forward == 0 ? 0 : forward <= 1024 ? 1 : -1;
  // The turn is a share of the gap: a WizardReflexes of 255 gives divisor 8, and 0 gives 15 + 8 =
  // 23, so a gap of 400 turns by 50 or 17.
  int16_t step = static_cast<int16_t>(AngularDistance(old, wanted) /
                                      ((255 - WizardReflexes(*record)) / 16 + 8));
  // Capped at turnLimit; otherwise raised to at least secondTurnLimit.
  if (step > static_cast<int16_t>(kind.turnLimit)) {
    step = static_cast<int16_t>(kind.turnLimit);
  } else {
    step = std::max(step, static_cast<int16_t>(kind.secondTurnLimit));
  }
  const uint16_t turned = (old + direction * step) & kAngleMask;
  // kept: plain compares without the wrap, so a heading near 0 can swing past a wanted one
  // near 2047 the long way.
  const bool overshot = (old < wanted && turned > wanted) || (old > wanted && turned < wanted);
  // An overshoot snaps to the wanted heading.
  wizard->word_0x1C_28 = overshot ? wanted : turned;
}
