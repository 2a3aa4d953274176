// Creature kind 28, the lurker: its three poses, its hidden approach and when it breaks
// surface, one lunger at a time, the lunge as long as its picture's frames with the bite in
// its middle, and the blocked approach that gives up and wanders hidden for 16 turns.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/floor_services.h"
#include "engine/world/collisions.h"
#include "tests/actors/creature_fixture.h"
#include "tests/actors/late_kinds_fixture.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_wizards.h"

namespace {

constexpr Axis3D kAt{0x8080, 0x8080, 0};
constexpr uint8_t kGround = 4;  // x 32 = 128

// Lurkers live in water: every cell is water.
Thing* Lurker(ThingWorld& world, Axis3D at = kAt) {
  world.FillTerrain(kGround, 1, kWaterTile);
  Thing* lurker = MakeCreature(28, at);
  lurker->byte_0x3E_62 = 1;
  lurker->word_0x1C_28 = lurker->word_0x20_32 = 0;
  return lurker;
}

// The wizard is raised to height 128 and given a life of 1 << 28 for runs in which it is bitten
// over many turns.
Thing* WizardAt(ThingWorld& world, int dx, int dy) {
  return SpawnWizard(
      world, {.at = {static_cast<uint16_t>(kAt.x + dx), static_cast<uint16_t>(kAt.y + dy), 128},
              .life = 1 << 28});
}

// Puts the lurker into attack state 226 at `phase`, with `count` as its phase counter in
// dword_0x10_16 and the target's index in word_0x96_150. The cases read phase 1 as hidden, 2 as
// the hidden approach, 3 as surfacing, 4 and 5 as the lunge, 6 as its end and 7 as the blocked
// wander.
void Attacking(Thing* lurker, const Thing* target, uint8_t phase, int32_t count) {
  lurker->byte_0x45_69 = 226;
  lurker->byte_0x46_70 = phase;
  lurker->dword_0x10_16 = static_cast<uint32_t>(count);
  lurker->word_0x96_150 = IndexOf(target);
}

// The picture of the lunge as the tmap cache has it: its frame count (0: not loaded), and
// the restarts asked of it.
class LungePicture {
 public:
  // tmapAnimationFrames answers `frames` only for tmap 311 and 0 for any other tmap, and each
  // resetTmapAnimation call is appended to restarts. The reset hook captures this, so the object
  // has to stay where it was made.
  explicit LungePicture(int16_t frames)
      : frames_(RenderServices.tmapAnimationFrames,
                [frames](uint16_t tmap) -> int16_t { return tmap == 311 ? frames : 0; }),
        resets_(RenderServices.resetTmapAnimation, [this](uint16_t tmap, bool fastForward) {
          restarts.emplace_back(tmap, fastForward);
        }) {}
  // Declared before the two hooks, so it is constructed before the reset hook that appends to it
  // is installed.
  std::vector<std::pair<uint16_t, bool>> restarts;

 private:
  ScopedHook<int16_t(uint16_t)> frames_;
  ScopedHook<void(uint16_t, bool)> resets_;
};

// The lurker is made showing look 292 at speed 92. The first turn hides it (hidden, not solid,
// type record 35) and keeps the look. The second turn adds one class-10 splash and starts the
// approach with a count of 32. Forced to phase 3, the next turn lunges solid with type record 34,
// look 291 and speed 120.
TEST(Lurker, ItsPosesShowHideAndLunge) {
  ThingWorld world;
  ScopedThingSprites sprites;
  LungePicture picture(20);
  Thing* lurker = Lurker(world);
  // Made in plain view.
  EXPECT_EQ(+lurker->word_0x5A_90, 292);
  EXPECT_EQ(+lurker->word_0x82_130, 92);
  EXPECT_EQ(+lurker->array_0x52_82.pitch, 85);
  Thing* wizard = WizardAt(world, 0, -3000);
  Attacking(lurker, wizard, 0, 0);
  RunTurn(lurker);  // hidden
  EXPECT_EQ(+lurker->byte_0x46_70, 1);
  EXPECT_EQ(lurker->struct_byte_0xc_12_15 & (kThingHidden | kThingSolid), kThingHidden);
  EXPECT_EQ(+lurker->dword_0xA0_160x, ThingTypeRecordAt(35));
  EXPECT_EQ(+lurker->word_0x82_130, 120 - 28);
  EXPECT_EQ(+lurker->byte_0x39_57, 0);
  EXPECT_EQ(+lurker->word_0x5A_90, 292) << "hiding keeps the look";
  const int before = CountThings(10);
  RunTurn(lurker);  // a splash
  EXPECT_EQ(CountThings(10), before + 1);
  EXPECT_EQ(+lurker->byte_0x46_70, 2);
  EXPECT_EQ(+lurker->dword_0x10_16, 32u);
  lurker->byte_0x46_70 = 3;
  RunTurn(lurker);  // the lunge
  EXPECT_EQ(+lurker->byte_0x46_70, 4);
  EXPECT_EQ(lurker->struct_byte_0xc_12_15 & (kThingHidden | kThingSolid), kThingSolid);
  EXPECT_EQ(+lurker->dword_0xA0_160x, ThingTypeRecordAt(34));
  EXPECT_EQ(+lurker->word_0x5A_90, 291);
  EXPECT_EQ(+lurker->array_0x52_82.pitch, 384);
  EXPECT_EQ(+lurker->array_0x52_82.fov, 768);
  EXPECT_EQ(+lurker->word_0x82_130, 120);
  // 20 is the frame count that LungePicture(20) reports for tmap 311, and the lunge restarts that
  // picture exactly once, not fast-forwarded.
  EXPECT_EQ(+lurker->word_0x2C_44, 20);
  EXPECT_EQ(picture.restarts, (std::vector<std::pair<uint16_t, bool>>{{311, false}}));
}

struct SurfaceCase {
  const char* name;
  int32_t count;
  int targetDistance;  // the target ahead of it (toward -y), facing +y
  bool targetGone;
  bool anotherLunging;
  uint8_t phaseAfter;
};

// A target 2000 away puts the point 1232 from the lurker, which counts as near; 4000 away puts it
// 3232 away, which counts as far. Near, it surfaces at count 10 but not at 20. A count of 1 or a
// gone target makes it surface anyway. Another lurker lunging at the same target keeps it hidden
// in both of those cases.
TEST(Lurker, HiddenItBreaksSurfaceNearThePointAheadOfItsTarget) {
  // The point ahead lies 768 in front of the target, toward the lurker.
  const SurfaceCase cases[] = {
      {"near, late in the approach", 10, 2000, false, false, 3},
      {"near, early in the approach", 20, 2000, false, false, 2},
      {"far", 10, 4000, false, false, 2},
      {"the approach runs out", 1, 4000, false, false, 3},
      {"the target gone", 20, 4000, true, false, 3},
      {"near, another lunging", 10, 2000, false, true, 2},
      {"run out, another lunging", 1, 4000, false, true, 2},
  };
  for (const SurfaceCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* lurker = Lurker(world);
    Thing* wizard = WizardAt(world, 0, -test.targetDistance);
    // 1024 turns the wizard toward the lurker, so the point in front of it lies between the two.
    wizard->word_0x1C_28 = 1024;  // facing the lurker
    if (test.targetGone) {
      // A negative dword_0x8 marks the target as gone.
      wizard->dword_0x8 = -1;
    }
    Attacking(lurker, wizard, 2, test.count);
    lurker->byte_0x3E_62 = 4;
    lurker->word_0x82_130 = 0;
    Thing* other = nullptr;
    if (test.anotherLunging) {
      // This second lurker is put in phase 4, mid-lunge, at the same wizard.
      other = MakeCreature(28, {0x4080, 0x4080, 0});
      Attacking(other, wizard, 4, 10);
    }
    RebuildLists();
    RunTurn(lurker);
    EXPECT_EQ(+lurker->byte_0x46_70, test.phaseAfter);
  }
}

// Two lurkers after one wizard: the second waits hidden until the first has lunged.
TEST(Lurker, OnlyOneLungesAtATime) {
  ThingWorld world;
  ScopedThingSprites sprites;
  LungePicture picture(12);
  Thing* first = Lurker(world);
  Thing* second = MakeCreature(28, {0x8480, 0x8080, 0});
  Thing* wizard = WizardAt(world, 0, -1500);
  Attacking(first, wizard, 3, 0);
  Attacking(second, wizard, 2, 14);
  second->word_0x82_130 = 0;
  RebuildLists();
  std::vector<int> firstPhases, secondPhases;
  for (int turn = 0; turn < 40; ++turn) {
    RunTurn(first);
    RunTurn(second);
    const uint8_t a = first->byte_0x46_70, b = second->byte_0x46_70;
    // Phases 3 to 5 are surfacing and lunging; the two lurkers must never both be in that range on
    // the same turn.
    EXPECT_FALSE(a >= 3 && a <= 5 && b >= 3 && b <= 5) << "turn " << turn;
    firstPhases.push_back(a);
    secondPhases.push_back(b);
  }
  // The second surfaces on the first 4th turn after the first's lunge ended.
  int firstEnd = 0, secondStart = 0;
  for (int turn = 0; turn < 40; ++turn) {
    if (firstEnd == 0 && firstPhases[turn] > 5) {
      firstEnd = turn;
    }
    if (secondStart == 0 && secondPhases[turn] >= 3 && secondPhases[turn] <= 5) {
      secondStart = turn;
    }
  }
  // Starting in phase 3 with a 12-frame picture, the first lurker's lunge ends on turn 12, and the
  // second surfaces within the next 4 turns.
  EXPECT_EQ(firstEnd, 12);
  EXPECT_GT(secondStart, firstEnd);
  EXPECT_LE(secondStart, firstEnd + 4);
}

// For 12 frames the lunge fills 12 turns, with the bite on loop turn 4. For 7 frames the bite
// window never opens. An unloaded picture reports 0 frames, so the lurker spends no turn lunging
// and still ends in phase 6.
TEST(Lurker, ItsLungeLastsItsPicturesFramesAndBitesOnlyInItsMiddle) {
  struct Case {
    const char* name;
    int16_t frames;
    int lungeTurns;
    int biteTurn;  // -1 none
  };
  const Case cases[] = {
      {"twelve frames", 12, 12, 4},
      {"seven frames", 7, 7, -1},  // 3 < count < 4 never holds
      {"the picture not loaded", 0, 0, -1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    LungePicture picture(test.frames);
    Thing* lurker = Lurker(world);
    Thing* wizard = WizardAt(world, 0, -300);
    Attacking(lurker, wizard, 3, 0);
    lurker->byte_0x3E_62 = 1;
    int lunging = 0, biteTurn = -1;
    for (int turn = 0; turn < 30; ++turn) {
      RunTurn(lurker);
      if (lurker->byte_0x46_70 == 4 || lurker->byte_0x46_70 == 5) {
        ++lunging;
      }
      // word_0x62_98 of the wizard's str_0x5E_94 takes the index of whatever hit it, so a nonzero
      // value marks a bite this turn. It is cleared so that a second bite would show.
      if (wizard->str_0x5E_94.word_0x62_98 != 0) {
        EXPECT_EQ(biteTurn, -1) << "one bite";
        biteTurn = turn;
        wizard->str_0x5E_94.word_0x62_98 = 0;
      }
      if (lurker->byte_0x46_70 > 5) {
        break;
      }
    }
    EXPECT_EQ(lunging, test.lungeTurns);
    EXPECT_EQ(biteTurn, test.biteTurn);
    EXPECT_EQ(+lurker->byte_0x46_70, 6);
    // One more turn takes it from phase 6 back into the hidden approach, phase 2, with the wizard
    // still 300 away.
    RunTurn(lurker);
    EXPECT_EQ(+lurker->byte_0x46_70, 2) << "it sinks and, its target near, comes again";
  }
}

// A wall of land ahead turns its approach aside: it gives up, wanders hidden for 16 turns,
// then shows itself and roams.
TEST(Lurker, ABlockedApproachWandersHidden16TurnsThenSurfaces) {
  ThingWorld world;
  ScopedThingSprites sprites;
  // The land row at tile row 0x7F spans the whole map between the lurker and the wizard 6000
  // toward -y.
  Thing* lurker = Lurker(world, {0x8080, 0x8010, 0});
  for (int x = 0; x < 256; ++x) {
    world.SetTile(x, 0x7F, kLandTile);
  }
  Thing* wizard = WizardAt(world, 0, -6000);
  Attacking(lurker, wizard, 0, 0);
  RunTurn(lurker);  // it hides
  RunTurn(lurker);  // with a splash
  ASSERT_EQ(+lurker->byte_0x46_70, 2);
  RunTurn(lurker);
  // Phase 7 is the hidden wander that the turned-aside move leads to.
  ASSERT_EQ(+lurker->byte_0x46_70, 7) << "the move turned aside";
  int wandered = 0;
  // The 50-turn cap only ends the loop if phase 9 never comes; the count itself must reach exactly
  // 16, with every turn hidden.
  while (lurker->byte_0x46_70 != 9 && wandered < 50) {
    RunTurn(lurker);
    ++wandered;
    EXPECT_TRUE(lurker->struct_byte_0xc_12_15 & kThingHidden);
  }
  EXPECT_EQ(wandered, 16);
  // The turn after phase 9 leaves it in state 225 with no target, look 292 and not hidden.
  RunTurn(lurker);
  EXPECT_EQ(+lurker->byte_0x45_69, 225);
  EXPECT_EQ(+lurker->word_0x96_150, 0);
  EXPECT_EQ(+lurker->word_0x5A_90, 292);
  EXPECT_FALSE(lurker->struct_byte_0xc_12_15 & kThingHidden);
  EXPECT_GE(+lurker->dword_0x8, 0) << "it never stood boxed in";
}

// Phase 7 at age 16 is a decision turn. Seeing the wizard 2000 away, it restarts state 226 at
// phase 0 with the wizard as target.
TEST(Lurker, SeeingAWizardItStartsItsAttackFromTheTop) {
  ThingWorld world;
  ScopedThingSprites sprites;
  Thing* lurker = Lurker(world);
  Thing* wizard = WizardAt(world, 0, -2000);
  lurker->byte_0x46_70 = 7;
  lurker->byte_0x3E_62 = 16;  // a decision turn
  RebuildLists();
  RunTurn(lurker);
  EXPECT_EQ(+lurker->byte_0x45_69, 226);
  EXPECT_EQ(+lurker->byte_0x46_70, 0);
  EXPECT_EQ(+lurker->word_0x96_150, IndexOf(wizard));
}

// Runs each state from 224 to 231 except 230, at eight phases, for up to 300 turns or until
// removed. Each run must leave no exit codes and an empty invariant report.
TEST(Lurker, EveryRowOfKind28RunsWithoutStopping) {
  for (unsigned state = 224; state < 232; ++state) {
    if (state == 230) {
      continue;  // never entered: the class table stops there
    }
    for (const uint8_t phase : {0, 2, 3, 5, 6, 8, 9, 12}) {
      SCOPED_TRACE(testing::Message() << "state " << state << " phase " << +phase);
      ThingWorld world;
      ScopedThingSprites sprites;
      LungePicture picture(16);
      Thing* lurker = Lurker(world);
      Thing* wizard = WizardAt(world, 0, -900);
      Attacking(lurker, wizard, phase, 5);
      lurker->byte_0x45_69 = static_cast<uint8_t>(state);
      RebuildLists();
      for (int turn = 0; turn < 300 && !Removed(lurker); ++turn) {
        RunTurn(lurker);
      }
      EXPECT_TRUE(world.ExitCodes().empty());
      EXPECT_EQ(world.CheckInvariants(), "");
    }
  }
}

}  // namespace
