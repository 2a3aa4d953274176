// The procedures of the computer wizard's goals: each turns the wizard toward its target or
// site, approaches it, casts the goal's spells or hovers toward the target's height, and ends
// with the wall following, also when the target has gone.
#include "engine/actors/actors.h"
#include "engine/actors/ai/computer_wizards.h"
#include "engine/actors/spells/spells.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/collisions.h"

namespace {

// Height added to a target's or site's z when Hover and the duel set their aim, so a target at z
// 1000 gives an aim of 1512.
inline constexpr uint16_t kHover = 512;
// Spell kind the goals cast for speed; ai_spells.cpp uses the same number, so the two must change
// together.
inline constexpr int kSpeedSpell = 3;

// Dereferences the record pointer without a check, so every goal here needs a thing that carries a
// wizard record.
WizardRecord& RecordOf(Thing* wizard) { return *wizard->dword_0xA4_164x; }

// Sets only the wanted heading, word_0x20_32; the actual heading word_0x1C_28 stays as it is, and
// Aimed compares the two before a cast.
void FaceToward(Thing* wizard, const Axis3D& to) {
  wizard->word_0x20_32 = DirectionTo(*wizard, to);
}

// Stops the record's speed and takes one height step toward kHover above the point, so a goal
// whose cast fails waits in place above its target.
void Hover(Thing* wizard, const Axis3D& over) {
  RecordOf(wizard).speed_0xc_12 = 0;
  HeightStepToward(*wizard, static_cast<uint16_t>(over.z + kHover));
}

// BestSpellLevel leaves the spell at the highest level that passes, and AiCastSelected casts at
// that level; when no level passes, no cast is tried.
bool CastAtBestLevel(Thing* wizard, int kind) {
  return BestSpellLevel(wizard, kind) >= 0 && AiCastSelected(wizard, kind);
}

bool SpeedRunning(Thing* wizard) { return SpellRunning(AiSpellObject(*wizard, kSpeedSpell)); }

void Cruise(Thing* wizard) {
  RecordOf(wizard).speed_0xc_12 = wizard->word_0x84_132;
  RecordOf(wizard).word_0xe_14 = 1;
}

// Two turns sideways at a speed by reflexes on a side drawn from the wizard's own seed, then
// straight on until the counter wraps after 20.
void Circle(Thing* wizard) {
  WizardRecord& record = RecordOf(wizard);
  uint8_t& counter = record.str_611_byte_0x45D_1117;
  uint8_t& side = record.str_611_byte_0x45C_1116;
  if (counter == 0) {
    // The 16-bit seed step the duel also uses; from seed 0 it gives 9439, and 9439 % 255 = 4 is
    // below 127, so the wizard turns left (side 1).
    wizard->word_0x14_20 = static_cast<uint16_t>(wizard->word_0x14_20 * 9377 + 9439);
    const bool left = wizard->word_0x14_20 % 255 < 127;
    side = left ? 1 : 2;
    // A quarter turn of the actual heading, since headings wrap at 2048: heading 100 turning left
    // gives (100 - 512) & 0x7FF = 1636.
    wizard->word_0x1C_28 = (wizard->word_0x1C_28 + (left ? -512 : 512)) & 0x7FF;
    counter = 1;
  } else if (counter <= 2) {
    // Calls with the counter at 1 and 2 each turn the wanted heading a further quarter to the same
    // side and set the speed from reflexes: reflexes 255 give 3 units, 85 give one.
    wizard->word_0x20_32 = (wizard->word_0x20_32 + (side == 1 ? -512 : 512)) & 0x7FF;
    wizard->word_0x82_130 =
        static_cast<uint16_t>(WizardReflexes(record) * wizard->word_0x84_132 * 3 / 255);
    record.word_0xe_14 = 1;
    ++counter;
  } else {
    // Counters 3 to 19 only count, and 20 returns to 0, so a new side is drawn every 21 calls.
    counter = counter >= 20 ? 0 : counter + 1;
  }
}

// Without the transformation object the speed is left unchanged; with one, level 0 gives three
// units of word_0x84_132 and any higher level gives one.
void SetDuelSpeed(Thing* wizard, const Thing* transformation) {
  if (transformation) {
    const uint16_t unit = wizard->word_0x84_132;
    wizard->word_0x82_130 =
        static_cast<uint16_t>(transformation->byte_0x46_70 > 0 ? unit : 3 * unit);
  }
}

void GrowOwnCastle(Thing* wizard) {
  Thing* target = ValidTarget(*wizard);
  if (target == nullptr) {
    return;
  }
  FaceToward(wizard, target->array_0x4C_76);
  // The steering returns true only within 512 units, so the cast and the hover happen only near
  // the target.
  if (AiSteerToTarget(wizard, target, 512, 2048)) {
    // kept: the cast follows the level search even when it found no level.
    BestSpellLevel(wizard, 2);
    if (!AiCastSelected(wizard, 2)) {
      Hover(wizard, target->array_0x4C_76);
    }
  }
}

void FoundCastle(Thing* wizard) {
  // This is the same axis_0x9A_154x that AiSteerToTarget steers to when it is given no target, so
  // the turn and the steering aim at one point.
  const Axis3D site = wizard->axis_0x9A_154x;
  FaceToward(wizard, site);
  if (AiSteerToTarget(wizard, nullptr, 2048, 4096)) {
    // With no castle yet, AiCastSelected for kind 2 builds the castle at the site instead of
    // hand-casting.
    BestSpellLevel(wizard, 2);
    if (!AiCastSelected(wizard, 2)) {
      Hover(wizard, site);
    }
  }
}

void ApproachTarget(Thing* wizard) {
  if (Thing* target = ValidTarget(*wizard)) {
    // kept: the heading wanted is 0 whatever the direction.
    wizard->word_0x20_32 = 0;
    // The result is unused; here the steering only sets the speed and stops the wizard within 256
    // units.
    AiSteerToTarget(wizard, target, 256, 2048);
  }
}

void AttackTarget(Thing* wizard) {
  Thing* target = ValidTarget(*wizard);
  if (target == nullptr) {
    return;
  }
  FaceToward(wizard, target->array_0x4C_76);
  if (!AiSteerToTarget(wizard, target, 1024, 3072)) {
    return;
  }
  if (CastAtBestLevel(wizard, 1)) {
    // Only after a cast, and only when the actual heading is within 28 units of the direction to
    // the target, does the target get the caster's word_0x1A_26.
    if (HeadingError(wizard->word_0x1C_28, DirectionTo(*wizard, target->array_0x4C_76)) < 28) {
      target->playerEntityIndex_0x94_148 = wizard->word_0x1A_26;
    }
    return;
  }
  Hover(wizard, target->array_0x4C_76);
}

void AttackEnemyCastle(Thing* wizard) {
  Thing* target = ValidTarget(*wizard);
  if (target == nullptr) {
    return;
  }
  FaceToward(wizard, target->array_0x4C_76);
  // Spells are tried only within 2048 units and only on the turns OnGoalPeriodTurn allows, so
  // wizards with low reflexes try less often.
  if (AiSteerToTarget(wizard, target, 2048, 3584) && OnGoalPeriodTurn(*wizard)) {
    const int spell = AiPickCastleSpell(wizard);
    if (spell == kNoSpell || !AiCastSelected(wizard, spell)) {
      Hover(wizard, target->array_0x4C_76);
    }
  }
}

void ChaseAndCast(Thing* wizard) {
  Thing* target = ValidTarget(*wizard);
  if (target == nullptr) {
    return;
  }
  FaceToward(wizard, target->array_0x4C_76);
  // A negative burst counter, set by AiCastSelected after a run of direct casts, stops casting
  // while the wizard still steers.
  if (!AiSteerToTarget(wizard, target, 3328, 4608) ||
      static_cast<int16_t>(RecordOf(wizard).word_0x1A2_418) < 0) {
    return;
  }
  const int spell = AiPickSpellForTarget(wizard);
  // AiChooseSpell runs first, so a picked kind that is not ready falls through to the circling
  // below without a cast attempt.
  if (spell != kNoSpell && AiChooseSpell(wizard, spell) && AiCastSelected(wizard, spell)) {
    if (IsWizardModel(*target)) {
      // A cast at a wizard clears the war flag toward that wizard's player; a target with no
      // player number changes nothing.
      SetAtWar(RecordOf(wizard), PlayerNumberOf(*target), 0);
    }
    return;
  }
  // When nothing was cast the wizard stops and circles, but only around wizard targets, then takes
  // one height step toward kHover above the target.
  RecordOf(wizard).speed_0xc_12 = 0;
  if (IsWizardModel(*target)) {
    Circle(wizard);
  }
  HeightStepToward(*wizard, static_cast<uint16_t>(target->array_0x4C_76.z + kHover));
}

void ReturnToCastle(Thing* wizard) {
  // With no castle the wizard tries kind 11, then the speed spell; it cruises only when no speed
  // level passes and no speed spell is running.
  Thing* castle = WizardCastle(RecordOf(wizard));
  if (castle == nullptr) {
    CastAtBestLevel(wizard, 11);
    if (BestSpellLevel(wizard, kSpeedSpell) >= 0) {
      AiCastSelected(wizard, kSpeedSpell);
      return;
    }
    if (!SpeedRunning(wizard)) {
      Cruise(wizard);
    }
    return;
  }
  // The value is squared, so this means more than 10240 units apart; only then is kind 1 tried
  // from its current level down, and the first cast ends the turn.
  if (SquaredDistance2D(wizard->array_0x4C_76, castle->array_0x4C_76) > 0x6400000) {
    for (int level = RecordOf(wizard).str_611.array_0x41D_1053z.SpellIndex[1]; level >= 0;
         --level) {
      if (AiSelectSpell(wizard, level, 1) == 1 && AiCastSelected(wizard, 1)) {
        return;
      }
    }
  }
  CastAtBestLevel(wizard, 11);
  // The castle is approached only while it is the current target; otherwise nothing here moves the
  // wizard.
  if (ValidTarget(*wizard) == castle) {
    FaceToward(wizard, castle->array_0x4C_76);
    AiSteerToTarget(wizard, castle, 256, 2048);
  }
}

// Returns true when the wander's turn ends before its speed.
bool WanderCasts(Thing* wizard) {
  WizardRecord& record = RecordOf(wizard);
  Thing* castle = WizardCastle(record);
  // The draw passes with a chance of about perception in 255, and the mana throw is skipped while
  // the wizard's box overlaps its own castle.
  if (AiDrawPasses(record) && (castle == nullptr || !BoxesOverlap(wizard, castle))) {
    // kept: the levels of the mana throw are searched from the founding spell's level.
    for (int level = record.str_611.array_0x41D_1053z.SpellIndex[2]; level >= 0; --level) {
      if (AiSelectSpell(wizard, level, 22) == 22) {
        AiCastSelected(wizard, 22);
        return true;
      }
    }
  }
  // Returns true whenever the speed spell can be chosen, cast now or already running, so AiWander
  // does not cruise.
  if (AiChooseSpell(wizard, kSpeedSpell)) {
    if (!SpeedRunning(wizard)) {
      AiCastSelected(wizard, kSpeedSpell);
    }
    return true;
  }
  return false;
}

void DuelWizard(Thing* wizard) {
  Thing* transformation = AiSpellObject(*wizard, 4);
  Thing* target = ValidTarget(*wizard);
  if (target == nullptr) {
    return;
  }
  AiCastSelected(wizard, 4);
  const uint16_t toward = DirectionTo(*wizard, target->array_0x4C_76);
  wizard->word_0x20_32 = toward;
  const uint16_t aim = static_cast<uint16_t>(target->array_0x4C_76.z + kHover);
  // Two steps each call, twice the vertical rate of Hover.
  HeightStepToward(*wizard, aim);
  HeightStepToward(*wizard, aim);
  // At transformation level 0 the seed is stepped twice: the first value picks the side and the
  // second, modulo 85, swings the heading up to 84 units off the direct line.
  if (transformation && transformation->byte_0x46_70 == 0) {
    const uint16_t first = static_cast<uint16_t>(wizard->word_0x14_20 * 9377 + 9439);
    wizard->word_0x14_20 = static_cast<uint16_t>(first * 9377 + 9439);
    const int swing = first % 157 >= 79 ? 1 : -1;
    wizard->word_0x20_32 =
        static_cast<uint16_t>((toward + wizard->word_0x14_20 % 85 * swing) & 0x7FF);
  }
  uint32_t distance = 0;
  Thing* rival = NearestRivalWizard3D(wizard, distance);
  // A rival between 2561 and 5119 in the returned distance becomes the target and is attacked with
  // speed zero; otherwise the wizard only turns toward the rival.
  if (rival && distance > 2560 && distance <= 5119) {
    SetTarget(*wizard, *rival);
    const int spell = AiPickSpellForTarget(wizard);
    RecordOf(wizard).speed_0xc_12 = 0;
    RecordOf(wizard).word_0xe_14 = 1;
    if (spell == kNoSpell || !AiCastSelected(wizard, spell)) {
      SetDuelSpeed(wizard, transformation);
    }
    return;
  }
  // With no rival the wizard faces the world origin and settles kHover above height 0.
  const Axis3D nowhere{0, 0, 0};
  const Axis3D& to = rival ? rival->array_0x4C_76 : nowhere;
  FaceToward(wizard, to);
  HeightStepToward(*wizard, static_cast<uint16_t>(to.z + kHover));
  SetDuelSpeed(wizard, transformation);
}

}  // namespace

void AiGrowOwnCastle(Thing* wizard) {
  GrowOwnCastle(wizard);
  AiAvoidObstacles(wizard);
}

void AiFoundCastle(Thing* wizard) {
  FoundCastle(wizard);
  AiAvoidObstacles(wizard);
}

void AiApproachTarget(Thing* wizard) {
  ApproachTarget(wizard);
  AiAvoidObstacles(wizard);
}

void AiAttackTarget(Thing* wizard) {
  AttackTarget(wizard);
  AiAvoidObstacles(wizard);
}

void AiAttackEnemyCastle(Thing* wizard) {
  AttackEnemyCastle(wizard);
  AiAvoidObstacles(wizard);
}

void AiChaseAndCast(Thing* wizard) {
  ChaseAndCast(wizard);
  AiAvoidObstacles(wizard);
}

void AiReturnToCastle(Thing* wizard) {
  ReturnToCastle(wizard);
  AiAvoidObstacles(wizard);
}

void AiWander(Thing* wizard) {
  const bool ended = WanderCasts(wizard);
  AiAvoidObstacles(wizard);
  // The cruise runs after the obstacle avoidance, so its speed is set last when neither a cast nor
  // a running speed spell ended the wander.
  if (!ended && !SpeedRunning(wizard)) {
    Cruise(wizard);
  }
}

void AiDuelWizard(Thing* wizard) {
  DuelWizard(wizard);
  AiAvoidObstacles(wizard);
}

void RunAiGoal(Thing* wizard) {
  // Goal values with no case here, such as 2, 5 and 10, run nothing, not even the obstacle
  // avoidance.
  switch (RecordOf(wizard).byte_0x1C1_449) {
    case 1:
      AiGrowOwnCastle(wizard);
      break;
    case 3:
      AiFoundCastle(wizard);
      break;
    case 4:
      AiApproachTarget(wizard);
      break;
    case 6:
      AiAttackTarget(wizard);
      break;
    case 7:
      AiAttackEnemyCastle(wizard);
      break;
    case 8:
    case 9:
    case 13:
      AiChaseAndCast(wizard);
      break;
    case 11:
      AiReturnToCastle(wizard);
      break;
    case 12:
      AiWander(wizard);
      break;
    case 14:
      AiDuelWizard(wizard);
      break;
    default:
      break;
  }
}
