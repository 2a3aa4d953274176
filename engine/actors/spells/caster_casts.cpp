// The spells that act on their caster: healing, shields, reflection, teleport, invisibility
// and the map spell. They follow the cast protocol with their own launch and per-turn work.
#include <algorithm>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/actors/spells/cast_protocol.h"
#include "engine/actors/spells/spells.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_state.h"
#include "engine/world/collisions.h"
#include "engine/world/terrain_generator.h"
#include "engine/world/world.h"

namespace {

// Bits of struct_byte_0xc_12_15 that the casts below set and clear on the wizard or on a ridden
// creature.
constexpr uint32_t kHiddenFlag = 0x1;
constexpr uint32_t kReflectFlag = 0x10;
constexpr uint32_t kNotTargetFlag = 0x20;
constexpr uint32_t kShieldFlag = 0x4000;
constexpr uint32_t kDeflectFlag = 0x8000;
constexpr uint32_t kStrongShieldFlag = 0x400000;
constexpr uint32_t kSpeedSoundFlag = 0x80;

// A signed view of the 16-bit timer, so a wrapped 0xFFFF reads as -1 and counts as ended.
int16_t Timer(const Thing& spell) { return static_cast<int16_t>(spell.word_0x2E_46); }
uint16_t IndexOf(const Thing& thing) { return static_cast<uint16_t>(ThingIndex(&thing)); }
// The parameter of the level row for this spell's kind at its current level byte.
uint8_t Parameter(const Thing& spell) {
  return SpellLevel(spell.subtype_0x40_64, spell.byte_0x46_70).parameter;
}
// The guard is tested every turn, the mana shortfall only on the launch tick.
bool Aborts(const Thing& spell, const Caster& caster, bool launchTick) {
  return CastGuardFails(spell, caster) || (launchTick && CastManaShort(spell, caster));
}

// The point beside castle `castle` the caster lands on.
Axis3D BesideCastle(const Thing& castle, uint16_t heading) {
  // The angle lies 204 units back from the wizard's heading; with the -448 factor a table value of
  // 65536 puts the wizard 448 units from the castle's centre, opposite the direction AimPoint
  // takes for that angle.
  const int angle = (heading - 204) & kAngleMask;
  Axis3D at = castle.array_0x4C_76;
  at.x = static_cast<uint16_t>(at.x + ((SineTable[angle] * -448) >> 16));
  at.y = static_cast<uint16_t>(at.y - ((SineTable[angle + 512] * -448) >> 16));
  return at;
}

// Records the starting point in axis_0x9A_154x, steps the spell's own generator, and moves the
// caster a quarter of the table value along the new angle. The memory goes back to 0, so a
// following parameter-1 cast goes out again instead of coming back.
void RandomJump(Thing& spell, Thing& caster) {
  spell.axis_0x9A_154x = caster.array_0x4C_76;
  spell.word_0x14_20 = NextGeneratorState(spell.word_0x14_20);
  const int a = spell.word_0x14_20 & kAngleMask;
  Axis3D to = caster.array_0x4C_76;
  to.x = static_cast<uint16_t>(to.x + ((SineTable[a] << 14) >> 16));
  to.y = static_cast<uint16_t>(to.y - ((SineTable[a + 512] << 14) >> 16));
  MoveThingTo(&caster, to);
  spell.word_0x96_150 = 0;
}

// Another player's castle for try `t` of parameter 2 (t 2..9: player t - 2), or null.
Thing* RivalCastle(int t, const WizardRecord& own) {
  if (t == 1) {
    return nullptr;
  }
  if (t < 1 || t > 9) {
    return WizardCastle(own);
  }
  const int player = t - 2;
  if (player == own.playerColorIndex_0x38_56 || player >= D41A0_0.NumberOfPlayers_0xe) {
    return nullptr;
  }
  const PlayerRecord& record = D41A0_0.array_0x2BDE[player];
  if (WizardAt(record.playerIndex_0x00a_2BE4_11240) == nullptr) {
    return nullptr;
  }
  return WizardCastle(record.dword_0x3E6_2BE4_12228);
}

// True when the caster jumped at random (no sound then).
bool Teleport(Thing& spell, const Caster& caster) {
  Thing& wizard = *caster.thing;
  Thing* castle = WizardCastle(*caster.record);
  switch (Parameter(spell)) {
    case 0:
      spell.word_0x96_150 = 0;
      if (castle) {
        MoveThingTo(&wizard, BesideCastle(*castle, wizard.word_0x1C_28));
        return false;
      }
      RandomJump(spell, wizard);
      return true;
    case 1:
      if (!castle) {
        RandomJump(spell, wizard);
        return true;
      }
      // Memory 1 means the last cast went out: this one returns to the saved point and clears the
      // memory.
      if (spell.word_0x96_150 == 1) {
        MoveThingTo(&wizard, spell.axis_0x9A_154x);
        spell.word_0x96_150 = 0;
      } else {
        spell.axis_0x9A_154x = wizard.array_0x4C_76;
        MoveThingTo(&wizard, BesideCastle(*castle, wizard.word_0x1C_28));
        spell.word_0x96_150 = 1;
      }
      return false;
    case 2:
      // Nine tries cover the whole 0..8 cycle once, so the random jump comes only when no value
      // yields a castle. Trace: memory 0 lands at the caster's own castle and leaves 1; the next
      // cast passes over 1 and goes on to player 0.
      for (int tries = 0; tries < 9; ++tries) {
        Thing* found = RivalCastle(spell.word_0x96_150, *caster.record);
        // kept: the memory advances on every try, the successful one too, and wraps at 9.
        spell.word_0x96_150 = static_cast<uint16_t>(spell.word_0x96_150 + 1);
        if (spell.word_0x96_150 >= 9) {
          spell.word_0x96_150 = 0;
        }
        if (found) {
          MoveThingTo(&wizard, BesideCastle(*found, wizard.word_0x1C_28));
          return false;
        }
      }
      RandomJump(spell, wizard);
      return true;
    // Other parameters move nothing but return false, so the teleport sound still plays.
    default:
      return false;
  }
}

}  // namespace

// A spent timer or a missing caster only cools down. direction follows the sign of the record's
// speed and base is the wizard's speed word, both read before this turn changes anything.
void CastSpell3(Thing* spell) {
  const Caster caster = CasterOf(*spell);
  if (Timer(*spell) <= 0 || caster.thing == nullptr) {
    CoolDownCast(*spell);
    return;
  }
  Thing& wizard = *caster.thing;
  WizardRecord& record = *caster.record;
  const int16_t direction = static_cast<int16_t>(record.speed_0xc_12) >= 0 ? 1 : -1;
  const int16_t base = static_cast<int16_t>(wizard.word_0x84_132);
  const int soundTurns = wizard.subtype_0x40_64 == 1 ? 64 : 2;
  const bool launchTick = AtLaunchTick(*spell);
  if (Aborts(*spell, caster, launchTick)) {
    // kept: without a speed change the timer stays, and the later turns boost for free.
    if (record.word_0xe_14 != 0) {
      spell->word_0x2E_46 = 1;
    }
  } else if (record.word_0xe_14 != 0) {
    spell->word_0x2E_46 = 1;  // the player changed the wanted speed
  } else {
    if (launchTick && !(spell->struct_byte_0xc_12_15 & kSpeedSoundFlag)) {
      spell->struct_byte_0xc_12_15 |= kSpeedSoundFlag;
      RequestThingSound(IndexOf(wizard), -1, 19);
    }
    // The flag set at launch blocks another sound request until the timer reaches the duration
    // minus soundTurns: a duration of 100 on a wizard of subtype 0 clears it at 98.
    if (Timer(*spell) == static_cast<int16_t>(spell->word_0x30_48 - soundTurns)) {
      spell->struct_byte_0xc_12_15 &= ~kSpeedSoundFlag;
    }
    const int16_t factor = static_cast<int16_t>(spell->word_0x2A_42);
    if (launchTick) {
      SpellAwardExperience(IndexOf(wizard), 3, 1);
    }
    // The launch turn uses one more than the factor: factor 3, base 200 and forward motion give
    // 800 at launch and 600 on later turns, written to both the record and the wizard.
    const auto speed = static_cast<uint16_t>((launchTick ? factor + 1 : factor) * direction * base);
    record.speed_0xc_12 = wizard.word_0x82_130 = speed;
    // A trail is made whenever the low two bits of byte_0x3E_62 are 0; it takes the wizard's
    // word_0x1A_26 and has its dword_0x8 quadrupled.
    if ((spell->byte_0x3E_62 & 3) == 0) {
      Axis3D at = wizard.array_0x4C_76;
      if (Thing* trail = CreateFromCreationRow(10, 2, at)) {
        trail->word_0x1A_26 = wizard.word_0x1A_26;
        trail->dword_0x8 = static_cast<int32_t>(static_cast<uint32_t>(trail->dword_0x8) * 4);
      }
    }
    DebitCast(*spell, wizard, launchTick);
  }
  // The decrement runs on every path, so a timer set to 1 above ends the boost in this same call.
  spell->word_0x2E_46 = static_cast<uint16_t>(spell->word_0x2E_46 - 1);
  if (spell->word_0x2E_46 == 0) {
    // At 0 the speed returns to base in the kept direction, the sound flag clears and the pending
    // level applies.
    record.speed_0xc_12 = wizard.word_0x82_130 = static_cast<uint16_t>(base * direction);
    spell->struct_byte_0xc_12_15 &= ~kSpeedSoundFlag;
    ApplyPendingSpellLevel(*spell);
  }
  CoolDownCast(*spell);
}

namespace {

// Sets or clears only kHiddenFlag, leaving the other bits as they are.
void Show(Thing& thing, bool shown) {
  thing.struct_byte_0xc_12_15 = shown ? thing.struct_byte_0xc_12_15 & ~kHiddenFlag
                                      : thing.struct_byte_0xc_12_15 | kHiddenFlag;
}

// Experience is awarded before the creature is made, so it counts even when creation fails and no
// flag changes. The creature comes from class 5 at the level's parameter, owned by the wizard and
// sharing its word_0x1A_26, and its index stays in spell.word_0x96_150.
void Transform(Thing& spell, const Caster& caster) {
  Thing& wizard = *caster.thing;
  SpellAwardExperience(IndexOf(wizard), 4, 1);
  Axis3D at = wizard.array_0x4C_76;
  Thing* creature = CreateFromCreationRow(5, Parameter(spell), at);
  if (creature == nullptr) {
    return;
  }
  creature->byte_0x49_73 = 12;  // ride
  creature->byte_0x45_69 = static_cast<uint8_t>(creature->subtype_0x40_64 * 8 + 7);
  creature->word_0x28_40 = IndexOf(wizard);
  creature->word_0x1A_26 = wizard.word_0x1A_26;
  spell.word_0x96_150 = IndexOf(*creature);
  // The creature starts hidden and the wizard hidden and untargetable; only a wizard that is not
  // local shows the creature again, so for a local wizard it stays hidden here.
  Show(*creature, false);
  wizard.struct_byte_0xc_12_15 |= kHiddenFlag | kNotTargetFlag;
  if (!IsLocalWizard(*caster.record)) {
    Show(*creature, true);
  }
  RequestThingSound(IndexOf(wizard), -1, 60);
}

// Others see the transformation flicker in its first and last turns.
void Flicker(const Thing& spell, Thing& wizard) {
  Thing* creature = RiddenCreature(spell);
  if (creature == nullptr) {
    return;
  }
  // Only the low bytes of the timer and duration count. Flicker runs before the decrement, so t
  // goes from d down to 1. With d = 100: t 100 gives n 0 (creature shown, wizard hidden), t 99
  // gives n 1 (swapped), and so on to t 94; t 93..7 return at once; t 6..1 alternate again. A
  // duration under 7 flickers for the whole cast.
  const auto t = static_cast<uint8_t>(spell.word_0x2E_46);
  const auto d = static_cast<uint8_t>(spell.word_0x30_48);
  int n;
  if (t > d - 7) {
    n = d - t;
  } else if (t < 7) {
    n = t;
  } else {
    return;
  }
  Show(*creature, n % 2 == 0);
  Show(wizard, n % 2 != 0);
}

}  // namespace

void CastSpell4(Thing* spell) {
  const Caster caster = CasterOf(*spell);
  if (caster.thing && Timer(*spell) > 0) {
    Thing& wizard = *caster.thing;
    const bool launchTick = AtLaunchTick(*spell);
    // An abort sets the timer to 1, so the decrement below ends the cast and FinishSpellCast runs
    // this turn.
    if (Aborts(*spell, caster, launchTick)) {
      spell->word_0x2E_46 = 1;
    } else {
      if (launchTick) {
        Transform(*spell, caster);
      }
      DebitCast(*spell, wizard, launchTick);
    }
    // Only a wizard that is not local flickers.
    if (!IsLocalWizard(*caster.record)) {
      Flicker(*spell, wizard);
    }
    spell->word_0x2E_46 = static_cast<uint16_t>(spell->word_0x2E_46 - 1);
    if (spell->word_0x2E_46 == 0) {
      FinishSpellCast(*spell);
    }
  }
  CoolDownCast(*spell);
}

void CastHealSpell(Thing* spell) {
  if (Timer(*spell) > 0) {
    const Caster caster = CasterOf(*spell);
    if (caster.thing) {
      const bool launchTick = AtLaunchTick(*spell);
      // Unlike the other casts, the mana shortfall is tested every turn, not only at launch.
      if (CastGuardFails(*spell, caster) || CastManaShort(*spell, caster)) {
        spell->word_0x2E_46 = 1;
      } else {
        Thing& wizard = *caster.thing;
        if (launchTick) {
          RequestThingSound(IndexOf(wizard), -1, 25);
        }
        // kept: a turn at full life neither heals, charges nor stops the regeneration.
        if (wizard.dword_0x8 < wizard.dword_0x4) {
          if (launchTick) {
            SpellAwardExperience(IndexOf(wizard), 5, 1);
          }
          // Heals a share of maximum life each turn, capped at the maximum: a maximum of 10000 and
          // word_0x2A_42 of 5 give 500 a turn; 64-bit arithmetic keeps the product from
          // overflowing.
          const int64_t gain = int64_t{wizard.dword_0x4} * spell->word_0x2A_42 / 100;
          wizard.dword_0x8 =
              static_cast<int32_t>(std::min<int64_t>(wizard.dword_0x4, wizard.dword_0x8 + gain));
          // Passing true charges the full cost on every turn that heals, added to a drain already
          // running.
          DebitCast(*spell, wizard, true);
        }
      }
    }
    // The count-down runs even without a caster, so a heal whose owner is gone still runs out.
    CountDownCast(*spell);
  }
  CoolDownCast(*spell);
}

void CastSpell6(Thing* spell) {
  const Caster caster = CasterOf(*spell);
  if (caster.thing && Timer(*spell) > 0) {
    Thing& wizard = *caster.thing;
    const bool launchTick = AtLaunchTick(*spell);
    const uint8_t parameter = Parameter(*spell);
    // Parameter 0 sets the shield flag again every turn and charges as usual; an abort sets the
    // timer to 0 directly, since no later decrement runs in this cast.
    if (parameter == 0) {
      if (!Aborts(*spell, caster, launchTick)) {
        wizard.struct_byte_0xc_12_15 |= kShieldFlag;
        DebitCast(*spell, wizard, launchTick);
        spell->word_0x2E_46 = static_cast<uint16_t>(spell->word_0x2E_46 - 1);
      } else {
        spell->word_0x2E_46 = 0;
      }
    } else if (parameter == 1) {
      if (Aborts(*spell, caster, launchTick)) {
        spell->word_0x2E_46 = 0;
      } else {
        // Parameter 1 sets the strong flag only at launch; DebitCast with false only stops a
        // positive regeneration.
        if (launchTick) {
          wizard.struct_byte_0xc_12_15 |= kStrongShieldFlag;
        }
        spell->word_0x2E_46 = static_cast<uint16_t>(spell->word_0x2E_46 - 1);
        DebitCast(*spell, wizard, false);  // never a cost
      }
    }
    // kept: other parameters do nothing, and the timer never runs down.
    if (spell->word_0x2E_46 == 0) {
      wizard.struct_byte_0xc_12_15 &= ~(kShieldFlag | kStrongShieldFlag);
      ApplyPendingSpellLevel(*spell);
    }
  }
  CoolDownCast(*spell);
}

void CastSpell8(Thing* spell) {
  const Caster caster = CasterOf(*spell);
  if (caster.thing) {
    Thing& wizard = *caster.thing;
    // A spent timer clears both flags on every call, so they stay set until the call after the
    // count-down reaches 0; with no caster nothing clears.
    if (Timer(*spell) <= 0) {
      wizard.struct_byte_0xc_12_15 &= ~(kReflectFlag | kDeflectFlag);
    } else {
      const bool launchTick = AtLaunchTick(*spell);
      if (Aborts(*spell, caster, launchTick)) {
        spell->word_0x2E_46 = 1;
      } else {
        // Parameter 0 deflects, 1 reflects, and any other parameter only charges.
        const uint8_t parameter = Parameter(*spell);
        if (parameter == 0) {
          wizard.struct_byte_0xc_12_15 |= kDeflectFlag;
        } else if (parameter == 1) {
          wizard.struct_byte_0xc_12_15 |= kReflectFlag;
        }
        DebitCast(*spell, wizard, launchTick);
      }
      CountDownCast(*spell);
    }
  }
  CoolDownCast(*spell);
}

void CastSpell10(Thing* spell) {
  const Caster caster = CasterOf(*spell);
  if (caster.thing && Timer(*spell) > 0) {
    Thing& wizard = *caster.thing;
    const bool launchTick = AtLaunchTick(*spell);
    // Experience comes before the guard, so an aborted launch still earns it.
    if (launchTick) {
      SpellAwardExperience(IndexOf(wizard), 10, 1);
    }
    if (Aborts(*spell, caster, launchTick)) {
      spell->word_0x2E_46 = 1;
    } else {
      // The teleport happens once, at launch, and the speed is zeroed; the sound plays unless the
      // jump was random.
      if (launchTick) {
        const bool jumped = Teleport(*spell, caster);
        caster.record->speed_0xc_12 = 0;
        if (!jumped) {
          RequestThingSound(IndexOf(wizard), -1, 22);
        }
      }
      DebitCast(*spell, wizard, launchTick);
    }
    CountDownCast(*spell);
    // The speed is zeroed again when the cast ends.
    if (spell->word_0x2E_46 == 0) {
      caster.record->speed_0xc_12 = 0;
    }
  }
  CoolDownCast(*spell);
}

void CastSpell11(Thing* spell) {
  if (Timer(*spell) > 0) {
    const Caster caster = CasterOf(*spell);
    if (caster.thing) {
      Thing& wizard = *caster.thing;
      const bool launchTick = AtLaunchTick(*spell);
      if (Aborts(*spell, caster, launchTick)) {
        spell->word_0x2E_46 = 1;
      } else {
        // At launch word_0x159_345 drops to 0, the parameter goes into byte_0x1BF_447 and the
        // wizard becomes untargetable.
        if (launchTick) {
          SpellAwardExperience(IndexOf(wizard), 11, 1);
          caster.record->word_0x159_345 = 0;
          caster.record->byte_0x1BF_447 = Parameter(*spell);
          wizard.struct_byte_0xc_12_15 |= kNotTargetFlag;
        } else if (!(wizard.struct_byte_0xc_12_15 & kNotTargetFlag)) {
          spell->word_0x2E_46 = 1;  // another cast made the wizard a target again
        }
        DebitCast(*spell, wizard, launchTick);
      }
      CountDownCast(*spell);
      if (spell->word_0x2E_46 == 0) {
        wizard.struct_byte_0xc_12_15 &= ~kNotTargetFlag;
        caster.record->byte_0x1BF_447 = 0;
      }
    } else {
      // Without a caster the timer still runs down.
      CountDownCast(*spell);
    }
  }
  CoolDownCast(*spell);
}

// Nothing beyond the shared steps: experience at launch, awarded even when the guard then aborts,
// and the charge.
void CastSpell12(Thing* spell) {
  if (Timer(*spell) > 0) {
    const Caster caster = CasterOf(*spell);
    if (caster.thing) {
      const bool launchTick = AtLaunchTick(*spell);
      if (launchTick) {
        SpellAwardExperience(IndexOf(*caster.thing), 12, 1);
      }
      if (Aborts(*spell, caster, launchTick)) {
        spell->word_0x2E_46 = 1;
      } else {
        DebitCast(*spell, *caster.thing, launchTick);
      }
    }
    CountDownCast(*spell);
  }
  CoolDownCast(*spell);
}
