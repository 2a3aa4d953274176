// The cast protocol and the missile spells: the launch on the first cast turn with each kind's
// missile members, the charge and debit, the burst, the pair, and the aborts.
#include <algorithm>
#include <vector>

#include "engine/shell/core/angles.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/world.h"
#include "tests/actors/spell_fixture.h"

namespace {

// The fixture places the caster on flat terrain at 0x8000, 0x8000, 0x200, with the heading 0x55
// and a charge byte of 77. The caster owns a castle holding enough mana for any castle
// requirement.
class SpellCasts : public SpellScene {
 protected:
  SpellCasts() {
    world_.FillTerrain(2, 1);
    caster_ = Wizard({.at = {0x8000, 0x8000, 0x200}});
    caster_->word_0x82_130 = 100;
    caster_->array_0x52_82.fov = 256;
    // The missiles must copy this heading.
    caster_->word_0x1A_26 = 0x55;
    RecordOf(caster_).byte_0x154_340 = 77;
    Thing* castle = world_.Spawn(3, 2, 0, {0x6000, 0x6000, 0});
    castle->dword_0x90_144 = 100000;  // enough for every castle requirement
    RecordOf(caster_).CastleEntityIndex_0x3A_58 = IndexOf(castle);
  }
  // Arms the spell and runs its cast procedure `turns` times; the missiles made.
  std::vector<Thing*> Cast(Thing* spell, int turns = 1) {
    // The cast is armed by setting the turns left to the duration, and the spell is then run
    // through the class-15 procedure for its model.
    spell->word_0x2E_46 = spell->word_0x30_48;
    // Class-9 things that existed before the cast are noted, so only missiles made by the cast are
    // returned.
    std::vector<bool> before(1000);
    for (int i = 1; i < 1000; ++i) {
      before[i] = ThingAt(i).type_0x3F_63 == 9;
    }
    for (int turn = 0; turn < turns; ++turn) {
      CallThingProcedure(ValidUpdateRecordOf(15, spell->byte_0x45_69)->id, spell);
    }
    std::vector<Thing*> made;
    for (int i = 1; i < 1000; ++i) {
      if (ThingAt(i).type_0x3F_63 == 9 && !before[i]) {
        made.push_back(&ThingAt(i));
      }
    }
    return made;
  }
  Thing* caster_ = nullptr;
};

// `raised` means the missile carries the spell's per-turn value; otherwise it is owned by the
// caster. `ground` aims at the terrain 4096 ahead instead of along the line of sight.
struct MissileCase {
  int kind;
  int level;
  int count;
  uint8_t impactClass, impactEntry;
  int16_t sound;
  bool soundAtMissile;
  bool ground;
  bool raised;
};

// One case per kind and level that launches. Each is armed, cast for one turn and then freed, so
// the next case starts with an empty hand.
TEST_F(SpellCasts, EachMissileKindLeavesTheHandWithItsMembersChargedOnce) {
  const std::vector<MissileCase> cases = {
      {0, 0, 1, 10, 0, 9, false, false, true},   {0, 2, 1, 10, 76, 9, false, false, true},
      {1, 1, 1, 10, 54, 40, true, false, true},  {1, 2, 1, 10, 69, 40, true, false, true},
      {1, 0, 1, 10, 12, 40, true, false, true},  {7, 0, 1, 10, 23, 23, false, false, true},
      {7, 1, 1, 9, 9, 9, false, false, true},    {7, 2, 2, 9, 9, 9, false, false, true},
      {9, 1, 1, 10, 17, 15, false, false, true}, {13, 2, 1, 10, 25, 15, false, false, true},
      {14, 1, 1, 10, 26, 9, true, false, true},  {15, 0, 1, 10, 71, 15, false, true, true},
      {16, 1, 1, 10, 11, 15, false, true, true}, {17, 2, 1, 10, 15, 15, false, true, true},
      {18, 0, 1, 10, 9, 15, false, true, true},  {19, 1, 1, 10, 72, 9, true, false, false},
      {20, 2, 1, 10, 67, 15, false, true, true}, {21, 1, 1, 10, 22, 15, false, true, true},
      {23, 2, 1, 10, 78, 15, true, true, true},  {24, 0, 1, 10, 74, 9, true, false, false},
      {25, 2, 1, 10, 89, 15, false, true, true},
  };
  for (const MissileCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " level " << c.level);
    RecordOf(caster_).byte_0x154_340 = 77;
    // The upkeep is set to -5, so a single debit shows as -5 minus the level's cost.
    caster_->dword_0x88_136 = static_cast<uint32_t>(-5);
    Thing* spell = Give(caster_, c.kind, c.level);
    sounds_.Clear();
    const std::vector<Thing*> missiles = Cast(spell);
    ASSERT_EQ(missiles.size(), static_cast<std::size_t>(c.count));
    const SpellLevelValues level = SpellLevel(c.kind, c.level);
    for (Thing* m : missiles) {
      EXPECT_EQ(+m->byte_0x43_67, c.impactClass);
      EXPECT_EQ(+m->byte_0x44_68, c.impactEntry);
      EXPECT_EQ(+m->word_0x26_38, IndexOf(spell));
      EXPECT_EQ(+m->word_0x1A_26, 0x55);
      EXPECT_EQ(+m->word_0x1E_30, 0);
      if (c.raised) {
        EXPECT_EQ(+m->dword_0x90_144, +spell->dword_0x90_144);
      } else {
        EXPECT_EQ(+m->word_0x28_40, IndexOf(caster_));
      }
      if (c.ground) {
        EXPECT_EQ(+m->axis_0x9A_154x.y, 0x8000 - 4096);
        EXPECT_EQ(+m->axis_0x9A_154x.z, TerrainHeightAt(0x8000, 0x8000 - 4096));
      } else {
        // Kinds 9 and 14, and kind 1 at level 0, aim 10,240 ahead; every other kind aims 16,384
        // ahead. With no pitch, the aim point moves only along -y.
        const int reach =
            c.kind == 9 || c.kind == 14 || (c.kind == 1 && c.level == 0) ? 10240 : 16384;
        EXPECT_NEAR(+m->axis_0x9A_154x.y, 0x8000 - reach, 1);
        EXPECT_EQ(+m->axis_0x9A_154x.x, 0x8000);
      }
    }
    // Kind 14 is the only kind that leaves the charge byte at 77.
    const bool usesCharge = c.kind != 14;
    EXPECT_EQ(+RecordOf(caster_).byte_0x154_340, usesCharge ? 0 : 77);
    // At level 2, kind 7 fires a pair. Each missile names the other, both aim at the same point,
    // and their headings differ by 226 on the 2048-step circle.
    if (c.kind == 7 && c.level == 2) {
      EXPECT_EQ(+missiles[0]->word_0x34_52, IndexOf(missiles[1]));
      EXPECT_EQ(+missiles[1]->word_0x34_52, IndexOf(missiles[0]));
      EXPECT_EQ(+missiles[0]->axis_0x9A_154x.y, +missiles[1]->axis_0x9A_154x.y) << "one point";
      EXPECT_EQ((missiles[0]->word_0x1C_28 - missiles[1]->word_0x1C_28) & 0x7FF, 226);
    }
    // Kinds 21 and 25 divide the strength among `parameter` parts, or keep all of it when the
    // parameter is 0.
    if (c.kind == 21 || c.kind == 25) {
      EXPECT_EQ(+missiles[0]->word_0x2A_42,
                level.parameter ? level.Strength32() / level.parameter : level.Strength32());
    }
    ASSERT_FALSE(sounds_.Requests().empty());
    // Only the first sound request is checked. It is made at the first missile or at the caster,
    // depending on the kind.
    const auto [thing, player, sound] = sounds_.Requests().front();
    EXPECT_EQ(sound, c.sound);
    EXPECT_EQ(thing, c.soundAtMissile ? IndexOf(missiles[0]) : IndexOf(caster_));
    EXPECT_EQ(static_cast<int32_t>(caster_->dword_0x88_136), -5 - level.cost) << "debited once";
    for (Thing* m : missiles) {
      FreeThing(m);
    }
    BookOf(caster_).array_0x333_819x.SpellEnabled[c.kind] = 0;
    FreeThing(spell);
  }
}

// The heading circle has 2048 steps, so 512 and 1536 are quarter turns. They send the 16,384 reach
// straight down or straight up with no move along y.
TEST_F(SpellCasts, AimPointFollowsThePitch) {
  struct Case {
    uint16_t pitch;
    int dz;
    int dy;
  };
  // Kind 24 aims 16,384 ahead, kind 9 10,240.
  for (const Case& c : {Case{0, 0, -16384}, Case{512, -16384, 0}, Case{1536, 16384, 0}}) {
    SCOPED_TRACE(c.pitch);
    caster_->word_0x1E_30 = c.pitch;
    Thing* spell = Give(caster_, 24);
    const std::vector<Thing*> missiles = Cast(spell);
    ASSERT_EQ(missiles.size(), 1u);
    EXPECT_NEAR(static_cast<int16_t>(missiles[0]->axis_0x9A_154x.z - 0x200), c.dz, 1);
    EXPECT_NEAR(static_cast<int16_t>(missiles[0]->axis_0x9A_154x.y - 0x8000), c.dy, 1);
    EXPECT_EQ(+missiles[0]->word_0x1E_30, c.pitch);
    FreeThing(missiles[0]);
    BookOf(caster_).array_0x333_819x.SpellEnabled[24] = 0;
    FreeThing(spell);
  }
}

TEST_F(SpellCasts, TheProtocolAbortsCountsDownAndAppliesAPendingLevel) {
  Thing* spell = Give(caster_, 9);
  const int duration = spell->word_0x30_48;
  // Short mana at the launch tick: aborted, nothing charged, ready again at once.
  caster_->dword_0x90_144 = static_cast<uint32_t>(spell->dword_0x8C_140 - 1);
  caster_->dword_0x88_136 = 3;
  EXPECT_TRUE(Cast(spell).empty());
  EXPECT_EQ(+spell->word_0x2E_46, 0);
  EXPECT_EQ(+caster_->dword_0x88_136, 3u);
  // A launch: the regeneration of later turns stops; a level change waits for the end.
  caster_->dword_0x90_144 = 100000;
  EXPECT_EQ(Cast(spell).size(), 1u);
  EXPECT_EQ(static_cast<int32_t>(caster_->dword_0x88_136),
            -static_cast<int32_t>(spell->dword_0x8C_140));
  // The level change made during the cast waits as 3, level 2 plus one.
  SetSpellThingLevel(spell, 2);
  EXPECT_EQ(+spell->word_0x2C_44, 3);
  caster_->dword_0x88_136 = 40;
  // After the launch, the next turn sets the upkeep of 40 to 0 instead of adding to it.
  CallThingProcedure(ValidUpdateRecordOf(15, 27)->id, spell);
  EXPECT_EQ(+caster_->dword_0x88_136, 0u);
  // With the launch turn and the turn above, these make `duration` turns in all. At the end the
  // pending level 2 takes effect and the pending value is cleared.
  for (int turn = 2; turn < duration; ++turn) {
    CallThingProcedure(ValidUpdateRecordOf(15, 27)->id, spell);
  }
  EXPECT_EQ(+spell->word_0x2E_46, 0);
  EXPECT_EQ(+spell->byte_0x46_70, 2);
  EXPECT_EQ(+spell->word_0x2C_44, 0);
  // The guard: a castle requirement without a castle aborts; no owner only counts down.
  spell->dword_0x88_136 = 10;
  RecordOf(caster_).CastleEntityIndex_0x3A_58 = 0;
  EXPECT_TRUE(Cast(spell).empty());
  EXPECT_EQ(+spell->word_0x2E_46, 0);
  // Without an owner the cast does nothing but count down, and the cool-down in word_0x36_54 still
  // drops by one.
  spell->word_0x28_40 = 0;
  spell->word_0x36_54 = 5;
  spell->word_0x2E_46 = 3;
  CallThingProcedure(ValidUpdateRecordOf(15, 27)->id, spell);
  EXPECT_EQ(+spell->word_0x2E_46, 2);
  EXPECT_EQ(+spell->word_0x36_54, 4) << "the cool-down runs every turn";
}

// With a duration of 0 the spell is never armed, so no missile is launched.
TEST_F(SpellCasts, ADurationOfZeroLaunchesNothing) {
  SpellTableWriter writer;
  SpellLevelValues v = writer.Level(16, 0);
  v.duration = 0;
  writer.SetLevel(16, 0, v);
  table_.Use(writer);
  Thing* spell = Give(caster_, 16);
  EXPECT_TRUE(Cast(spell).empty());
  EXPECT_EQ(+spell->word_0x2E_46, 0);
}

TEST_F(SpellCasts, ASecondPressOfKindOneFiresOneExtraMissileAtLevelsOneAndTwo) {
  for (int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    Thing* spell = Give(caster_, 1, level);
    std::vector<Thing*> first = Cast(spell);
    ASSERT_EQ(first.size(), 1u);
    // A second press with 0x100 is accepted. It is followed by four turns with the charge byte
    // refilled to 9 each time.
    EXPECT_EQ(WizardHandCast(caster_, spell, 0x100), 1);
    std::vector<Thing*> more;
    for (int turn = 0; turn < 4; ++turn) {
      RecordOf(caster_).byte_0x154_340 = 9;
      CallThingProcedure(ValidUpdateRecordOf(15, 3)->id, spell);
    }
    int extra = 0;
    for (int i = 1; i < 1000; ++i) {
      Thing& t = ThingAt(i);
      if (t.type_0x3F_63 == 9 && &t != first[0]) {
        ++extra;
        // The extra missile has charge 200 and impact entry 12. Level 0 makes none.
        EXPECT_EQ(+t.dword_0x10_16, 200u);
        EXPECT_EQ(+t.byte_0x44_68, 12);
        FreeThing(&t);
      }
    }
    EXPECT_EQ(extra, level == 0 ? 0 : 1);
    FreeThing(first[0]);
    BookOf(caster_).array_0x333_819x.SpellEnabled[1] = 0;
    FreeThing(spell);
  }
}

// The charge is (strength × 256)², kept to 32 bits. Strength 1 gives 65,536 and 255 gives
// 4,261,478,400, while 256 gives 65,536², which is 2³², and wraps to 0.
TEST_F(SpellCasts, KindOnesChargeIsTheLowBitsOfTheSquare) {
  for (int16_t strength : {1, 255, 256}) {
    SCOPED_TRACE(strength);
    SpellTableWriter writer;
    SpellLevelValues v = writer.Level(1, 1);
    v.strength = strength;
    writer.SetLevel(1, 1, v);
    table_.Use(writer);
    Thing* spell = Give(caster_, 1, 1);
    const std::vector<Thing*> missiles = Cast(spell);
    ASSERT_EQ(missiles.size(), 1u);
    const uint32_t s = static_cast<uint32_t>(strength) * 256;
    EXPECT_EQ(+missiles[0]->dword_0x10_16, s * s);
    FreeThing(missiles[0]);
    BookOf(caster_).array_0x333_819x.SpellEnabled[1] = 0;
    FreeThing(spell);
  }
}

}  // namespace

namespace {

TEST_F(SpellCasts, PlacedObjectsAndTurretsMakeTheirKindsMissile) {
  struct Case {
    int kind;
    uint8_t parameter;
    uint8_t impact;
    int16_t sound;
    bool made;
  };
  // Placed objects of kind 7 only launch for parameters 0 to 2. Kind 3 and kind 26 make nothing at
  // all.
  const Case cases[] = {{0, 1, 0, 9, true},    {0, 2, 76, 9, true},   {7, 0, 23, 23, true},
                        {7, 1, 9, 9, true},    {7, 2, 9, 9, true},    {7, 3, 0, 0, false},
                        {7, 255, 0, 0, false}, {21, 4, 22, 15, true}, {25, 0, 89, 15, true},
                        {3, 0, 0, 0, false},   {26, 0, 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", parameter " << +c.parameter);
    SpellLevelValues level;
    level.strength = 1000;
    level.parameter = c.parameter;
    Axis3D at{0x7000, 0x7000, 0};
    sounds_.Clear();
    // The 20,000 passed in is cut to a speed of 8192 on the missile.
    Thing* missile = CastSpellEffect(caster_, at, c.kind, level, 20000, true);
    ASSERT_EQ(missile != nullptr, c.made);
    if (!missile) {
      EXPECT_TRUE(sounds_.Sounds().empty()) << "nothing made, nothing heard";
      continue;
    }
    EXPECT_EQ(+missile->byte_0x44_68, c.impact);
    EXPECT_EQ(+missile->word_0x82_130, 8192) << "speed limited";
    EXPECT_EQ(sounds_.Sounds(), std::vector<int16_t>{c.sound});
    if (c.kind == 21) {
      // Kind 21 splits its strength of 1000 into 4 parts of 250, and the missile's level byte
      // takes the parameter of 4.
      EXPECT_EQ(+missile->word_0x2A_42, 250);
      EXPECT_EQ(+missile->byte_0x46_70, 4);
    }
    FreeThing(missile);
  }
}

// Kind 7's cast from the hand and its placed object launch for the same parameters.
TEST_F(SpellCasts, KindSevensCastAndPlacedObjectLaunchForTheSameParameters) {
  // For each parameter, the cast from the hand and the placed object either both launch or both
  // fail, and only parameters up to 2 launch.
  for (const uint8_t parameter : {0, 1, 2, 3, 200}) {
    SCOPED_TRACE(+parameter);
    SpellTableWriter writer;
    SpellLevelValues values = writer.Level(7, 1);
    values.parameter = parameter;
    writer.SetLevel(7, 1, values);
    table_.Use(writer);
    Thing* spell = Give(caster_, 7, 1);
    const std::vector<Thing*> cast = Cast(spell);
    Axis3D at{0x7000, 0x7000, 0};
    Thing* placed = CastSpellEffect(caster_, at, 7, values, 0, false);
    EXPECT_EQ(placed != nullptr, !cast.empty());
    EXPECT_EQ(!cast.empty(), parameter <= 2);
    for (Thing* missile : cast) {
      FreeThing(missile);
    }
    if (placed != nullptr) {
      FreeThing(placed);
    }
    BookOf(caster_).array_0x333_819x.SpellEnabled[7] = 0;
    FreeThing(spell);
  }
}

}  // namespace

namespace {

// With a castle, the missile builds on it (class 10 entry 43) and carries the castle's index.
// Without one, it is the class 3 model 2 thing that founds a castle.
TEST_F(SpellCasts, TheCastleSpellBuildsOnTheCastleOrFoundsOne) {
  struct Case {
    bool castle;
    uint32_t castleLevel;
    uint8_t impactClass, impactEntry;
    int entry;  // of array_0x24E_590 written, -1: none
  };
  // At castle level 2, entries 3 and 12 of array_0x24E_590 are written. With no castle, entries 1
  // and 10 are written. At castle level 9 nothing is written.
  const Case cases[] = {{true, 2, 10, 43, 3}, {false, 0, 3, 2, 1}, {true, 9, 10, 43, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.castle << " " << c.castleLevel);
    WizardRecord& record = RecordOf(caster_);
    // 0xEE marks entries that were not written.
    std::fill(std::begin(record.array_0x24E_590), std::end(record.array_0x24E_590), 0xEE);
    Thing& castle = ThingAtIndex(record.CastleEntityIndex_0x3A_58);
    castle.dword_0x10_16 = c.castleLevel;
    const uint16_t castleIndex = record.CastleEntityIndex_0x3A_58;
    if (!c.castle) {
      record.CastleEntityIndex_0x3A_58 = 0;
    }
    caster_->dword_0x90_144 = 400000000;  // the cost follows the castle's level
    Thing* spell = Give(caster_, 2, 2);
    // Three turns are run, yet the turns left stay at duration minus one.
    const std::vector<Thing*> missiles = Cast(spell, 3);
    ASSERT_EQ(missiles.size(), 1u);
    EXPECT_EQ(+missiles[0]->byte_0x43_67, c.impactClass);
    EXPECT_EQ(+missiles[0]->byte_0x44_68, c.impactEntry);
    EXPECT_EQ(+missiles[0]->word_0x96_150, c.castle ? castleIndex : 0);
    EXPECT_EQ(+spell->word_0x2E_46, spell->word_0x30_48 - 1) << "held until the castle grows";
    for (int i = 0; i < 19; ++i) {
      // Only entry `c.entry` and the one nine places after it may change out of the 19.
      const bool written = c.entry >= 0 && (i == c.entry || i == c.entry + 9);
      EXPECT_EQ(record.array_0x24E_590[i] != 0xEE, written) << i;
    }
    record.CastleEntityIndex_0x3A_58 = castleIndex;
    FreeThing(missiles[0]);
    BookOf(caster_).array_0x333_819x.SpellEnabled[2] = 0;
    FreeThing(spell);
  }
}

// With no free thing slot the missile cannot be made. The turns left stay at the full duration and
// the cast is retried.
TEST_F(SpellCasts, TheCastleSpellRetriesAFailedMissileChargingEachTurn) {
  Thing* spell = Give(caster_, 2);
  while (AllocThing() != nullptr) {
  }
  caster_->dword_0x88_136 = 0;
  EXPECT_TRUE(Cast(spell, 2).empty());
  EXPECT_EQ(+spell->word_0x2E_46, +spell->word_0x30_48);
  // Each of the two failed turns still charges the cost, so the upkeep reads twice the cost below
  // zero.
  EXPECT_EQ(static_cast<int32_t>(caster_->dword_0x88_136),
            -2 * static_cast<int32_t>(spell->dword_0x8C_140));
}

}  // namespace
