// The wizard's flight out at the end of a level (state 11 after a won level, 12 after any
// other ending): it coasts to a stop, turns to the level's exit, flies there or straight
// on, fades out and sets the level's result.
#include <algorithm>
#include <cstdlib>

#include "engine/actors/actors.h"
#include "engine/actors/players/players.h"
#include "engine/actors/spells/spells.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/world/collisions.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/world.h"

namespace {

// Value of the wizard's state byte that picks the won exit index in ExitFor and lets Finish count
// the level as won; any other ending uses the second exit index.
constexpr uint8_t kWonState = 11;
constexpr uint8_t kExitClass = 14;
constexpr int kShieldSpell = 3;
constexpr int16_t kOutSound = 41, kAwaySound = 19;
constexpr uint8_t kOutPalette = 6, kFadePalette = 5;
constexpr uint8_t kLevelStateFlyingOut = 0x02;  // bit 1 of the level-state byte
constexpr uint8_t kFinishedResult = 10;
constexpr uint8_t kChoiceCountsAsWon = 0x10;  // of LevelChoiceFlags
constexpr int kCoastDecay = 4;
constexpr int16_t kExitTurnStep = 11;
// When Distance3D to the exit falls below this, the flight to it ends and the fade starts.
constexpr int kExitReach = 384;
// A fly-out starts at 100 and gains 8 per turn up to 200, so top speed comes on the 13th turn: 100
// + 8 × 13 = 204, held to 200.
constexpr int kFlyOutSpeed = 100, kFlyOutAcceleration = 8, kFlyOutTopSpeed = 200;
constexpr int kSlowFadeStep = 2;

// Stored in the wizard's byte_0x46_70. Each set-up phase (kPause, kToExit, kStraightOn, kFade)
// sets its counter and falls through into the phase it starts, in the same turn. A value with no
// case only settles.
enum Phase : uint8_t {
  kStart = 0,
  kCoast = 1,
  kFaceExit = 3,
  kPause = 4,
  kZoom = 5,
  kToExit = 6,
  kFlyingToExit = 7,
  kStraightOn = 8,
  kFlyingStraight = 9,
  kFade = 10,
  kFading = 11,
  kDone = 12,
};

// Wraps the difference into 16 bits, so coordinates across the 65535/0 seam stay close: to 10 and
// from 65530 give 16.
int16_t Delta(uint16_t to, uint16_t from) { return static_cast<int16_t>(to - from); }

// The level's exit for this ending when it is one (class 14, model 3 or 4); else null.
Thing* ExitFor(uint8_t state) {
  // The exit index is chosen by the ending, and the thing is returned only when its class and
  // model mark it as an exit.
  Thing& exit = ThingAtIndex(state == kWonState ? D41A0_0.word_0x36DFC : D41A0_0.word_0x36DFE);
  const bool isExit =
      exit.type_0x3F_63 == kExitClass && (exit.subtype_0x40_64 == 3 || exit.subtype_0x40_64 == 4);
  return isExit ? &exit : nullptr;
}

Thing* Target(const Thing& wizard) {
  Thing& target = ThingAtIndex(wizard.word_0x96_150);
  // An index that resolves to thing 0 counts as no target, so the 0 that Start stores when there
  // is no exit makes every later Target call null.
  return &target == &ThingAt(0) ? nullptr : &target;
}

int AngleTo(const Thing& from, const Thing& to) {
  return VectorAngle(Delta(to.array_0x4C_76.x, from.array_0x4C_76.x),
                     Delta(to.array_0x4C_76.y, from.array_0x4C_76.y));
}

// Moves the wizard `distance` along its heading when the terrain allows; false when refused.
bool MoveAhead(Thing* wizard, int distance) {
  // The move is built in the shared SpawnPosition because SkiffTerrainStep tests it there and may
  // adjust it. The wizard is moved only after the test passes, so a refused step leaves it in
  // place.
  SpawnPosition = wizard->array_0x4C_76;
  Advance(SpawnPosition, distance, wizard->word_0x1C_28);
  if (!SkiffTerrainStep(wizard)) {
    return false;
  }
  MoveThingTo(wizard, SpawnPosition);
  return true;
}

void Start(Thing* wizard, WizardRecord& record) {
  // Runs once. The ending's sound and palette go only to the local player's wizard, while the
  // move, strafe, slowdown and hold values are zeroed so no control carries into the flight.
  UiServices.setPlayerMenuState(LocalPlayerRecord(), 0, false, 1);
  if (IsLocalWizard(record)) {
    RequestThingSound(static_cast<uint16_t>(ThingIndex(wizard)), -1, kOutSound);
    PaletteEffect = kOutPalette;
  }
  record.mobilizeCounter_0x14E_334 = 0;
  record.moveSpeed_0x14C_332 = 0;
  record.moveBoost_0x1E_30 = 0;
  record.strafeSpeed_0x10_16 = 0;
  if (Thing* shield = HeldSpellObject(record.str_611, kShieldSpell)) {
    shield->word_0x2E_46 = 0;
  }
  LevelStateFlags(LocalPlayerRecord()) |= kLevelEnding;
  const Thing* exit = ExitFor(wizard->byte_0x45_69);
  wizard->word_0x96_150 = exit ? static_cast<uint16_t>(ThingIndex(exit)) : 0;
  wizard->byte_0x46_70 = kCoast;
}

void Coast(Thing* wizard) {
  // Speed is read signed, so a backward coast decays too: 10 goes to 6, then 2, then 0 because |2|
  // ≤ 4. A refused move zeroes it at once.
  int speed = static_cast<int16_t>(wizard->word_0x82_130);
  if (!MoveAhead(wizard, speed)) {
    speed = 0;
  }
  speed = std::abs(speed) <= kCoastDecay ? 0
          : speed > 0                    ? speed - kCoastDecay
                                         : speed + kCoastDecay;
  wizard->word_0x82_130 = static_cast<uint16_t>(speed);
  if (speed == 0) {
    // With an exit the wizard turns to face it; without one it goes straight to the pause.
    wizard->byte_0x46_70 = Target(*wizard) ? kFaceExit : kPause;
  }
}

void FaceExit(Thing* wizard) {
  const Thing* target = Target(*wizard);
  if (target == nullptr) {
    wizard->byte_0x46_70 = kPause;
    return;
  }
  const int wanted = AngleTo(*wizard, *target);
  const int16_t step = AngleStepToward(static_cast<int16_t>(wizard->word_0x1C_28),
                                       static_cast<int16_t>(wanted), kExitTurnStep);
  wizard->word_0x1C_28 = (wizard->word_0x1C_28 + step) & kAngleMask;
  // The same step call with a limit of 1024 gives the whole remaining turn. Once that is within
  // one step, the heading is snapped to the exact angle.
  const int left = std::abs(AngleStepToward(static_cast<int16_t>(wizard->word_0x1C_28),
                                            static_cast<int16_t>(wanted), 1024));
  if (left <= kExitTurnStep) {
    wizard->word_0x1C_28 = static_cast<uint16_t>(wanted & kAngleMask);
    wizard->byte_0x46_70 = kPause;
  }
}

void Zoom(Thing* wizard) {
  // The counter starts at 12 in kPause. The field of view narrows on the 7 turns that leave it at
  // 11 down to 5, and at 0 the flight to the exit or straight on begins.
  --wizard->dword_0x10_16;
  if (static_cast<int32_t>(wizard->dword_0x10_16) > 4) {
    --LocalPlayerRecord().struct_0x1d1_2BDE_11695[0].rotation__2BDE_11701.fov;
  }
  if (wizard->dword_0x10_16 == 0) {
    // The stereo modes fly a day level out to pictures of their own, without the speech
    // track; the picture file they then load is of unknown content and is not read.
    if (SecondEyeBuffer != nullptr && D41A0_0.str_2FECE.MapType == 0) {
      StopCdTrack();
    }
    wizard->byte_0x46_70 = Target(*wizard) ? kToExit : kStraightOn;
  }
}

void FlyAway(Thing* wizard, const WizardRecord& record, bool towardExit) {
  // The counter still holds its set-up value only on the first call, so the away sound and the
  // stereo settings are applied once.
  const bool firstTurn = wizard->dword_0x10_16 == (towardExit ? 512u : 128u);
  if (--wizard->dword_0x10_16 == 0) {
    wizard->byte_0x46_70 = kFade;
    return;
  }
  if (firstTurn && IsLocalWizard(record)) {
    RequestThingSound(static_cast<uint16_t>(ThingIndex(wizard)), -1, kAwaySound);
    if (SecondEyeBuffer != nullptr) {
      D41A0_0.m_GameSettings.m_Display.xxxx_0x2191 = 2;
      D41A0_0.str_0x21AE.xxxx_0x21B1 = 1;
    }
  }
  const Thing* target = towardExit ? Target(*wizard) : nullptr;
  // The heading is re-aimed at the exit every turn; the straight flight keeps the heading it had.
  if (target != nullptr) {
    wizard->word_0x1C_28 = static_cast<uint16_t>(AngleTo(*wizard, *target) & kAngleMask);
  }
  // The move uses the speed read before accelerating, so the first step is 100.
  const int speed = static_cast<int16_t>(wizard->word_0x82_130);
  const bool moved = MoveAhead(wizard, speed);
  wizard->word_0x82_130 =
      static_cast<uint16_t>(std::clamp(speed + kFlyOutAcceleration, 0, kFlyOutTopSpeed));
  // Ends early when the terrain refuses the step or when the wizard is within reach of the exit.
  if (!moved || (target && Distance3D(wizard->array_0x4C_76, target->array_0x4C_76) < kExitReach)) {
    wizard->byte_0x46_70 = kFade;
  }
}

void Fading(Thing* wizard) {
  // Counts down from the 32 set in kFade. The fade ends at 0 or as soon as PaletteEffect is back
  // to 0, and the wizard drifts 2 per turn meanwhile.
  --wizard->dword_0x10_16;
  if (wizard->dword_0x10_16 == 0 || PaletteEffect == 0) {
    wizard->byte_0x46_70 = kDone;
    return;
  }
  // kept: the fade waits on the local palette effect whoever's wizard this is.
  MoveAhead(wizard, kSlowFadeStep);
}

void Finish(const Thing* wizard) {
  // Clears the stereo display values that FlyAway set.
  D41A0_0.m_GameSettings.m_Display.xxxx_0x2191 = 0;
  D41A0_0.str_0x21AE.xxxx_0x21B1 = 0;
  uint8_t& result = LevelStateFlags(LocalPlayerRecord());
  // Overwrites the whole level-state byte, which drops the kLevelEnding set in Start. The phase
  // stays kDone, so each later call repeats this.
  result = kFinishedResult;
  if (wizard->byte_0x45_69 == kWonState) {
    LevelRunFlags &= static_cast<uint8_t>(~kChoiceNoSpellUpdate);
  }
  if (wizard->byte_0x45_69 == kWonState || (LevelRunFlags & kChoiceCountsAsWon)) {
    result |= kLevelSequence;
  }
}

// After every phase the skiff drops toward 128 above the ground and levels out.
void SettleAfterPhase(Thing* wizard, WizardRecord& record) {
  Axis3D& at = wizard->array_0x4C_76;
  const int ground = TerrainHeightAt(at.x, at.y);
  // More than 256 above the ground the skiff drops 128 per turn; nearer, z becomes min(z, ground)
  // + 128. With ground 1000: z 1400 gives 1272, z 1200 gives 1128, and z 900 gives 1028.
  const int z = at.z > ground + 256 ? at.z - 128 : std::min<int>(at.z, ground) + 128;
  at.z = static_cast<uint16_t>(z);
  const int16_t roll = static_cast<int16_t>(record.roll_0x155_341);
  const int16_t pitch = static_cast<int16_t>(record.pitch_0x157_343);
  // Roll loses an eighth and pitch a quarter each turn, with division toward zero: roll 80 gives
  // 70, pitch 80 gives 60, and a roll of 7 stays 7.
  record.roll_0x155_341 = static_cast<uint16_t>(roll - roll / 8);
  record.pitch_0x157_343 = static_cast<uint16_t>(pitch - pitch / 4);
}

}  // namespace

void LevelEndFlight(Thing* wizard) {
  WizardRecord* record = WizardRecordOf(wizard);
  // Without a record nothing runs, not even the settling.
  if (record == nullptr) {
    return;
  }
  switch (wizard->byte_0x46_70) {
    case kStart:
      Start(wizard, *record);
      break;
    case kCoast:
      Coast(wizard);
      break;
    case kFaceExit:
      FaceExit(wizard);
      break;
    case kPause:
      wizard->dword_0x10_16 = 12;
      D41A0_0.byte_0x36E0B |= kLevelStateFlyingOut;
      wizard->byte_0x46_70 = kZoom;
      [[fallthrough]];
    case kZoom:
      Zoom(wizard);
      break;
    case kToExit:
      wizard->dword_0x10_16 = 512;
      wizard->word_0x82_130 = kFlyOutSpeed;
      wizard->byte_0x46_70 = kFlyingToExit;
      [[fallthrough]];
    case kFlyingToExit:
      FlyAway(wizard, *record, true);
      break;
    case kStraightOn:
      wizard->dword_0x10_16 = 128;
      wizard->word_0x82_130 = kFlyOutSpeed;
      wizard->byte_0x46_70 = kFlyingStraight;
      [[fallthrough]];
    case kFlyingStraight:
      FlyAway(wizard, *record, false);
      break;
    case kFade:
      wizard->dword_0x10_16 = 32;
      if (IsLocalWizard(*record)) {
        PaletteEffect = kFadePalette;
      }
      wizard->byte_0x46_70 = kFading;
      [[fallthrough]];
    case kFading:
      Fading(wizard);
      break;
    case kDone:
      Finish(wizard);
      break;
    default:  // kept: phases 2 and 13 on only settle
      break;
  }
  // Runs after every phase, including kDone and values without a case.
  SettleAfterPhase(wizard, *record);
}
