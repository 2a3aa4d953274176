/*
 * Tests drive the spell turret and the tower turret one update at a time on a fake thing world,
 * with no full world turn around them. Each test builds a TurretWorld, sets the turret's fields
 * and its spell-table rows by hand, then calls UpdateSpellTurret or UpdateTowerTurret directly.
 * Between calls it checks the sub-state byte, the turret's height and its dead flag. CastRecording
 * replaces the actors' cast service for its lifetime, so every shot is logged and can spawn a
 * plain class-9 thing. ExperienceSink counts the experience awards. SpellTableScope puts the
 * built-in spell table back when a test ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/data/spell_table.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "tests/support/level_fakes.h"
#include "tests/support/thing_world.h"

namespace {

// Places a position inside a 256-unit cell. For example, At(20) is 20 * 256 + 128 = 5248, which is
// offset 128 into cell 20.
constexpr uint16_t At(int cell, int offset = 128) {
  return static_cast<uint16_t>(cell * 256 + offset);
}
bool Dead(const Thing* thing) { return (thing->struct_byte_0xc_12_15 & kThingDead) != 0; }
// Gives the slot number by pointer difference from thing 0, so the thing must lie in the thing
// table.
uint16_t IndexOf(const Thing* thing) { return static_cast<uint16_t>(thing - &ThingAt(0)); }

// Each Set rewrites only parameter, flags and duration of one kind and level, and keeps the row's
// other values. The destructor restores the whole built-in table, so edits never reach a later
// test.
class SpellTableScope {
 public:
  ~SpellTableScope() { RestoreBuiltInSpellTable(); }
  void Set(int kind, int level, uint8_t parameter, uint8_t flags, int16_t duration = 0) {
    SpellLevelValues values = SpellLevel(kind, level);
    values.parameter = parameter;
    values.flags = flags;
    values.duration = duration;
    SetSpellLevel(kind, level, values);
  }
};

// The casts a turret asks of the actors: each makes a plain class-9 thing at the turret.
class CastRecording {
 public:
  struct Cast {
    uint16_t caster;
    int kind;
    bool withSound;
  };
  // With makes false, the hook still logs the cast but returns nullptr, which lets a test see how
  // a refused cast is handled. The lambda writes into this object's vectors and spawns into world,
  // so both must outlive the hook. Because hook_ is declared after the vectors, it is destroyed
  // before them.
  explicit CastRecording(ThingWorld& world, bool makes = true)
      : hook_(ActorServices.castSpellEffect,
              [this, &world, makes](Thing* caster, Axis3D& at, int kind, const SpellLevelValues&,
                                    int16_t, bool withSound) -> Thing* {
                casts_.push_back({IndexOf(caster), kind, withSound});
                if (!makes) {
                  return nullptr;
                }
                // The cast thing is spawned at the position the turret passed in, so tests can
                // read the fields the turret writes into it.
                Thing* missile = world.Spawn(9, 0, 0, at);
                missiles_.push_back(missile);
                return missile;
              }) {}
  const std::vector<Cast>& Casts() const { return casts_; }
  const std::vector<Thing*>& Missiles() const { return missiles_; }

 private:
  std::vector<Cast> casts_;
  std::vector<Thing*> missiles_;
  ScopedHook<Thing*(Thing*, Axis3D&, int, const SpellLevelValues&, int16_t, bool)> hook_;
};

// Counts every award call and reports 0 back to the caller.
class ExperienceSink {
 public:
  ExperienceSink()
      : hook_(ActorServices.spellAwardExperience, [this](uint16_t, uint8_t, int) {
          ++awards;
          return 0;
        }) {}
  int awards = 0;

 private:
  ScopedHook<int(uint16_t, uint8_t, int)> hook_;
};

struct TurretWorld {
  // The third FillTerrain argument is the tile; the fall test passes 0 for water and 1 for land.
  TurretWorld() { world.FillTerrain(10, 1, 1); }
  // Spawns a class-3 model thing in the middle of the cell at ground z 320, with life 100. It
  // stands as its own owner through word_0x1A_26.
  Thing* Wizard(int cellX, int cellY, uint8_t model = 0) {
    Thing* wizard = world.Spawn(3, model, 0, {At(cellX), At(cellY), 320});
    wizard->dword_0x8 = 100;
    wizard->word_0x1A_26 = IndexOf(wizard);
    return wizard;
  }
  ThingWorld world;
  ScopedThingSprites sprites;
  SpellTableScope spells;
};

// Spawns a class-10, model-78, state-85 turret in the middle of cell (20, 20), 1024 above ground.
// It records the maker's index, the spell kind and the level. It starts in sub-state 0 with seed
// word 1 and life 1000.
Thing* SpellTurret(TurretWorld& turrets, Thing* maker, int kind, int level) {
  Thing* turret = turrets.world.Spawn(10, 78, 85, {At(20), At(20), 320 + 1024});
  turret->word_0x32_50 = IndexOf(maker);
  turret->word_0x36_54 = static_cast<uint16_t>(kind);
  turret->word_0x34_52 = static_cast<uint16_t>(level);
  turret->word_0x2A_42 = 0;
  turret->word_0x14_20 = 1;
  turret->dword_0x8 = 1000;
  return turret;
}

// Runs turns (with the per-turn lists) until the turret reaches `state` or `limit` turns.
int RunUntil(Thing* turret, uint8_t subState, int limit) {
  // Rebuilds the per-turn lists before each update, because the turret's target scan reads them.
  // Returns the turn the sub-state was reached or the turret died, and -1 after limit turns.
  for (int turn = 1; turn <= limit; ++turn) {
    RebuildPerTurnThingLists();
    UpdateSpellTurret(turret);
    // Stands in for the per-thing counter step that a full world turn makes after each procedure.
    ++turret->byte_0x3E_62;
    if (turret->byte_0x46_70 == subState || Dead(turret)) {
      return turn;
    }
  }
  return -1;
}

// ---------------------------------------------------------------------------------------
// The spell turret

TEST(SpellTurret, SetsUpFromTheTurretRecordAndWaitsForItsSpell) {
  TurretWorld turrets;
  // Row 23 holds the turret's own setup. Duration 500 becomes dword_0x4, and salvo code 2 becomes
  // four salvos in byte_0x43_67.
  turrets.spells.Set(23, 0, 2, 0, 500);  // salvo code 2: four salvos
  Thing* maker = turrets.Wizard(10, 10);
  // A kind of -1 is stored as 0xFFFF, which counts as no spell; sub-state 1 waits until a valid
  // kind appears.
  Thing* turret = SpellTurret(turrets, maker, -1, 0);
  UpdateSpellTurret(turret);
  EXPECT_EQ(+turret->dword_0x4, 500);
  EXPECT_EQ(+turret->byte_0x43_67, 4);
  EXPECT_EQ(+turret->byte_0x46_70, 1);
  UpdateSpellTurret(turret);
  EXPECT_EQ(+turret->byte_0x46_70, 1) << "no spell yet";
  turret->word_0x36_54 = 30;  // outside the spell kinds: still unset
  UpdateSpellTurret(turret);
  EXPECT_EQ(+turret->byte_0x46_70, 1);
  turret->word_0x36_54 = 0;
  UpdateSpellTurret(turret);
  EXPECT_EQ(+turret->byte_0x46_70, 2);
}

TEST(SpellTurret, FiresSalvosAtTheNearestRivalWithinReach) {
  struct Case {
    const char* name;
    int rivalDx;  // cells east of the turret
    bool fires;
  };
  // The turret stands in cell 20, so 5 cells is 0x500 away. The 14-cell rival is 0xE00 away, and
  // that distance already gets no shots.
  const Case cases[] = {{"near", 5, true}, {"beyond 0xE00", 14, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TurretWorld turrets;
    turrets.spells.Set(23, 0, 0, 0, 1000);  // one salvo
    // Kind 0 level 1 with flags 1 gives a salvo of six shots.
    turrets.spells.Set(0, 1, 0, 1);         // six shots
    CastRecording casts(turrets.world);
    ExperienceSink experience;
    // The maker is one cell from the turret, closer than either rival, yet it is never chosen as a
    // target.
    Thing* maker = turrets.Wizard(19, 20);  // nearer than any rival, never a target
    maker->array_0x4C_76.z = 320 + 1024;
    Thing* rival = turrets.Wizard(20 + c.rivalDx, 20);
    rival->array_0x4C_76.z = 320 + 1024;
    Thing* turret = SpellTurret(turrets, maker, 0, 1);
    // Sub-state 5 is reached while aiming; at most 20 more turns must bring sub-state 6, whether
    // or not shots were fired.
    ASSERT_GT(RunUntil(turret, 5, 200), 0);
    RunUntil(turret, 6, 20);
    if (!c.fires) {
      EXPECT_TRUE(casts.Casts().empty());
      EXPECT_EQ(+turret->byte_0x46_70, 6);
      continue;
    }
    ASSERT_EQ(casts.Casts().size(), 6u);
    // Only the first shot of the salvo is cast with sound.
    EXPECT_TRUE(casts.Casts()[0].withSound);
    EXPECT_FALSE(casts.Casts()[1].withSound);
    EXPECT_EQ(experience.awards, 6);
    for (Thing* missile : casts.Missiles()) {
      // Each missile belongs to the maker, is aimed at the rival, and carries 512 for a rival due
      // east.
      EXPECT_EQ(+missile->word_0x1A_26, IndexOf(maker));
      EXPECT_EQ(+missile->word_0x96_150, IndexOf(rival));
      EXPECT_EQ(+missile->word_0x1C_28, 512);
    }
    // The turret's own word ends at 512 - 1024, which wraps in 16 bits to 65024.
    EXPECT_EQ(+turret->word_0x1C_28, static_cast<uint16_t>(512 - 1024));
    EXPECT_EQ(+turret->byte_0x46_70, 6);
  }
}

TEST(SpellTurret, APairedBoltIsOneShotSpreadBy113AndARefusedCastStillCounts) {
  for (const bool makes : {true, false}) {
    SCOPED_TRACE(makes ? "cast made" : "cast refused");
    TurretWorld turrets;
    turrets.spells.Set(23, 0, 0, 0, 1000);
    // Parameter 2 on kind 7 makes a pair. Both bolts count as one shot, so one salvo makes exactly
    // two casts.
    turrets.spells.Set(7, 0, 2, 0);  // type 2: a pair, one shot
    CastRecording casts(turrets.world, makes);
    Thing* maker = turrets.Wizard(10, 10);
    Thing* rival = turrets.Wizard(25, 20);
    rival->array_0x4C_76.z = 320 + 1024;
    Thing* turret = SpellTurret(turrets, maker, 7, 0);
    ASSERT_GT(RunUntil(turret, 5, 200), 0);
    RunUntil(turret, 6, 5);
    EXPECT_EQ(+turret->byte_0x46_70, 6);
    ASSERT_EQ(casts.Casts().size(), 2u);
    if (makes) {
      // The pair spreads 113 on either side of 512, the value a due-east target gives.
      EXPECT_EQ(casts.Missiles()[0]->word_0x1C_28, 512 + 113);
      EXPECT_EQ(casts.Missiles()[1]->word_0x1C_28, 512 - 113);
    }
    // When the cast is refused there is no missile, and nothing may be written through the missing
    // pointer into thing 0.
    EXPECT_EQ(ThingAt(0).word_0x96_150, 0) << "nothing written into thing 0";
  }
}

TEST(SpellTurret, FallsFasterAndFasterAndLeavesABlastOrSplash) {
  for (const uint8_t tile : {1, 0}) {
    SCOPED_TRACE(tile == 0 ? "water" : "land");
    TurretWorld turrets;
    turrets.world.FillTerrain(10, 1, tile);
    Thing* maker = turrets.Wizard(10, 10);
    Thing* turret = SpellTurret(turrets, maker, 0, 0);
    // 300 above the ground z of 320, entering the fall at sub-state 8.
    turret->array_0x4C_76.z = 320 + 300;
    turret->byte_0x46_70 = 8;
    UpdateSpellTurret(turret);
    EXPECT_EQ(+turret->byte_0x46_70, 9);
    // Each turn the hover lifts it by 48 while the fall takes 3 x 32, 4 x 32, ...
    for (const int z : {620, 540, 428}) {
      UpdateSpellTurret(turret);
      EXPECT_EQ(+turret->array_0x4C_76.z, z);
    }
    UpdateSpellTurret(turret);
    EXPECT_TRUE(Dead(turret));
    EXPECT_EQ(+turret->array_0x4C_76.z, 320);
    bool left = false;
    for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
      // The landing leaves a class-10 thing: subtype 5 on water, subtype 0 on land.
      left |= ThingAt(i).type_0x3F_63 == 10 && ThingAt(i).subtype_0x40_64 == (tile == 0 ? 5 : 0);
    }
    EXPECT_TRUE(left);
  }
}

TEST(SpellTurret, DiesWithItsMaker) {
  TurretWorld turrets;
  Thing* maker = turrets.Wizard(10, 10);
  Thing* turret = SpellTurret(turrets, maker, 0, 0);
  // A life below zero on the maker ends the turret at its next update.
  maker->dword_0x8 = -1;
  UpdateSpellTurret(turret);
  EXPECT_TRUE(Dead(turret));
}

// ---------------------------------------------------------------------------------------
// The tower turret

// The first seed after `seed` whose step gives `roll` (0-99).
uint16_t SeedRolling(int roll) {
  // Tries seeds 0 to 65535 with the 16-bit step seed * 9377 + 9439 and returns the first seed
  // whose stepped value mod 100 equals roll, or 0 if none does. For example, seed 0 steps to 9439,
  // which is roll 39.
  for (uint32_t seed = 0; seed < 65536; ++seed) {
    if (static_cast<uint16_t>(seed * 9377 + 9439) % 100 == roll) {
      return static_cast<uint16_t>(seed);
    }
  }
  return 0;
}

TEST(TowerTurret, TheRollPicksTheWeaponAndItsShots) {
  struct Case {
    int roll;
    uint8_t set;
    int kind;
    std::size_t shots;
  };
  // Roll 0 is weapon 4, 1 to 5 the set's second weapon, 6 to 99 its first.
  const Case cases[] = {{0, 0, 9, 1},  {0, 1, 9, 1},  {1, 0, 7, 1},  {1, 1, 0, 1}, {3, 0, 7, 1},
                        {3, 1, 0, 1},  {5, 0, 7, 1},  {5, 1, 0, 1},  {6, 0, 7, 6}, {6, 1, 0, 6},
                        {50, 0, 7, 6}, {50, 1, 0, 6}, {99, 0, 7, 6}, {99, 1, 0, 6}};
  // Rolls 0, 1, 5, 6 and 99 sit on the boundaries of the roll ranges. Set 0 and set 1 are checked
  // at each one.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "roll " << c.roll << " set " << +c.set);
    TurretWorld turrets;
    CastRecording casts(turrets.world);
    Thing* owner = turrets.Wizard(10, 10);
    Thing* rival = turrets.Wizard(24, 20);
    // A class-10, model-79, state-86 tower 384 above ground, placed straight into sub-state 6 with
    // its target already chosen, so twelve updates only exercise the firing.
    Thing* turret = turrets.world.Spawn(10, 79, 86, {At(20), At(20), 320 + 384});
    turret->word_0x1A_26 = IndexOf(owner);
    turret->byte_0x43_67 = c.set;
    turret->word_0x96_150 = IndexOf(rival);
    turret->byte_0x46_70 = 6;
    turret->word_0x14_20 = SeedRolling(c.roll);
    for (int turn = 0; turn < 12; ++turn) {
      UpdateTowerTurret(turret);
    }
    ASSERT_EQ(casts.Casts().size(), c.shots);
    for (const CastRecording::Cast& cast : casts.Casts()) {
      EXPECT_EQ(cast.kind, c.kind);
    }
    EXPECT_TRUE(casts.Casts()[0].withSound);
    // After firing, the tower goes back to sub-state 1 or 2.
    EXPECT_EQ(+turret->byte_0x46_70 == 1 || turret->byte_0x46_70 == 2, true);
  }
}

TEST(TowerTurret, ScansForTheFirstHostileThingSkippingCarriersAndItsRallied) {
  struct Case {
    const char* name;
    uint8_t thingClass, model, order;
    bool ownersRally;
    bool found;
  };
  const Case cases[] = {
      {"a rival wizard", 3, 0, 0, false, true},
      {"a creature", 5, 4, 0, false, true},
      {"a carrier (kind 22)", 5, 22, 0, false, false},
      {"rallied to the owner", 5, 4, 14, true, false},
      {"rallied to another", 5, 4, 14, false, true},
      {"a castle", 3, 2, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TurretWorld turrets;
    Thing* owner = turrets.Wizard(10, 10);
    Thing* turret = turrets.world.Spawn(10, 79, 86, {At(20), At(20), 320 + 384});
    turret->word_0x1A_26 = IndexOf(owner);
    // Sub-state 3 is the scan, run with the turn counter at 0. A hit stores the target's index and
    // moves to sub-state 4; a miss stays in 3.
    turret->byte_0x46_70 = 3;
    turret->byte_0x3E_62 = 0;
    Thing* other = turrets.world.Spawn(c.thingClass, c.model, 0, {At(25), At(20), 320});
    // Owner 99 is not the tower's owner. For the rally cases, word_0x28_40 is either the tower's
    // owner or an unrelated index 98.
    other->word_0x1A_26 = 99;
    other->byte_0x49_73 = c.order;
    other->word_0x28_40 = c.ownersRally ? IndexOf(owner) : 98;
    UpdateTowerTurret(turret);
    EXPECT_EQ(+turret->word_0x96_150, c.found ? IndexOf(other) : 0);
    EXPECT_EQ(+turret->byte_0x46_70, c.found ? 4 : 3);
  }
}

TEST(TowerTurret, DiesWithoutAnOwnerAndBobsAtRest) {
  TurretWorld turrets;
  Thing* owner = turrets.Wizard(10, 10);
  Thing* turret = turrets.world.Spawn(10, 79, 86, {At(20), At(20), 320 + 384});
  turret->word_0x1A_26 = IndexOf(owner);
  turret->byte_0x46_70 = 2;
  // With counter 8 the tower rises 6 above its rest height of 384; with counter 0 it is back at
  // rest.
  turret->dword_0x10_16 = 100;
  turret->byte_0x3E_62 = 8;
  UpdateTowerTurret(turret);
  EXPECT_EQ(+turret->array_0x4C_76.z, 320 + 384 + 6);
  turret->byte_0x3E_62 = 0;
  UpdateTowerTurret(turret);
  EXPECT_EQ(+turret->array_0x4C_76.z, 320 + 384);
  // An owner index of 0 ends the tower at its next update.
  turret->word_0x1A_26 = 0;
  UpdateTowerTurret(turret);
  EXPECT_TRUE(Dead(turret));
}

}  // namespace
