// The human wizard's turn (controls, castle contact, hits, regeneration) and the skiff's
// flight: the climb, slowdowns, holds, wall slides, the cave ceiling, sounds and the
// computer wizards' turn toward a wanted heading.
#include <vector>

#include "engine/actors/players/players.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/collisions.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_types.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/actors/spell_fixture.h"

namespace {

// Calls the human wizard's turn and the skiff's flight steps one at a time on flat ground four
// units high, and checks the fields each step writes. WizardSpellTimers turns the control bits in
// entityIndex_0x0 into speed, strafe and hand casts. WizardPlayerUpdate handles castle contact,
// hits, regeneration and the start of dying, and runs the flight too. WizardFlightPhysics moves a
// human and WizardFlyStep a computer, while SkiffTerrainStep, SkiffSettle and SkiffTurnToward
// cover walls, ceilings and the latch. Headings run from 0 to 2047, with 0 toward -y and 512
// toward +x.
constexpr uint16_t kCentre = 0x8080;
constexpr int kGround = 4 * 32;     // FillTerrain(4, ...)
constexpr uint8_t kGroundTile = 1;  // not water, not a wall
constexpr uint8_t kWallTile = 8;    // movement mask 0x100
// The climb and motion cases start from the band top kHumanTop. kHumanMinimum is the lowest height
// above the ground a human keeps, and kHumanSink is the height a free human loses in one step at
// the band top.
constexpr int kHumanTop = 1024, kHumanMinimum = 256, kHumanSink = -16;

class WizardTurn : public SpellScene {
 protected:
  WizardTurn() { world_.FillTerrain(4, 1, kGroundTile); }

  // A human wizard (thing-kind record 7) at `z` above the centre cell.
  Thing* Flyer(int z, uint8_t model = 0) {
    D41A0_0.array_0x2BDE[0].dword_0x3E6_2BE4_12228 = {};
    Thing* wizard = Wizard({.model = model, .at = {kCentre, kCentre, static_cast<uint16_t>(z)}});
    wizard->dword_0xA0_160x = ThingTypeRecordAt(model == 0 ? 7 : 8);
    wizard->word_0x84_132 = 80;
    return wizard;
  }
  // Ties a new castle to the wizard by copying the wizard's dword_0xA4_164x and storing the
  // castle's index in the wizard's record; array_0x52_82 gives the castle the 100 used for its
  // contact box.
  Thing* CastleAt(Thing* wizard, Axis3D at) {
    Thing* castle = world_.Spawn(3, 2, 5, at);
    castle->dword_0xA4_164x = wizard->dword_0xA4_164x;
    castle->array_0x52_82 = {0, 100, 100, 100};
    RecordOf(wizard).CastleEntityIndex_0x3A_58 = static_cast<uint16_t>(IndexOf(castle));
    return castle;
  }
  // MapType 2 with CaveLevel 1 makes this a cave level. The ceiling covers cells 0x70 to 0x8F on
  // both axes around the centre cell 0x80, in units of 32, so 100 stands for 3200.
  void Cave(uint8_t ceiling) {
    D41A0_0.str_2FECE.MapType = 2;
    CaveLevel = 1;
    for (int y = 0x70; y < 0x90; ++y) {
      for (int x = 0x70; x < 0x90; ++x) {
        world_.SetLimit(x, y, ceiling);
      }
    }
  }
};

// --- Controls ---

struct ControlCase {
  const char* name;
  uint32_t controls;
  int16_t speed, strafe;
  int16_t speedAfter, strafeAfter;
  uint16_t changed;
};

TEST_F(WizardTurn, ControlsSetSpeedAndStrafeWithinTheLimits) {
  // Bit 0x1 adds 16 to the speed up to 80 (0 to 16, 70 to 80). With both 0x1 and 0x2, the speed
  // goes from 0 to -16 and from -80 to -64. Bits 0x8 and 0x4 move the strafe toward +80 and -80,
  // with 0x8 winning; with neither, the strafe decays by 4 toward 0 without passing it (10 to 6,
  // -3 to 0). word_0xe_14 ends at 1 only where the speed moved.
  const std::vector<ControlCase> cases = {
      {"faster", 0x1, 0, 0, 16, 0, 1},
      {"faster at the limit", 0x1, 80, 0, 80, 0, 0},
      {"faster from 70 clamps", 0x1, 70, 0, 80, 0, 1},
      {"faster and slower slow down", 0x3, 0, 0, -16, 0, 1},
      {"faster and slower at -80 speed up", 0x3, -80, 0, -64, 0, 1},
      {"slower at the limit", 0x2, -80, 0, -80, 0, 0},
      {"right", 0x8, 0, 0, 0, 16, 0},
      {"right wins over left", 0xC, 0, 72, 0, 80, 0},
      {"left", 0x4, 0, -72, 0, -80, 0},
      {"decay", 0, 0, 10, 0, 6, 0},
      {"decay to 0, not past", 0, 0, -3, 0, 0, 0},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    Thing* wizard = Flyer(kGround + 500);
    WizardRecord& record = RecordOf(wizard);
    record.entityIndex_0x0 = c.controls;
    record.speed_0xc_12 = static_cast<uint16_t>(c.speed);
    record.strafeSpeed_0x10_16 = static_cast<uint16_t>(c.strafe);
    record.word_0xe_14 = 7;
    WizardSpellTimers(wizard);
    EXPECT_EQ(static_cast<int16_t>(record.speed_0xc_12), c.speedAfter);
    EXPECT_EQ(static_cast<int16_t>(record.strafeSpeed_0x10_16), c.strafeAfter);
    EXPECT_EQ(+record.word_0xe_14, c.changed);
  }
}

struct HandCase {
  const char* name;
  uint32_t controls;
  int16_t left, right;
  uint8_t selected;
  std::vector<int> armed;  // kinds whose cast timer started
};

TEST_F(WizardTurn, HandsCastTheirSpellsAndBadHandsCastNothing) {
  // Bits 0x10, 0x20 and 0x40 cast the left hand, the right hand and the selected spell. A hand
  // index that is negative or above 25, or one naming kind 12, which has no spell object here,
  // starts no cast timer.
  const std::vector<HandCase> cases = {
      {"left", 0x10, 9, 10, 0, {9}},
      {"right", 0x20, 9, 10, 0, {10}},
      {"selected", 0x40, 9, 10, 11, {11}},
      {"all three", 0x70, 9, 10, 11, {9, 10, 11}},
      {"empty hand", 0x10, -1, 10, 0, {}},
      {"left hand past 25", 0x10, 26, 10, 0, {}},
      {"right hand far outside", 0x20, 9, -300, 0, {}},
      {"selection past 25", 0x40, 9, 10, 200, {}},
      {"a kind without a spell object", 0x10, 12, 10, 0, {}},
  };
  for (const HandCase& c : cases) {
    SCOPED_TRACE(c.name);
    Thing* wizard = Flyer(kGround + 500);
    Thing* spells[3] = {Give(wizard, 9), Give(wizard, 10), Give(wizard, 11)};
    SpellBook& book = BookOf(wizard);
    book.SpellIndexLeft_0x451_1105 = c.left;
    book.SpellIndexRight_0x453_1107 = c.right;
    book.spellIndex_0x458_1112 = c.selected;
    RecordOf(wizard).entityIndex_0x0 = c.controls;
    WizardSpellTimers(wizard);
    std::vector<int> armed;
    for (Thing* spell : spells) {
      if (spell->word_0x2E_46 != 0) {
        armed.push_back(spell->subtype_0x40_64);
      }
    }
    EXPECT_EQ(armed, c.armed);
  }
}

// --- Castle contact, hits and regeneration ---

struct ContactCase {
  const char* name;
  int dx;           // castle x minus wizard x
  uint16_t castle;  // 0: the spawned castle's index
  bool contact;
};

TEST_F(WizardTurn, CastleContactHandsTheHitOverAndGivesImmunity) {
  // Contact needs the boxes to overlap: the wizard's 128 plus the castle's 100 make 228, so a gap
  // of 227 either way is contact and 228 is not. On contact, the wizard's pending 100 is added to
  // the castle's 40 to give 140, and the castle takes itself as hitter. The immunity starts at 2
  // with one used this turn, and the mana regeneration is 5000 instead of 500. A castle index of
  // 4000, or one naming a tree, gives no contact.
  const std::vector<ContactCase> cases = {
      {"overlapping", 0, 0, true},
      {"one inside the box edge", 227, 0, true},
      {"at the box edge", 228, 0, false},
      {"behind, inside", -227, 0, true},
      {"castle index 4,000", 0, 4000, false},
      {"castle index naming a tree", 0, 1, false},
  };
  for (const ContactCase& c : cases) {
    SCOPED_TRACE(c.name);
    Thing* wizard = Flyer(kGround + 500);
    Thing* tree = &ThingAt(1);
    if (c.castle == 1) {
      tree = world_.Spawn(5, 3, 0, wizard->array_0x4C_76);  // any thing but a castle
    }
    // Boxes: the wizard's pitch is 128, the castle's 100.
    Thing* castle = CastleAt(wizard, {static_cast<uint16_t>(kCentre + c.dx), kCentre,
                                      static_cast<uint16_t>(kGround + 500)});
    if (c.castle == 1) {
      RecordOf(wizard).CastleEntityIndex_0x3A_58 = static_cast<uint16_t>(IndexOf(tree));
    } else if (c.castle != 0) {
      RecordOf(wizard).CastleEntityIndex_0x3A_58 = c.castle;
    }
    castle->str_0x5E_94.dword_0x5E_94 = 40;
    castle->str_0x5E_94.word_0x62_98 = 77;
    wizard->str_0x5E_94.dword_0x5E_94 = 100;
    wizard->str_0x5E_94.word_0x62_98 = static_cast<uint16_t>(IndexOf(castle));
    WizardPlayerUpdate(wizard);
    EXPECT_EQ(+castle->str_0x5E_94.dword_0x5E_94, c.contact ? 140u : 40u) << "added to the pending";
    EXPECT_EQ(+castle->str_0x5E_94.word_0x62_98, c.contact ? IndexOf(castle) : 77);
    EXPECT_EQ(+RecordOf(wizard).word_0x159_345, c.contact ? 1 : 0) << "2, less this turn's";
    EXPECT_EQ(+wizard->str_0x5E_94.word_0x62_98, 0);
    EXPECT_EQ(+wizard->dword_0x88_136, c.contact ? 5000u : 500u) << "1,000,000 / 200 or / 2000";
  }
}

TEST_F(WizardTurn, ACastleWithoutAPendingHitTakesTheWizardsAsItIs) {
  // A castle whose hitter is 0 has its pending 40 replaced by the wizard's 100 and takes the
  // wizard's hitter 9, instead of adding the two.
  Thing* wizard = Flyer(kGround + 500);
  Thing* castle = CastleAt(wizard, {kCentre, kCentre, static_cast<uint16_t>(kGround + 500)});
  castle->str_0x5E_94.dword_0x5E_94 = 40;  // stale, no hitter
  wizard->str_0x5E_94.dword_0x5E_94 = 100;
  wizard->str_0x5E_94.word_0x62_98 = 9;
  WizardPlayerUpdate(wizard);
  EXPECT_EQ(+castle->str_0x5E_94.dword_0x5E_94, 100u);
  EXPECT_EQ(+castle->str_0x5E_94.word_0x62_98, 9);
}

TEST_F(WizardTurn, ImmunityDiscardsHitsForTheContactTurnAndOneMore) {
  Thing* wizard = Flyer(kGround + 500);
  CastleAt(wizard, {kCentre, kCentre, static_cast<uint16_t>(kGround + 500)});
  WizardPlayerUpdate(wizard);  // contact: immunity 2, one used
  RecordOf(wizard).CastleEntityIndex_0x3A_58 = 0;
  std::vector<uint16_t> pendingAfter;
  // With one turn of immunity left, the first turn clears the pending 3 and uses up the immunity;
  // the second turn keeps it.
  for (int turn = 0; turn < 2; ++turn) {
    wizard->str_0x5E_94.dword_0x5E_94 = 100;
    wizard->str_0x5E_94.word_0x62_98 = 5;
    wizard->str_0x5E_94.word_0x7C_124 = 3;
    WizardPlayerUpdate(wizard);
    pendingAfter.push_back(wizard->str_0x5E_94.word_0x7C_124);
  }
  EXPECT_EQ(pendingAfter, (std::vector<uint16_t>{0, 3})) << "cleared whole, then collected";
  EXPECT_EQ(+RecordOf(wizard).word_0x159_345, 0);
}

struct RegenerationCase {
  const char* name;
  bool contact, boosted;
  uint32_t maxMana;
  int32_t maxLife;
  uint32_t manaRegen;
  uint16_t lifeRegen;
};

TEST_F(WizardTurn, RegenerationForTheNextTurn) {
  // Mana regeneration is 500 away from the castle and 5000 at it or with flag 0x1000, which the
  // step clears; with no maximum mana the figures are 100 and 1000. Life regeneration is 5 or 40
  // in the same cases. The 300 already in dword_0x88_136 is added to dword_0x90_144's 10000, and
  // the 10300 is clamped to the maximum mana, giving 0 when there is none.
  const std::vector<RegenerationCase> cases = {
      {"away", false, false, 1000000, 10000, 500, 5},
      {"at the castle", true, false, 1000000, 10000, 5000, 40},
      {"boosted once", false, true, 1000000, 10000, 5000, 40},
      {"no maximum mana away", false, false, 0, 10000, 100, 5},
      {"no maximum mana at the castle", true, false, 0, 10000, 1000, 40},
  };
  for (const RegenerationCase& c : cases) {
    SCOPED_TRACE(c.name);
    Thing* wizard = Flyer(kGround + 500);
    if (c.contact) {
      CastleAt(wizard, {kCentre, kCentre, static_cast<uint16_t>(kGround + 500)});
    }
    wizard->dword_0x8C_140 = c.maxMana;
    wizard->dword_0x4 = c.maxLife;
    wizard->dword_0x88_136 = 300;
    if (c.boosted) {
      wizard->struct_byte_0xc_12_15 |= 0x1000;
    }
    WizardPlayerUpdate(wizard);
    EXPECT_EQ(+wizard->dword_0x88_136, c.manaRegen);
    EXPECT_EQ(+RecordOf(wizard).lifeRegen_0x163_355, c.lifeRegen);
    EXPECT_EQ(+wizard->struct_byte_0xc_12_15 & 0x1000, 0u);
    EXPECT_EQ(+wizard->dword_0x90_144, std::min<uint32_t>(10300, c.maxMana)) << "clamped";
  }
}

// With the pause flag set, the controls still raise the speed to 16 and the flight sets
// word_0x82_130 to 16, while pending hits, mana, the stored regeneration and byte_0x154_340 stay
// as they were.
TEST_F(WizardTurn, PausedTheControlsAndFlightRunButNotHitsOrRegeneration) {
  GameModeFlags[kPauseFlagByte] |= kPauseFlag;
  Thing* wizard = Flyer(kGround + 500);
  WizardRecord& record = RecordOf(wizard);
  record.entityIndex_0x0 = 0x1;
  record.lifeRegen_0x163_355 = 9;
  wizard->dword_0x88_136 = 300;
  wizard->str_0x5E_94.word_0x62_98 = 5;
  wizard->str_0x5E_94.word_0x7C_124 = 3;
  WizardPlayerUpdate(wizard);
  EXPECT_EQ(+record.speed_0xc_12, 16);
  EXPECT_EQ(+wizard->word_0x82_130, 16) << "the flight ran";
  EXPECT_EQ(+wizard->str_0x5E_94.word_0x7C_124, 3) << "no hits";
  EXPECT_EQ(+wizard->dword_0x90_144, 10000u);
  EXPECT_EQ(+wizard->dword_0x88_136, 300u);
  EXPECT_EQ(+record.byte_0x154_340, 0);
}

// dword_0x8 at -1 moves the wizard to state 2 with word_0x2C_44 zeroed and no regeneration,
// publishes scene 4 once and requests sound 16 on the wizard's index.
TEST_F(WizardTurn, ALifeBelowZeroStartsDyingWithItsSound) {
  Thing* wizard = Flyer(kGround + 500);
  wizard->dword_0x8 = -1;
  wizard->word_0x2C_44 = 5;
  std::vector<int> scenes;
  ScopedHook<void(int)> scene(ShellServices.publishScene, [&](int s) { scenes.push_back(s); });
  WizardPlayerUpdate(wizard);
  EXPECT_EQ(+wizard->byte_0x45_69, 2);
  EXPECT_EQ(+wizard->word_0x2C_44, 0);
  EXPECT_EQ(+wizard->dword_0x8, -1) << "no regeneration";
  EXPECT_EQ(scenes, (std::vector<int>{4}));
  const ScopedSoundRecording::Request dying{static_cast<uint16_t>(IndexOf(wizard)), -1, 16};
  EXPECT_NE(std::find(sounds_.Requests().begin(), sounds_.Requests().end(), dying),
            sounds_.Requests().end());
}

// --- Flight ---

struct ClimbCase {
  const char* name;
  int above;  // height above the band top
  int16_t speed;
  int pitch;  // the accumulated pitch (negative: pull up)
  uint16_t climb;
};

TEST_F(WizardTurn, TheClimbFollowsTheStickDownAndFadesAtTheBandTop) {
  // For a pull of -100 at speed 80 the climb is -50 (stored as 2048 - 50) at 128 below the band
  // top, 0 at the top and +100 at 300 above it. A dive of +100 is followed as it is, flying
  // backward at the top follows the stick to -100, and at speed 0 the old 33 is kept. word_0x1E_30
  // takes the pitch in 11 bits.
  const std::vector<ClimbCase> cases = {
      {"pull up at the band top", 0, 80, -100, 0},
      {"pull up 300 above: full stick down", 300, 80, -100, 100},
      {"pull up 128 below: half", -128, 80, -100, 2048 - 50},
      {"dive follows the stick", 0, 80, 100, 100},
      {"backward and pull up follows", 0, -80, -100, 2048 - 100},
      {"standing: unchanged", 0, 0, -100, 33},
  };
  for (const ClimbCase& c : cases) {
    SCOPED_TRACE(c.name);
    Thing* wizard = Flyer(kGround + kHumanTop + c.above);
    WizardRecord& record = RecordOf(wizard);
    wizard->word_0x82_130 = static_cast<uint16_t>(c.speed);
    record.speed_0xc_12 = static_cast<uint16_t>(c.speed);
    record.pitch_0x157_343 = static_cast<uint16_t>(c.pitch);
    record.pitch_0x24_36 = 33;
    WizardFlightPhysics(wizard);
    EXPECT_EQ(+record.pitch_0x24_36, c.climb);
    EXPECT_EQ(+wizard->word_0x1E_30, c.pitch & 0x7ff);
  }
}

TEST_F(WizardTurn, AKindRecordWithoutABandTopClimbsAsAtTheTop) {
  ThingTypeRecord flat = *ThingTypeRecordAt(7);
  flat.topHeight = 0;  // a damaged save's record: no division by it
  Thing* wizard = Flyer(kGround + 900);
  wizard->dword_0xA0_160x = &flat;
  wizard->word_0x82_130 = RecordOf(wizard).speed_0xc_12 = 80;
  RecordOf(wizard).pitch_0x157_343 = static_cast<uint16_t>(-100);
  WizardFlightPhysics(wizard);
  EXPECT_EQ(+RecordOf(wizard).pitch_0x24_36, 0);
}

struct MotionCase {
  const char* name;
  uint8_t slowdown, held;
  int16_t push;
  int dy;  // the wizard flies toward -y (heading 0)
  int dz;
};

TEST_F(WizardTurn, SlowdownsHoldsAndPushesScaleTheMotion) {
  // At speed 80 and heading 0, a free wizard moves 80 toward -y. A slowdown of s out of 4 keeps 80
  // × (4 - s) / 4, so 2 gives 40 and 4 gives 0. The push in moveBoost_0x1E_30 is added even with
  // no own motion and is limited to 128, so 500 gives -80 - 128 = -208. A hold stops the own
  // motion and sinks the wizard 51 instead of 16.
  constexpr int kZ = kGround + kHumanTop;
  const std::vector<MotionCase> cases = {
      {"free", 0, 0, 0, -80, kHumanSink},
      {"slowed 2 of 4", 2, 0, 0, -40, kHumanSink},
      {"slowed 4 of 4: no own motion", 4, 0, 0, 0, kHumanSink},
      {"slowed 4 of 4, pushed", 4, 0, 100, -100, kHumanSink},
      {"a push is limited to 128", 0, 0, 500, -80 - 128, kHumanSink},
      {"held: sinks 51, no own motion", 0, 3, 0, 0, -51},
  };
  for (const MotionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Thing* wizard = Flyer(kZ);
    WizardRecord& record = RecordOf(wizard);
    wizard->word_0x82_130 = record.speed_0xc_12 = 80;
    record.moveSpeed_0x14C_332 = c.slowdown;
    record.moveSpeedCounter_0x14D_333 = 5;
    record.mobilizeCounter_0x14E_334 = c.held;
    record.mobilizeCounter2_0x150_336 = 5;
    record.moveBoost_0x1E_30 = static_cast<uint16_t>(c.push);
    WizardFlightPhysics(wizard);
    EXPECT_EQ(+wizard->array_0x4C_76.y - kCentre, c.dy);
    EXPECT_EQ(+wizard->array_0x4C_76.z - kZ, c.dz);
  }
}

struct StrafeCase {
  const char* name;
  uint8_t model;  // 0 human, 1 computer
  uint16_t heading;
  int16_t strafe;  // positive: to the right of the heading
  int dx, dy;
};

// Heading 0 points to -y, so the right-hand side of the skiff is +x.
TEST_F(WizardTurn, AStrafeMovesTheSkiffToTheSideOfItsHeading) {
  // A strafe moves the skiff its strafe amount to the right of the heading: facing 512, which is
  // +x, right is +y, and facing 1024, right is -x. The speed is 0, so only the strafe moves it;
  // humans go through WizardFlightPhysics and computers through WizardFlyStep.
  const std::vector<StrafeCase> cases = {
      {"human, heading 0, right", 0, 0, 32, 32, 0},
      {"human, heading 0, left", 0, 0, -32, -32, 0},
      {"human, heading 512, right", 0, 512, 32, 0, 32},
      {"human, heading 1024, right", 0, 1024, 32, -32, 0},
      {"human, heading 1536, left", 0, 1536, -32, 0, 32},
      {"computer, heading 512, right", 1, 512, 20, 0, 20},
      {"computer, heading 1024, left", 1, 1024, -20, 20, 0},
  };
  for (const StrafeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Thing* wizard = Flyer(kGround + 500, c.model);
    wizard->word_0x1C_28 = wizard->word_0x20_32 = c.heading;
    wizard->word_0x82_130 = RecordOf(wizard).speed_0xc_12 = 0;
    RecordOf(wizard).strafeSpeed_0x10_16 = static_cast<uint16_t>(c.strafe);
    if (c.model == 0) {
      WizardFlightPhysics(wizard);
    } else {
      WizardFlyStep(wizard);
    }
    EXPECT_EQ(wizard->array_0x4C_76.x - kCentre, c.dx);
    EXPECT_EQ(wizard->array_0x4C_76.y - kCentre, c.dy);
    EXPECT_EQ(+wizard->word_0x1C_28, c.heading) << "a strafe does not turn";
  }
}

TEST_F(WizardTurn, SlowdownsScaleTheSteering) {
  const uint16_t headings[] = {10, 7, 5, 2, 0};  // 80 / 8 x (4 - slowdown) / 4
  for (uint8_t slowdown = 0; slowdown <= 4; ++slowdown) {
    SCOPED_TRACE(+slowdown);
    Thing* wizard = Flyer(kGround + kHumanTop);
    RecordOf(wizard).moveSpeed_0x14C_332 = slowdown;
    RecordOf(wizard).moveSpeedCounter_0x14D_333 = 5;
    RecordOf(wizard).rollDelta_0x4_4 = 80;
    WizardFlightPhysics(wizard);
    EXPECT_EQ(+wizard->word_0x1C_28, headings[slowdown]);
  }
}

TEST_F(WizardTurn, AHeldWizardSinksToItsMinimumHeight) {
  // A held wizard 120 above its minimum sinks 51 a step, from 120 to 69 to 18, then stops at the
  // minimum and stays there.
  Thing* wizard = Flyer(kGround + kHumanMinimum + 120);
  RecordOf(wizard).mobilizeCounter_0x14E_334 = 1;
  RecordOf(wizard).mobilizeCounter2_0x150_336 = 200;
  std::vector<int> heights;
  for (int turn = 0; turn < 4; ++turn) {
    WizardFlightPhysics(wizard);
    heights.push_back(wizard->array_0x4C_76.z - kGround);
  }
  EXPECT_EQ(heights, (std::vector<int>{kHumanMinimum + 69, kHumanMinimum + 18, kHumanMinimum,
                                       kHumanMinimum}));
}

TEST_F(WizardTurn, AStrikesPushDriftsTheSkiff840Units) {
  // A push of -80 moves the skiff toward +y, adding up to 840 over 30 steps, by which time the
  // push is used up.
  Thing* wizard = Flyer(kGround + kHumanTop);
  RecordOf(wizard).moveBoost_0x1E_30 = static_cast<uint16_t>(-80);
  for (int turn = 0; turn < 30; ++turn) {
    WizardFlightPhysics(wizard);
  }
  EXPECT_EQ(+wizard->array_0x4C_76.y, kCentre + 840);
  EXPECT_EQ(+RecordOf(wizard).moveBoost_0x1E_30, 0);
}

struct WallCase {
  const char* name;
  Axis3D from;
  int dx, dy;
  Axis3D to;
  bool allowed;
};

TEST_F(WizardTurn, WallTilesSlideTheMoveAlongAnAxis) {
  // The wall is the cell east of the start: 0x80F0 lies in cell 0x80 and 0x80F0 + 100 = 0x8154
  // lies in cell 0x81.
  world_.SetTile(0x81, 0x80, kWallTile);
  // A diagonal move of 100 into the wall keeps only 70 along y. A move straight along x into the
  // wall does not move but still returns true. z stays at 600 in all three cases.
  const std::vector<WallCase> cases = {
      {"at 45 degrees: half along the lower axis",
       {0x80F0, kCentre, 600},
       100,
       -100,
       {0x80F0, kCentre - 70, 600},
       true},
      {"along the axis: does not move",
       {0x80F0, kCentre, 600},
       100,
       0,
       {0x80F0, kCentre, 600},
       true},
      {"no wall: as wanted", {0x80F0, kCentre, 600}, 0, -100, {0x80F0, kCentre - 100, 600}, true},
  };
  for (const WallCase& c : cases) {
    SCOPED_TRACE(c.name);
    Thing* wizard = Flyer(0);
    MoveThingTo(wizard, c.from);
    SpawnPosition = c.from;
    SpawnPosition.x = static_cast<uint16_t>(SpawnPosition.x + c.dx);
    SpawnPosition.y = static_cast<uint16_t>(SpawnPosition.y + c.dy);
    EXPECT_EQ(SkiffTerrainStep(wizard), c.allowed);
    EXPECT_EQ(+SpawnPosition.x, c.to.x);
    EXPECT_EQ(+SpawnPosition.y, c.to.y);
    EXPECT_EQ(+SpawnPosition.z, c.to.z);
  }
}

// Inside a wall tile facing 512, the skiff is pushed 128 toward +x and byte_0x261_609 goes to 1;
// the next call finds it clear, leaves it where it is and resets that byte.
TEST_F(WizardTurn, AStuckSkiffIsPushedAlongItsHeading) {
  Thing* wizard = Flyer(kGround + 500);
  world_.SetTile(0x80, 0x80, kWallTile);
  wizard->word_0x1C_28 = 512;
  SkiffSettle(wizard);
  EXPECT_EQ(+wizard->array_0x4C_76.x, kCentre + 128);
  EXPECT_EQ(+RecordOf(wizard).byte_0x261_609, 1);
  SkiffSettle(wizard);  // out of the wall now
  EXPECT_EQ(+wizard->array_0x4C_76.x, kCentre + 128);
  EXPECT_EQ(+RecordOf(wizard).byte_0x261_609, 0);
}

TEST_F(WizardTurn, OnCaveLevelsTheSkiffStaysBelowTheCeiling) {
  Cave(100);  // ceiling 3,200
  Thing* wizard = Flyer(5000);
  wizard->dword_0xA0_160x = ThingTypeRecordAt(45);
  // The cap is 3200 - 384 = 2816, so a skiff at 5000 is brought down to it.
  WizardFlightPhysics(wizard);
  EXPECT_EQ(+wizard->array_0x4C_76.z, 100 * 32 - 384);
}

// The cap sits 384 below the ceiling: after the cave sink of 8, a skiff just below the cap
// keeps its height and one just above is brought down onto it.
TEST_F(WizardTurn, TheCaveCeilingCapsOnlyASkiffAboveItsMargin) {
  constexpr int kCap = 100 * 32 - 384;
  struct Case {
    const char* name;
    int after;  // the height after the sink, before the cap
    int z;
  };
  const Case cases[] = {
      {"one below the cap: untouched", kCap - 1, kCap - 1},
      {"on the cap: untouched", kCap, kCap},
      {"one above the cap: brought down", kCap + 1, kCap},
  };
  Cave(100);  // ceiling 3,200
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Thing* wizard = Flyer(c.after + 8);
    wizard->dword_0xA0_160x = ThingTypeRecordAt(45);
    WizardFlightPhysics(wizard);
    EXPECT_EQ(+wizard->array_0x4C_76.z, c.z);
  }
}

// Columns from 0x80 on get a ceiling of 20 and those before it 100, so the move ahead is blocked
// and side probes are tried. The probe at 0x8010 - 64 = 0x7FD0, in column 0x7F, has room, and the
// heading turns to 2048 - 3 × 17 / 6 = 2040, with 51 / 6 truncated to 8.
TEST_F(WizardTurn, UnderALowCeilingTheSkiffSideStepsOrIsBlocked) {
  Cave(100);
  Thing* wizard = Flyer(600);
  wizard->dword_0xA0_160x = ThingTypeRecordAt(45);
  // Low ahead (from column 0x80 on); room to the left (toward -x).
  for (int y = 0x70; y < 0x90; ++y) {
    for (int x = 0x70; x < 0x90; ++x) {
      world_.SetLimit(x, y, x < 0x80 ? 100 : 20);
    }
  }
  MoveThingTo(wizard, {0x8010, 0x8010, 600});
  SpawnPosition = {0x8010, 0x7FC0, 600};
  EXPECT_TRUE(SkiffTerrainStep(wizard));
  EXPECT_EQ(+SpawnPosition.x, 0x8010 - 64) << "the third probe has room";
  EXPECT_EQ(+SpawnPosition.y, 0x7FC0);
  EXPECT_EQ(+wizard->word_0x1C_28, 2048 - 3 * 17 / 6) << "and turned left";
  // Everything low: blocked, the wanted speed dropped.
  for (int y = 0x70; y < 0x90; ++y) {
    for (int x = 0x70; x < 0x90; ++x) {
      world_.SetLimit(x, y, 20);
    }
  }
  // The speed is set to 80 so the blocked step can be seen dropping it to 0; SpawnPosition.y goes
  // back to the wizard's own 0x8010.
  RecordOf(wizard).speed_0xc_12 = 80;
  SpawnPosition = {0x8010, 0x7FC0, 600};
  EXPECT_FALSE(SkiffTerrainStep(wizard));
  EXPECT_EQ(+SpawnPosition.y, 0x8010);
  EXPECT_EQ(+RecordOf(wizard).speed_0xc_12, 0);
}

TEST_F(WizardTurn, FlightSoundsByMapAndProximity) {
  // Over ground the step plays sound 2 and over water (tile 0) sound 1. A fire distance below 1536
  // adds sound 5 and resets the distance to 2048, and a building distance of 0 adds sound 31.
  struct SoundCase {
    const char* name;
    uint8_t tile;
    uint32_t fire, building;
    std::vector<int16_t> sounds;
  };
  const std::vector<SoundCase> cases = {
      {"over ground, all far", kGroundTile, 1536, 5000, {2}},
      {"over water", 0, 1536, 5000, {1}},
      {"a fire just near", kGroundTile, 1535, 5000, {2, 5}},
      {"a building near", kGroundTile, 1536, 0, {2, 31}},
  };
  for (const SoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    world_.SetTile(0x80, 0x80, c.tile);
    Thing* wizard = Flyer(kGround + 500);
    wizard->byte_0x3E_62 = 1;
    RecordOf(wizard).dword_0x19A_410 = c.fire;
    RecordOf(wizard).maxDistance_0x19E_414 = c.building;
    sounds_.Clear();
    WizardFlightPhysics(wizard);
    EXPECT_EQ(sounds_.Sounds(), c.sounds);
    EXPECT_EQ(+RecordOf(wizard).dword_0x19A_410, c.fire < 1536 ? 2048u : c.fire);
  }
}

TEST_F(WizardTurn, OnCaveLevelsEachHumanWizardStepsTheGameSeed) {
  // On a day level the seed is untouched. On a cave level each human wizard's step applies seed ×
  // 9377 + 9439 + 3 in 32 bits, with GameTurnCounter set to 3 for the calls and put back to 0
  // afterwards.
  Thing* wizard = Flyer(kGround + 500);
  D41A0_0.dword_0x8 = 777;
  WizardFlightPhysics(wizard);
  EXPECT_EQ(+D41A0_0.dword_0x8, 777u) << "not on a day level";
  Cave(100);
  Thing* second = Flyer(kGround + 500, 0);
  second->dword_0xA0_160x = ThingTypeRecordAt(45);
  wizard->dword_0xA0_160x = ThingTypeRecordAt(45);
  GameTurnCounter = 3;
  WizardFlightPhysics(wizard);
  WizardFlightPhysics(second);
  uint32_t seed = 777;
  seed = seed * 9377 + 9439 + 3;
  seed = seed * 9377 + 9439 + 3;
  EXPECT_EQ(+D41A0_0.dword_0x8, seed);
  GameTurnCounter = 0;
}

TEST_F(WizardTurn, TheSkipFlagSkipsOneFlightStep) {
  // Flag 0x800 makes one flight call do nothing and clears the flag; the following WizardFlyStep
  // runs and sinks the wizard 16.
  Thing* wizard = Flyer(kGround + 500);
  wizard->struct_byte_0xc_12_15 |= 0x800;
  WizardFlightPhysics(wizard);
  EXPECT_EQ(+wizard->array_0x4C_76.z, kGround + 500);
  EXPECT_EQ(+wizard->struct_byte_0xc_12_15 & 0x800, 0u);
  WizardFlyStep(wizard);
  EXPECT_EQ(+wizard->array_0x4C_76.z, kGround + 500 + kHumanSink) << "the next one runs";
}

// --- The latch ---

TEST_F(WizardTurn, TheLatchPullsTowardItsThingOrLetsGo) {
  // The target sits 600 toward -y at the same height, and the skiff faces 512. While the latch
  // holds, one step turns the skiff by 130 to 382, and only speed unit 80 moves SpawnPosition
  // toward the target. An inactive spell (word_0x2E_46 of 0) or level 3 clears word_0x146_326.
  struct LatchCase {
    const char* name;
    uint16_t level;
    uint16_t speedUnit;
    bool active;
    bool held;
  };
  const std::vector<LatchCase> cases = {
      {"pulls", 0, 80, true, true},
      {"spell not active", 0, 80, false, false},
      {"level past the table", 3, 80, true, false},
      {"speed unit 0: no pull, still held", 0, 0, true, true},
      {"speed unit 1,000: no pull, still held", 0, 1000, true, true},
  };
  for (const LatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    Thing* wizard = Flyer(kGround + 500);
    Thing* latch = Give(wizard, 14, 0);
    latch->word_0x2E_46 = c.active ? 5 : 0;
    Thing* target = world_.Spawn(5, 3, 0, {kCentre, kCentre - 600, kGround + 500});
    target->dword_0x8 = 100;
    WizardRecord& record = RecordOf(wizard);
    record.word_0x146_326 = static_cast<uint16_t>(IndexOf(target));
    record.word_0x14A_330 = c.level;
    record.dword_0x142_322 = 0;
    wizard->word_0x84_132 = c.speedUnit;
    wizard->word_0x1C_28 = 512;
    SpawnPosition = wizard->array_0x4C_76;
    SkiffTurnToward(wizard);
    EXPECT_EQ(+record.word_0x146_326 != 0, c.held);
    if (c.held) {
      EXPECT_EQ(+wizard->word_0x1C_28, 512 - 130) << "turned toward the target";
      const bool pulls = c.speedUnit == 80;
      EXPECT_EQ(+SpawnPosition.y < kCentre, pulls);
    }
  }
}

TEST_F(WizardTurn, ALatchOnAStaleIndexLetsGo) {
  Thing* wizard = Flyer(kGround + 500);
  RecordOf(wizard).word_0x146_326 = 4000;
  SkiffTurnToward(wizard);
  EXPECT_EQ(+RecordOf(wizard).word_0x146_326, 0);
}

// --- The computer wizards' step ---

struct FlyStepCase {
  const char* name;
  uint16_t heading, wanted, reflexes;
  uint16_t after;
};

TEST_F(WizardTurn, ComputerWizardsTurnTowardTheirWantedHeading) {
  // word_0x246_582 sets the turn rate: at 0 a gap of 400 turns 400 / 23 = 17, at 255 it turns 400
  // / 8 = 50, and 390 acts as 255. A gap of 3 ends on the wanted heading, and 2040 toward 100
  // turns 5 across 0 to 2045. A gap of 1024 at 255 gives 128, and a wizard already on its heading
  // stays there.
  const std::vector<FlyStepCase> cases = {
      {"3 off: the minimum step overshoots, set to the wanted", 100, 103, 0, 103},
      {"3 off the other way", 103, 100, 0, 100},
      {"slow reflexes turn g / 23", 0, 400, 0, 17},
      {"fast reflexes turn g / 8", 0, 400, 255, 50},
      {"reflexes 390 read as 255", 0, 400, 390, 50},
      {"a big gap is limited to 256", 0, 1024, 255, 128},
      {"past 0 the short way", 2040, 100, 0, 2045},
      {"near 0, no wrap in the overshoot test: jumps to the wanted", 2040, 100, 255, 100},
      {"on the wanted: stays", 700, 700, 0, 700},
  };
  for (const FlyStepCase& c : cases) {
    SCOPED_TRACE(c.name);
    Thing* wizard = Flyer(kGround + 500, 1);
    RecordOf(wizard).word_0x246_582 = c.reflexes;
    wizard->word_0x1C_28 = c.heading;
    wizard->word_0x20_32 = c.wanted;
    WizardFlyStep(wizard);
    EXPECT_EQ(+wizard->word_0x1C_28, c.after);
  }
}

TEST_F(WizardTurn, ComputerWizardsSinkMoveAndSwingTheirStrafe) {
  // With word_0x82_130 at 40, the computer moves 40 toward -y and 2 toward +x from its strafe,
  // sinks 4, and word_0x82_130 climbs 16 toward the speed of 80. The strafe changes sign each
  // step, from 2 to -2 and back, and a wizard at z 10 is lifted to 128 above the ground.
  Thing* wizard = Flyer(kGround + 500, 1);
  WizardRecord& record = RecordOf(wizard);
  wizard->word_0x82_130 = 40;
  record.speed_0xc_12 = 80;
  record.strafeSpeed_0x10_16 = 2;
  WizardFlyStep(wizard);
  EXPECT_EQ(+wizard->array_0x4C_76.y, kCentre - 40);
  EXPECT_EQ(+wizard->array_0x4C_76.x, kCentre + 2);
  EXPECT_EQ(+wizard->array_0x4C_76.z, kGround + 500 - 4);
  EXPECT_EQ(+wizard->word_0x82_130, 56);
  EXPECT_EQ(static_cast<int16_t>(record.strafeSpeed_0x10_16), -2) << "kept: swings past 0";
  WizardFlyStep(wizard);
  EXPECT_EQ(static_cast<int16_t>(record.strafeSpeed_0x10_16), 2);
  wizard->array_0x4C_76.z = 10;
  MoveThingTo(wizard, {kCentre, kCentre, 10});
  WizardFlyStep(wizard);
  EXPECT_EQ(+wizard->array_0x4C_76.z, kGround + 128) << "lifted to its minimum height";
}

// The dispatcher reaches the flight step by its own id.
TEST_F(WizardTurn, TheDispatcherRunsTheFlyStepById) {
  Thing* wizard = Flyer(kGround + 500, 1);
  wizard->word_0x82_130 = 40;
  CallThingProcedure(0x1F56F0, wizard);
  EXPECT_EQ(+wizard->array_0x4C_76.y, kCentre - 40);
}

}  // namespace
