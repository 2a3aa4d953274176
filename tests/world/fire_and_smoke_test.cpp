/*
 * Drives fire, smoke, fire-ring, blast and strike effects one turn at a time in an EffectWorld and
 * checks what each leaves behind. The checks cover the fire's lifetime and the things it throws,
 * puff drift and the seed step of the emitters, ring numbers, filled damage slots on a wizard, and
 * the palette flash and timers a strike sets. The strike tests use a wizard from SpawnWizard so
 * that RecordOf can reach its WizardRecord.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/screen_state.h"
#include "engine/world/thing_table.h"
#include "tests/support/spell_wizards.h"
#include "tests/world/terrain_effects_fixture.h"

namespace {

using namespace terrain_effects_fixture;

TEST(Fire, GrowsShrinksThrowingCloudsAndDiesOnWaterStillBurning) {
  struct Case {
    const char* name;
    bool madeByEffect;
    bool water;
  } cases[] = {
      {"own fire", false, false}, {"spawned fire", true, false}, {"on water", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectWorld w;
    if (c.water) {
      w.world.SetTile(40, 40, 0);
    }
    Thing* fire = w.Effect(6, 6, 40, 40, 30);
    // Checked again at the end: the fire must be back at 228 after growing and shrinking.
    fire->word_0x5A_90 = 228;
    fire->word_0x2A_42 = 50;
    fire->struct_byte_0xc_12_15 |= c.madeByEffect ? 0x80 : 0;
    fire->array_0x52_82.pitch = fire->array_0x52_82.roll = 0x110;
    fire->array_0x52_82.fov = 0x600;
    // A thing on the fire's cell at ground height; its dword_0x5E_94 slot must fill in every case,
    // water included.
    Thing* victim = w.world.Spawn(5, 4, 32, {At(40), At(40), kGround * 32});
    victim->byte_0x38_56 = 1;
    victim->array_0x52_82.pitch = victim->array_0x52_82.roll = victim->array_0x52_82.fov = 100;
    const int turns = TurnsUntilDead(fire, 100);
    const uint32_t lastStep = fire->dword_0x10_16;
    EXPECT_GT(victim->str_0x5E_94.dword_0x5E_94, 0u);
    if (c.water) {
      // On water the fire dies in its first turn, yet the check above shows it still reached the
      // victim.
      EXPECT_EQ(turns, 1);
      continue;
    }
    EXPECT_EQ(turns, 32);     // dies when the life before the turn was negative
    EXPECT_EQ(lastStep, 0u);  // grown to 7 and shrunk back
    EXPECT_EQ(+fire->word_0x5A_90, 228);
    // Only a fire without bit 0x80 leaves things that LiveThings(10, 14) finds.
    EXPECT_EQ(LiveThings(10, 14).empty(), c.madeByEffect);
  }
}

TEST(Smoke, PuffsDriftDownToThirtyAndStopAfterTheirFifteenthTurn) {
  EffectWorld w;
  Thing* puff = w.Effect(67, 13, 70, 70, 40);
  // Drift starts at 512 east per turn and falls each turn until it is 30 on the 15th turn.
  puff->word_0x86_134 = 512;
  puff->word_0x1C_28 = 512;  // east
  puff->word_0x5A_90 = 67;
  std::vector<int> drift;
  uint16_t x = puff->array_0x4C_76.x;
  for (int turn = 1; turn <= 17; ++turn) {
    Turn(puff);
    // The per-turn change of x, so drift[k] is the move made on turn k + 1.
    drift.push_back(puff->array_0x4C_76.x - x);
    x = puff->array_0x4C_76.x;
  }
  EXPECT_EQ(drift[0], 512);
  EXPECT_EQ(drift[14], 30);
  EXPECT_EQ(drift[15], 0);  // the 16th turn
  EXPECT_EQ(drift[16], 0);
  EXPECT_EQ(+puff->word_0x86_134, 30);
  EXPECT_EQ(+puff->word_0x5A_90, 74);
  EXPECT_EQ(w.world.CheckInvariants(), "");
}

TEST(Smoke, BothEmittersStepTheGameSeed) {
  for (const uint8_t model : {59, 60}) {
    EffectWorld w;
    Thing* emitter = w.Effect(model, model == 59 ? 64 : 65, 70, 70, 10);
    // A known seed, so that one step of seed * 9377 + 9439 can be checked: 1234 * 9377 + 9439 =
    // 11,580,657.
    D41A0_0.dword_0x8 = 1234;
    Turn(emitter);
    EXPECT_EQ(+D41A0_0.dword_0x8, 1234u * 9377u + 9439u) << +model;
    // Model 59 emits state-13 puffs and model 60 state-14 ones; exactly one appears here, with
    // dword_0x8 at 32.
    const std::vector<Thing*> puffs = LiveThings(10, model == 59 ? 13 : 14);
    ASSERT_EQ(puffs.size(), 1u);
    EXPECT_EQ(+puffs[0]->dword_0x8, 32);
  }
}

TEST(FireRings, StepTheirRingNumbersAndTheLesserRingOutlivesItsLife) {
  struct Case {
    uint8_t state;
    int32_t life;
    std::vector<uint32_t> rings;
    bool diesAtTheEnd;
  } cases[] = {{17, 10, {2, 4, 6, 8, 10, 1, 3, 5, 7, 9}, true}, {58, 6, {2, 4, 6, 1, 3, 5}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(+c.state);
    EffectWorld w;
    Thing* ring = w.Effect(17, c.state, 80, 80, c.life);
    ring->word_0x2A_42 = 3000;
    std::vector<uint32_t> rings;
    // One turn per point of life, recording dword_0x10_16 after each turn.
    for (int turn = 0; turn < c.life; ++turn) {
      Turn(ring);
      rings.push_back(+ring->dword_0x10_16);
    }
    EXPECT_EQ(rings, c.rings);
    EXPECT_FALSE(LiveThings(10, 0).empty());  // flames
    Turn(ring);
    EXPECT_EQ(Dead(ring), c.diesAtTheEnd);
    // A further turn must not change the ring number, whether or not the ring is dead.
    Turn(ring);
    EXPECT_EQ(+ring->dword_0x10_16, c.rings.back());  // nothing more
  }
}

TEST(Blasts, FillTheirSlotOfTheThingsTheyTouch) {
  struct Case {
    uint8_t state;
    // Reads the slot that each blast state is expected to fill.
    uint32_t (*amount)(const ThingInteractionSlots&);
  } cases[] = {{23, [](const ThingInteractionSlots& s) { return s.dword_0x5E_94; }},
               {25, [](const ThingInteractionSlots& s) { return s.dword_0x70_112; }},
               {26, [](const ThingInteractionSlots& s) -> uint32_t { return s.word_0x76_118; }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(+c.state);
    EffectWorld w;
    Thing* blast = w.Effect(c.state, c.state, 90, 90, 3);
    // 25 is set in both word_0x2A_42 and byte_0x46_70; the check below expects 25 in the state's
    // slot.
    blast->word_0x2A_42 = 25;
    blast->byte_0x46_70 = 25;
    blast->array_0x52_82.pitch = blast->array_0x52_82.roll = blast->array_0x52_82.fov = 0x200;
    Thing* wizard = w.world.Spawn(3, 0, 0, {At(90), At(90), 0});
    wizard->byte_0x38_56 = 0xFF;
    wizard->word_0x1A_26 = 99;
    wizard->array_0x52_82.pitch = wizard->array_0x52_82.roll = wizard->array_0x52_82.fov = 100;
    // One turn, with a wizard standing on the blast's cell.
    Turn(blast);
    EXPECT_EQ(c.amount(wizard->str_0x5E_94), 25u);
  }
}

TEST(Strikes, StackingFlashesGrowThreeTimesThenOnlyRenewTheTimer) {
  EffectWorld w;
  Thing* wizard = SpawnWizard(w.world, {});
  WizardRecord& record = RecordOf(wizard);
  std::vector<int> flashes;
  // Each strike is a fresh model-65 effect in state 70, aimed at the wizard through word_0x96_150.
  // PaletteEffectAmount and the move timer are zeroed first, so each turn's values stand alone.
  for (int strikes = 0; strikes < 4; ++strikes) {
    PaletteEffectAmount = 0;
    Thing* strike = w.Effect(65, 70, 10, 10, 1);
    strike->word_0x96_150 = static_cast<uint16_t>(ThingIndex(wizard));
    record.moveSpeedCounter_0x14D_333 = 0;
    Turn(strike);
    EXPECT_TRUE(Dead(strike));
    EXPECT_EQ(+record.moveSpeedCounter_0x14D_333, 8);
    flashes.push_back(+PaletteEffectAmount);
  }
  // The flash grows by 57 with each strike (142, 199, 256), then the fourth strike adds nothing,
  // though it still resets the timer to 8.
  EXPECT_EQ(flashes, (std::vector<int>{142, 199, 256, 0}));
  EXPECT_EQ(+PaletteEffect, 3);
  EXPECT_EQ(+record.moveSpeed_0x14C_332, 3);
  // moveBoost is read as signed: -80.
  EXPECT_EQ(static_cast<int16_t>(record.moveBoost_0x1E_30), -80);
}

TEST(Strikes, ShakingStrikeHurtsOnceAndSetsItsTimerEveryTime) {
  EffectWorld w;
  Thing* wizard = SpawnWizard(w.world, {});
  WizardRecord& record = RecordOf(wizard);
  // Two shaking strikes: the damage of 40 from word_0x2A_42 lands once, while the timer of 10 is
  // set both times.
  for (int strikes = 0; strikes < 2; ++strikes) {
    Thing* strike = w.Effect(66, 71, 10, 10, 1);
    strike->word_0x96_150 = static_cast<uint16_t>(ThingIndex(wizard));
    strike->word_0x2A_42 = 40;
    record.mobilizeCounter2_0x150_336 = 0;
    Turn(strike);
    EXPECT_EQ(+record.mobilizeCounter2_0x150_336, 10);
  }
  EXPECT_EQ(wizard->str_0x5E_94.dword_0x5E_94, 40u);
  // The damage slot names kOwner as its source.
  EXPECT_EQ(+wizard->str_0x5E_94.word_0x62_98, kOwner);
}

}  // namespace
