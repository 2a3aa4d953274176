// Kind 18, the sleeper glued to the ground: it sleeps, wakes to wander, turns slowly toward
// a player that comes near, and at times fires fans of missiles, spins about and wanders
// before it sleeps again. A hit wakes it at once.
#include <cstdint>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"

namespace {

constexpr uint8_t kBase = 144;
constexpr uint8_t kSleepState = kBase + kIdle;
constexpr uint8_t kWanderState = kBase + kRoam;
constexpr uint8_t kAttackState = kBase + kAttack;

// Phases of the sleep state and of the attack.
constexpr uint8_t kAsleep = 0;
constexpr uint8_t kAlert = 1;
enum AttackPhase : uint8_t { kAiming = 0, kVolley = 1, kPause = 2, kSpin = 3 };

constexpr int16_t kAlertTurn = 22;
constexpr int16_t kVolleyTurn = 1024;
constexpr int kSpinStep = 170;
// What a hit takes off the aim: hit often enough, it fires at once.
constexpr int32_t kAimPerHit = 47;
constexpr int32_t kVolleyTurns = 10;
constexpr int32_t kPauseTurns = 12;
constexpr int32_t kSpinTurns = 14;
// The spin turns while its countdown is at least this, and stands still below it.
constexpr int32_t kSpinStill = 8;

enum Kind18Hit { kUntouched = 0, kHurt = 1, kKilled = 2 };

int32_t Countdown(const Thing& sleeper) { return static_cast<int32_t>(sleeper.dword_0x10_16); }
void SetCountdown(Thing& sleeper, int32_t turns) {
  sleeper.dword_0x10_16 = static_cast<uint32_t>(turns);
}
// One turn less on the countdown; the new value.
int32_t CountDown(Thing& sleeper) {
  SetCountdown(sleeper, Countdown(sleeper) - 1);
  return Countdown(sleeper);
}

// A countdown of `least` + (r mod `least`) turns for a fresh generator value r, in the phase
// and state given.
void SleeperRest(Thing& sleeper, int least, uint8_t phase, uint8_t state) {
  SetCountdown(sleeper, least + StepCreatureRandom(sleeper) % least);
  sleeper.byte_0x46_70 = phase;
  sleeper.byte_0x45_69 = state;
}

// Turns the heading toward the wanted heading by at most `limit`.
void TurnToward(Thing& sleeper, int16_t limit) {
  const int16_t step = AngleStepToward(static_cast<int16_t>(sleeper.word_0x1C_28),
                                       static_cast<int16_t>(sleeper.word_0x20_32), limit);
  sleeper.word_0x1C_28 = static_cast<uint16_t>((sleeper.word_0x1C_28 + step) & kAngleMask);
}

void Sleep(Thing& sleeper) {
  if (CountDown(sleeper) == 0) {
    SleeperRest(sleeper, 400, 0, kWanderState);
    return;
  }
  if (sleeper.byte_0x39_57 == 0 || StepCreatureRandom(sleeper) % 2 != 0) {
    return;
  }
  if (Thing* player = NearestPlayerInSight(sleeper, PlayerOwners::All)) {
    sleeper.word_0x96_150 = static_cast<uint16_t>(ThingIndex(player));
    SleeperRest(sleeper, 60, kAlert, kSleepState);
  }
}

void WatchTarget(Thing& sleeper) {
  if (sleeper.word_0x96_150 == 0) {
    return;
  }
  const Thing& target = ThingAtIndex(sleeper.word_0x96_150);
  if (HorizontalDistanceSquared(sleeper, target) >= RangeSquared(sleeper)) {
    sleeper.word_0x96_150 = 0;
    SleeperRest(sleeper, 400, kAsleep, kSleepState);
    return;
  }
  sleeper.word_0x20_32 = DirectionTo(sleeper, target);
  TurnToward(sleeper, kAlertTurn);
  if (StepCreatureRandom(sleeper) % 49 == 0) {
    SleeperRest(sleeper, 200, kAiming, kAttackState);
  }
}

void Aim(Thing& sleeper, bool hurt) {
  sleeper.word_0x20_32 = DirectionTo(sleeper, ThingAtIndex(sleeper.word_0x96_150));
  TurnToward(sleeper, kAlertTurn);
  if (hurt) {
    SetCountdown(sleeper, Countdown(sleeper) - kAimPerHit);
    if (Countdown(sleeper) < 0) {
      sleeper.byte_0x46_70 = kVolley;
      SetCountdown(sleeper, kVolleyTurns);
    }
  } else if (StepCreatureRandom(sleeper) % 41 == 0) {
    sleeper.byte_0x46_70 = kVolley;
    SetCountdown(sleeper, kVolleyTurns);
  } else if (CountDown(sleeper) < 0) {
    sleeper.byte_0x46_70 = kPause;
    SetCountdown(sleeper, kPauseTurns);
  }
}

void Volley(Thing& sleeper) {
  if (CountDown(sleeper) <= 0) {
    sleeper.byte_0x46_70 = kPause;
    SetCountdown(sleeper, kPauseTurns);
    return;
  }
  if (!ThinkTurn(sleeper)) {
    return;
  }
  Thing* target = CreatureBlinkVisibility(&sleeper, &ThingAtIndex(sleeper.word_0x96_150));
  if (target == nullptr || !IsLiving(*target)) {
    sleeper.byte_0x46_70 = kPause;
    SetCountdown(sleeper, kPauseTurns);
    return;
  }
  sleeper.word_0x20_32 = DirectionTo(sleeper, *target);
  TurnToward(sleeper, kVolleyTurn);
  CreatureShootFan(sleeper, *target);
}

void Spin(Thing& sleeper) {
  const int32_t left = CountDown(sleeper);
  if (left < 0) {
    SleeperRest(sleeper, 400, 0, kWanderState);
  } else if (left >= kSpinStill) {
    sleeper.word_0x1C_28 = sleeper.word_0x20_32 =
        static_cast<uint16_t>((sleeper.word_0x1C_28 + kSpinStep) & kAngleMask);
  }
}

}  // namespace

int Kind18Damage(Thing* thing) {
  Thing& sleeper = *thing;
  Axis3D& at = sleeper.array_0x4C_76;
  at.z = static_cast<uint16_t>(TerrainHeightAt(at.x, at.y));  // it always sits on the ground
  switch (CreatureTakeDamage(sleeper, kBase)) {
    case DamageOutcome::Killed:
      return kKilled;
    case DamageOutcome::Hurt:
      return kHurt;
    default:
      return kUntouched;
  }
}

void Kind18Idle(Thing* thing) {
  Thing& sleeper = *thing;
  switch (Kind18Damage(&sleeper)) {
    case kKilled:
      return;
    case kHurt:
      SleeperRest(sleeper, 200, kAiming, kAttackState);
      return;
    default:
      break;
  }
  if (sleeper.byte_0x46_70 == kAsleep) {
    Sleep(sleeper);
  } else if (sleeper.byte_0x46_70 == kAlert) {
    WatchTarget(sleeper);
  }
}

void Kind18RoamState_206050(Thing* thing) {
  switch (Kind18Damage(thing)) {
    case kHurt:
      SleeperRest(*thing, 60, kAlert, kSleepState);  // it turns toward its attacker
      break;
    case kUntouched:
      thing->word_0x96_150 = 0;
      CreatureMoveStep(*thing);
      --thing->dword_0x10_16;
      if (Countdown(*thing) <= 0) {
        SleeperRest(*thing, 400, kAsleep, kSleepState);
      }
      break;
    default:
      break;
  }
}

void Kind18Attack(Thing* thing) {
  Thing& sleeper = *thing;
  const int hit = Kind18Damage(&sleeper);
  if (hit == kKilled) {
    return;
  }
  switch (sleeper.byte_0x46_70) {
    case kAiming:
      Aim(sleeper, hit == kHurt);
      break;
    case kVolley:
      Volley(sleeper);
      break;
    case kPause:
      if (CountDown(sleeper) <= 0) {
        sleeper.byte_0x46_70 = kSpin;
        SetCountdown(sleeper, kSpinTurns);
      }
      break;
    case kSpin:
      Spin(sleeper);
      break;
    default:
      break;
  }
}

// Back to sleep.
void Kind18FollowState_206280(Thing* thing) { SleeperRest(*thing, 400, kAsleep, kSleepState); }

void Kind18ReleaseState_2062C0(Thing* thing) { CreatureReleaseTail(*thing); }

void Kind18OrderState_206550(Thing* thing) {
  CreatureRunOrder(thing, kBase);
  Axis3D& at = thing->array_0x4C_76;
  at.z = static_cast<uint16_t>(TerrainHeightAt(at.x, at.y));
  if (thing->byte_0x45_69 == kAttackState) {
    SleeperRest(*thing, 200, kAiming, kAttackState);
  }
}
