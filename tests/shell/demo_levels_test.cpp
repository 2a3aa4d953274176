// The demo tree's levels played headless from the run command's arguments: every level flown
// for 2,000 turns with a clean log and its sound and music started, the computer wizards of the run
// command's level (the same state in every run and in a child process), its drawn frames (the same
// in a child process), the spell file and the lying spells, the spells in the wizard's hands cast
// by its buttons on every level, the scenery, balls, trigger, gate and door, the creatures (every
// kind placed, none striking a wizard left at a level's start), and an image for every thing
// the levels place.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/actors/ai/computer_wizards.h"
#include "engine/platform/sound_bank.h"
#include "engine/render/thing_sprite_table.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/level_record.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/data/rnc.h"
#include "engine/shell/data/spell_table.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"
#include "engine/world/collisions.h"
#include "engine/world/create_thing.h"
#include "engine/world/level_things.h"
#include "engine/world/terrain_generator.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/thing_table.h"
#include "tests/shell/demo_levels_fixture.h"
#include "tests/support/child_digests.h"
#include "tests/support/demo_levels.h"
#include "tests/support/demo_sounds.h"
#include "tests/support/demo_things.h"
#include "tests/support/log_capture.h"
#include "tests/support/map_planes_fixture.h"
#include "tests/support/spell_table_writer.h"
#include "tests/support/state_digest.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thing_world.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPlayedTurns = 2000;

bool Logged(const std::vector<LoggedLine>& log, std::string_view text) {
  return std::ranges::any_of(log, [&](const LoggedLine& l) { return l.text == text; });
}

// Lines at warning level or above that come from the sound effects or the music.
std::vector<std::string> SoundWarnings(const std::vector<LoggedLine>& log) {
  std::vector<std::string> warnings;
  for (const LoggedLine& line : log) {
    std::string lower = line.text;
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool sound = lower.find("sound") != std::string::npos ||
                       lower.find("music") != std::string::npos ||
                       lower.find("mix_") != std::string::npos;
    if (line.level >= spdlog::level::warn && sound) {
      warnings.push_back(line.text);
    }
  }
  return warnings;
}

// Each level runs its 2,000 turns or ends by itself (its objectives met on the way).
TEST_F(DemoLevelsTest, EveryLevelPlaysTwoThousandScriptedTurnsWithNothingAmissInTheLog) {
  for (std::size_t level = 0; level < DemoLevels().size(); ++level) {
    const DemoLevel& demo = DemoLevels()[level];
    SCOPED_TRACE(demo.name);
    uint32_t seed = static_cast<uint32_t>(level) + 1;
    Axis3D start{}, last{};
    uint8_t bank = 0xFF;
    int32_t sounds = 0;
    bool ended = false;
    std::vector<LoggedLine> log;
    const int played = RunLevel(
        static_cast<int>(level), kPlayedTurns,
        [&](int turn) {
          PlayerRecord& local = LocalPlayerRecord();
          (turn == 1 ? start : last) =
              ThingAtIndex(local.playerIndex_0x00a_2BE4_11240).array_0x4C_76;
          if (turn == 1) {
            bank = FrontEndData.digitalReady != 0 ? FrontEndData.soundBank : 0xFF;
            sounds = SoundBankSampleCount;
          }
          ended = ended || (LevelStateFlags(local) & kLevelOver);
          ScriptPlayerInput(seed);
        },
        &log);
    EXPECT_TRUE(played >= kPlayedTurns || ended) << played << " turns";
    EXPECT_TRUE(start.x != last.x || start.y != last.y) << "the wizard flew";
    EXPECT_EQ(Amiss(log), std::vector<std::string>{});
    EXPECT_TRUE(Logged(log, "Exited Game"));
    // Sound and music on the tree's own drivers and banks: the effects of the level's light
    // (every sound number has one; the table's end counts as one more), the tune of its map
    // type, and not a warning from either.
    EXPECT_TRUE(Logged(log,
                       "Sound effects started: SOUND.DAT bank 0 (95 sounds) at quality 822, "
                       "22050 Hz"));
    EXPECT_TRUE(Logged(log, "Music started: a MUSIC.DAT bank of 3 tracks for driver 'f'"));
    EXPECT_EQ(bank, demo.mapType);
    EXPECT_EQ(sounds, kDemoSoundCount + 1);
    constexpr int kTrackByMapType[3] = {2, 1, 3};
    EXPECT_TRUE(
        Logged(log, "Music track " + std::to_string(kTrackByMapType[demo.mapType]) + " started"));
    EXPECT_EQ(SoundWarnings(log), std::vector<std::string>{});
  }
}

// --- The run command's level: three computer wizards ---

constexpr int kComputerTurns = 3000;
constexpr int kFoundingSlot = 2;  // the computer that starts without a castle

PlayerRecord& Player(std::size_t slot) { return D41A0_0.array_0x2BDE[slot]; }
WizardRecord& WizardOf(std::size_t slot) { return Player(slot).dword_0x3E6_2BE4_12228; }
uint16_t WizardIndexOf(std::size_t slot) { return Player(slot).playerIndex_0x00a_2BE4_11240; }

struct ComputerOutcomes {
  std::array<bool, kRunCommandPlayers> leftGoalZero{};
  bool foundedCastle = false;
  bool orbClaimedByComputer = false;
  int wallCells = 0;                         // at the last turn
  std::set<std::pair<int, int>> startCells;  // the players' start cells
  uint64_t digest = 0;
};

ComputerOutcomes PlayComputers() {
  ComputerOutcomes seen;
  std::set<uint16_t> levelOrbs;
  seen.digest = DemoLevelsTest::PlayLevel(kRunCommandLevel, kComputerTurns, [&](int turn) {
    for (std::size_t slot = 0; slot < kRunCommandPlayers && turn == 1; ++slot) {
      const Axis3D& at = ThingAtIndex(WizardIndexOf(slot)).array_0x4C_76;
      seen.startCells.insert({at.x >> 8, at.y >> 8});
    }
    for (std::size_t slot = 1; slot < kRunCommandPlayers; ++slot) {
      seen.leftGoalZero[slot] = seen.leftGoalZero[slot] || WizardOf(slot).byte_0x1C1_449 != 0;
    }
    seen.foundedCastle =
        seen.foundedCastle || WizardOf(kFoundingSlot).CastleEntityIndex_0x3A_58 != 0;
    // The level's own orbs lie unowned at the start; castles send out owned ones later.
    ForEachInList(TurnThingLists[kTurnListMana], [&](Thing* orb) {
      const uint16_t index = static_cast<uint16_t>(ThingIndex(orb));
      if (turn == 1 && orb->playerEntityIndex_0x94_148 == 0) {
        levelOrbs.insert(index);
      }
      for (std::size_t slot = 1; slot < kRunCommandPlayers; ++slot) {
        seen.orbClaimedByComputer |=
            levelOrbs.contains(index) && orb->playerEntityIndex_0x94_148 == WizardIndexOf(slot);
      }
    });
    if (turn == kComputerTurns - 1) {
      seen.wallCells = static_cast<int>(std::count(MapTilePlane, MapTilePlane + kMapCells, 8));
    }
  });
  return seen;
}

constexpr const char* kDigestFileVariable = "VELKOR_TEST_DEMO_COMPUTERS_DIGEST_FILE";

TEST_F(DemoLevelsTest, TheRunCommandsComputersChooseGoalsFoundACastleAndClaimOrbsAlikeEveryRun) {
  if (WriteDigestsIfChild(kDigestFileVariable,
                          [] { return std::vector{PlayComputers().digest}; })) {
    return;
  }
  const ComputerOutcomes first = PlayComputers();
  EXPECT_EQ(first.startCells.size(), kRunCommandPlayers) << "each player starts on its own cell";
  EXPECT_TRUE(first.startCells.contains({kLocalStart.x, kLocalStart.y}));
  for (std::size_t slot = 1; slot < kRunCommandPlayers; ++slot) {
    EXPECT_TRUE(first.leftGoalZero[slot]) << "computer slot " << slot << " chose a goal";
  }
  EXPECT_TRUE(first.foundedCastle) << "the computer without a castle founds one";
  EXPECT_TRUE(first.orbClaimedByComputer) << "a computer claims an orb";
  EXPECT_GT(first.wallCells, 0) << "castles stand walled";
  EXPECT_EQ(PlayComputers().digest, first.digest);
  EXPECT_EQ(ChildDigests(kDigestFileVariable,
                         "TheRunCommandsComputersChooseGoalsFoundACastleAndClaimOrbsAlikeEveryRun"),
            std::vector{first.digest});
}

// --- The frames of the run command's level ---

constexpr int kFrameTurns = 2000;
constexpr int kTurnsPerFrameDigest = 100;

// Every frame drawn as the game draws it (drawing marks things for the help and the renderer
// writes some of their fields); every 100 frames the level's state and the screen's bytes,
// which must be the same in every process.
std::vector<uint64_t> PlayDrawnFrames() {
  std::vector<uint64_t> digests;
  DemoLevelsTest::PlayLevel(kRunCommandLevel, kFrameTurns, [&](int turn) {
    DrawGameFrame();
    if (turn % kTurnsPerFrameDigest == 0) {
      digests.push_back(LevelStateDigest());
      digests.push_back(HashBytes(ScreenBuffer, ScreenTargetBytes()));
    }
  });
  return digests;
}

constexpr const char* kFramesDigestFileVariable = "VELKOR_TEST_DEMO_FRAMES_DIGEST_FILE";

TEST_F(DemoLevelsTest, TheRunCommandsLevelDrawsTheSameFramesEveryRun) {
  if (WriteDigestsIfChild(kFramesDigestFileVariable, PlayDrawnFrames)) {
    return;
  }
  const std::vector<uint64_t> first = PlayDrawnFrames();
  ASSERT_EQ(first.size(), 2u * kFrameTurns / kTurnsPerFrameDigest);
  std::set<uint64_t> screens;
  for (std::size_t i = 1; i < first.size(); i += 2) {
    screens.insert(first[i]);
  }
  EXPECT_GT(screens.size(), 1u) << "the view changes as the level runs";
  // One run in a child process: a drawn frame costs about ten turns under the sanitizers,
  // and a child starts from a fresh process, which a second run here would not.
  EXPECT_EQ(
      ChildDigests(kFramesDigestFileVariable, "TheRunCommandsLevelDrawsTheSameFramesEveryRun"),
      first);
}

// --- Spells: the built-in table, lying spells near the start, both hands filled ---

TEST_F(DemoLevelsTest, TheSpellFileIsTheBuiltInTableWithEveryKindCastableAtEveryLevel) {
  ScopedSpellTable restore;
  std::memset(&SpellDefinitionTable[0][0], 0, kSpellTableBytes);
  ASSERT_TRUE(LoadSpellTable((tree_ / "CD_Files/DATA/SPELLS.DAT").string()));
  EXPECT_EQ(std::memcmp(&SpellDefinitionTable[0][0], BuiltInSpellTable(), kSpellTableBytes), 0);
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    EXPECT_EQ(SpellLevelCount(kind), 3) << kind;
    for (int level = 0; level < 3; ++level) {
      EXPECT_GT(SpellLevel(kind, level).cost, 0) << kind << " " << level;
    }
  }
}

struct LyingSpellsCase {
  int level;
  DemoCell start;
  const uint16_t* kinds;  // plain, renewing
};

// The lying spell of `kind` in the world: its thing, null when none lies.
Thing* LyingSpell(int kind, int form) {
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    Thing& thing = ThingAt(index);
    if (thing.type_0x3F_63 == 15 && thing.subtype_0x40_64 == kind &&
        thing.byte_0x45_69 == 3 * kind + form && thing.dword_0x8 >= 0) {
      return &thing;
    }
  }
  return nullptr;
}

TEST_F(DemoLevelsTest, LyingSpellsNearTheStartAreTakenAndTheRenewingOneStaysWithBothHandsFull) {
  constexpr int kVisitPlain = 8, kVisitRenewing = 20, kTurns = 32;
  const LyingSpellsCase cases[] = {
      {static_cast<int>(kRunCommandLevel), kLocalStart, kRunCommandLyingSpells},
      {3, kCaveStart, kCaveLyingSpells}};
  for (const LyingSpellsCase& c : cases) {
    SCOPED_TRACE(c.level);
    const int plain = c.kinds[0], renewing = c.kinds[1];
    bool handsFull = false, startHere = false, lyingNear = false, renewedInPlace = false;
    std::array<bool, 2> taken{};
    Axis3D renewingAt{};
    PlayLevel(c.level, kTurns, [&](int turn) {
      const PlayerRecord& local = LocalPlayerRecord();
      const SpellBook& book = local.dword_0x3E6_2BE4_12228.str_611;
      Thing& wizard = ThingAtIndex(local.playerIndex_0x00a_2BE4_11240);
      if (turn == 1) {
        handsFull = book.SpellIndexLeft_0x451_1105 != -1 && book.SpellIndexRight_0x453_1107 != -1;
        const Axis3D& start = D41A0_0.array_0x2362[LocalPlayerSlot()];
        startHere = (start.x >> 8) == c.start.x && (start.y >> 8) == c.start.y;
        const Thing* lyingPlain = LyingSpell(plain, kPlainLyingSpell);
        const Thing* lyingRenewing = LyingSpell(renewing, kRenewingLyingSpell);
        lyingNear = lyingPlain != nullptr && lyingRenewing != nullptr;
        if (lyingNear) {
          renewingAt = lyingRenewing->array_0x4C_76;
        }
      }
      // The wizard is put onto each spell in turn, its own height kept.
      for (const auto& [visit, kind, form] :
           {std::tuple{kVisitPlain, plain, kPlainLyingSpell},
            std::tuple{kVisitRenewing, renewing, kRenewingLyingSpell}}) {
        if (turn == visit) {
          if (const Thing* spell = LyingSpell(kind, form)) {
            Axis3D at = spell->array_0x4C_76;
            at.z = wizard.array_0x4C_76.z;
            MoveThingTo(&wizard, at);
          }
        }
      }
      if (turn == kTurns - 1) {
        taken = {book.array_0x333_819x.SpellEnabled[plain] != 0,
                 book.array_0x333_819x.SpellEnabled[renewing] != 0};
        const Thing* fresh = LyingSpell(renewing, kRenewingLyingSpell);
        renewedInPlace = fresh != nullptr && fresh->array_0x4C_76.x == renewingAt.x &&
                         fresh->array_0x4C_76.y == renewingAt.y;
      }
    });
    EXPECT_TRUE(handsFull) << "the two starting spells fill both hands";
    EXPECT_TRUE(startHere);
    EXPECT_TRUE(lyingNear) << "a plain and a renewing spell lie near the start";
    EXPECT_TRUE(taken[0]) << "the plain spell is taken";
    EXPECT_TRUE(taken[1]) << "the renewing spell is taken";
    EXPECT_TRUE(renewedInPlace) << "and leaves a fresh one at its place";
  }
}

TEST_F(DemoLevelsTest, OnEveryLevelTheWizardsFireButtonsCastTheSpellsInItsHands) {
  // The missile's cast takes 100 of the 1,000 mana a wizard starts with and holds back the
  // mana's growth while it runs; the castle spell needs all 1,000, back after a few turns.
  constexpr int kLeftPress = 4, kRightPress = 14, kTurns = 16;
  for (std::size_t level = 0; level < DemoLevels().size(); ++level) {
    SCOPED_TRACE(DemoLevels()[level].name);
    std::array<int, 2> hands{-1, -1};
    std::array<bool, 2> castStarted{};
    int missiles = 0;
    std::vector<LoggedLine> log;
    PlayLevel(
        static_cast<int>(level), kTurns,
        [&](int turn) {
          const PlayerRecord& local = LocalPlayerRecord();
          const SpellBook& book = local.dword_0x3E6_2BE4_12228.str_611;
          if (turn == 1) {
            hands = {book.SpellIndexLeft_0x451_1105, book.SpellIndexRight_0x453_1107};
          }
          // The turn after a press: its hand's spell runs its cast.
          for (const auto& [hand, press] : {std::pair{0, kLeftPress}, std::pair{1, kRightPress}}) {
            if (turn == press + 1 && hands[hand] >= 0) {
              castStarted[hand] =
                  ThingAtIndex(book.array_0x333_819x.SpellEnabled[hands[hand]]).word_0x2E_46 != 0;
            }
          }
          // The missile list is gathered at the start of a turn's update.
          if (turn == kLeftPress + 2) {
            missiles = LiveMissilesOf(ThingAtIndex(local.playerIndex_0x00a_2BE4_11240));
          }
          PressControls({.buttons = static_cast<uint8_t>(turn == kLeftPress    ? kFireLeft
                                                         : turn == kRightPress ? kFireRight
                                                                               : 0)});
        },
        &log);
    EXPECT_EQ(hands[0], static_cast<int>(kMissileSpell)) << "the missile in the left hand";
    EXPECT_NE(hands[1], -1) << "a spell in the right hand";
    EXPECT_TRUE(castStarted[0]) << "the left button casts";
    EXPECT_TRUE(castStarted[1]) << "the right button casts";
    EXPECT_GT(missiles, 0) << "the missile flies";
    // What the log says of the presses.
    for (const int hand : hands) {
      const std::string cast = "Player 0 casts spell " + std::to_string(hand) + " ";
      EXPECT_TRUE(std::ranges::any_of(log, [&](const LoggedLine& line) {
        return line.text.starts_with(cast);
      })) << cast;
    }
  }
}

// --- World features: scenery, balls, a trigger, a gate and a door ---

// The things of class `type` and model `model` in the table.
int CountThings(int type, int model) {
  int count = 0;
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    const Thing& thing = ThingAt(index);
    count += thing.type_0x3F_63 == type && thing.subtype_0x40_64 == model &&
             !(thing.struct_byte_0xc_12_15 & kThingDead);
  }
  return count;
}

// The gate of the run command's level: its raise counter (48 fully raised), -1 when none.
int GateRaise() {
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    const Thing& thing = ThingAt(index);
    if (thing.type_0x3F_63 == 14 && thing.subtype_0x40_64 == 1) {
      return thing.word_0x2A_42;
    }
  }
  return -1;
}

struct FeatureCounts {
  int trees, stoneCircles, barrels, vases, balls, guardedBalls, triggers, gateRaise;
  bool operator==(const FeatureCounts&) const = default;
  friend void PrintTo(const FeatureCounts& c, std::ostream* out) {
    *out << "trees " << c.trees << ", stone circles " << c.stoneCircles << ", barrels " << c.barrels
         << ", vases " << c.vases << ", balls " << c.balls << ", guarded " << c.guardedBalls
         << ", triggers " << c.triggers << ", gate raise " << c.gateRaise;
  }
};

FeatureCounts CountFeatures() {
  return {CountThings(2, 0),   CountThings(2, 2),   CountThings(2, 7),  CountThings(2, 8),
          CountThings(10, 40), CountThings(10, 57), CountThings(11, 0), GateRaise()};
}

TEST_F(DemoLevelsTest, TheRunCommandsSceneryStandsAndItsStartTriggerReleasesMoreAndOpensTheGate) {
  constexpr int kTurns = 48;
  FeatureCounts first{}, last{};
  PlayLevel(static_cast<int>(kRunCommandLevel), kTurns, [&](int turn) {
    if (turn == 1) {
      first = CountFeatures();
    }
    if (turn == kTurns - 1) {
      last = CountFeatures();
    }
  });
  // Five trees, of which those on the pond splash away; the gate has risen at its set-up.
  EXPECT_GE(first.trees, 3);
  EXPECT_LE(first.trees, 4);
  EXPECT_EQ(first, (FeatureCounts{first.trees, 1, 2, 2, 2, 1, 1, 48}));
  // The trigger round the start fired once: two barrels, a vase and the command that lowers
  // the gate.
  EXPECT_EQ(last, (FeatureCounts{first.trees, 1, 4, 3, 2, 1, 0, last.gateRaise}));
  EXPECT_LT(last.gateRaise, 48);
}

TEST_F(DemoLevelsTest, TheCaveHoldsItsSceneryAndADoorAcrossItsTunnel) {
  int scenery = 0, doors = 0;
  PlayLevel(3, 8, [&](int turn) {
    if (turn == 7) {
      scenery = CountThings(2, 6);
      doors = CountThings(14, 2);
    }
  });
  EXPECT_EQ(scenery, 3);
  EXPECT_EQ(doors, 1);
}

// --- Creatures: between them the designs hold every kind the game can place ---

// The creature kinds alive in the world, one element per creature.
std::multiset<int> LiveCreatureKinds() {
  std::multiset<int> kinds;
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    const Thing& thing = ThingAt(index);
    if (thing.type_0x3F_63 == 5 && !(thing.struct_byte_0xc_12_15 & kThingDead)) {
      kinds.insert(thing.subtype_0x40_64);
    }
  }
  return kinds;
}

TEST_F(DemoLevelsTest, TheDesignsStartWithEveryCreatureKindTheGameCanPlaceAndAVillage) {
  std::set<int> placed;
  for (std::size_t level = 0; level < DemoLevels().size(); ++level) {
    const DemoLevel& demo = DemoLevels()[level];
    SCOPED_TRACE(demo.name);
    std::multiset<int> meant, alive;
    for (const DemoCreature& creature : demo.creatures) {
      meant.insert(creature.kind);
      placed.insert(creature.kind);
    }
    int buildings = 0;
    PlayLevel(static_cast<int>(level), 2, [&](int turn) {
      if (turn == 1) {
        alive = LiveCreatureKinds();
        buildings = CountThings(10, 45);
      }
    });
    std::vector<int> missing;
    std::ranges::set_difference(meant, alive, std::back_inserter(missing));
    EXPECT_EQ(missing, std::vector<int>{}) << "kinds placed but not alive at the start";
    EXPECT_GE(buildings, static_cast<int>(demo.village.size())) << "the village stands";
  }
  // Kinds 5-8 and 11 have no creation routine: no level can hold them.
  std::set<int> placeable;
  for (unsigned kind = 0; kind <= 28; ++kind) {
    const ThingStateRecord* record = CreationRecordOf(5, kind);
    if (record != nullptr && record->enabled != 0) {
      placeable.insert(static_cast<int>(kind));
    }
  }
  EXPECT_EQ(placed, placeable);
}

// The creature kinds alive in the world, each once.
std::set<int> LiveCreatureKindSet() {
  const std::multiset<int> kinds = LiveCreatureKinds();
  return {kinds.begin(), kinds.end()};
}

// The terrain-bound kind may stand only on tiles of one class, which a building's footprint
// lays with codes no demo building has: it falls at its first step wherever a level puts it.
constexpr int kTerrainBoundKind = 15;

// The creature kinds demo level `level`'s start places: its record's creature entries without
// a trigger's key. (The start clears the entries it placed from the level in play.)
std::set<int> CreatureKindsTheStartPlaces(int level) {
  const DemoLevel& design = DemoLevels()[static_cast<std::size_t>(level) % DemoLevels().size()];
  const std::vector<uint8_t> image =
      DemoLevelBuilder(design, static_cast<uint16_t>(level)).EditorImage();
  const auto record = std::make_unique<LevelRecord>();
  EXPECT_GE(image.size(), sizeof(LevelRecord));
  std::memcpy(record.get(), image.data(), std::min(image.size(), sizeof(LevelRecord)));
  std::set<int> kinds;
  for (std::size_t index = 1; index < std::size(record->array_0x30311); ++index) {
    const LevelThingEntry& entry = record->array_0x30311[index];  // entry 0 is never placed
    if (entry.type_0x30311 == 5 && entry.DisId == 0) {
      kinds.insert(entry.subtype_0x30311);
    }
  }
  return kinds;
}

struct StillStartCase {
  int level;
  int turns;  // how long the player looks around
};

// A new player leaves the wizard where a demo level starts it, looks around and tries the left
// button once: nothing strikes the wizard while the player looks, and every creature kind the
// level's start places still lives (none boxed in on the ground it was put on, none fallen to
// the others, none gone in its first turns). The demo runs 30 frames a second: the player
// looks for 30 seconds, and for over two minutes on the gentle day and the delta, whose
// creatures roam open land and water (one that roams finds a wizard left at the start in time:
// the delta's leaping creature and lurker did after 90 seconds). The run command's computers
// come for a wizard without a castle once their orbs are claimed, after half a minute.
TEST_F(DemoLevelsTest, EveryLevelsStartGivesANewPlayerLeftStillTimeToLookAround) {
  constexpr int kLookAroundTurns = 900;
  constexpr int kLongLookTurns = 4000;
  constexpr int kClickTurn = 300;
  const StillStartCase cases[] = {{static_cast<int>(kRunCommandLevel), kLookAroundTurns},
                                  {1, kLongLookTurns},
                                  {2, kLookAroundTurns},
                                  {3, kLookAroundTurns},
                                  {4, kLongLookTurns}};
  for (const StillStartCase& c : cases) {
    SCOPED_TRACE(DemoLevels()[c.level].name);
    int firstBlow = 0;
    std::set<int> atStart = CreatureKindsTheStartPlaces(c.level), atEnd;
    atStart.erase(kTerrainBoundKind);
    PlayLevel(c.level, c.turns, [&](int turn) {
      const Thing& wizard = ThingAtIndex(LocalPlayerRecord().playerIndex_0x00a_2BE4_11240);
      if (firstBlow == 0 && (wizard.byte_0x45_69 != 0 || wizard.dword_0x8 < wizard.dword_0x4)) {
        firstBlow = turn;
      }
      PressControls({.buttons = turn == kClickTurn ? kFireLeft : uint8_t{0}});
      if (turn == c.turns - 1) {
        atEnd = LiveCreatureKindSet();
      }
    });
    EXPECT_EQ(firstBlow, 0) << "the wizard was struck at turn " << firstBlow;
    EXPECT_FALSE(atStart.empty()) << "the level's start places creatures";
    std::vector<int> gone;
    std::ranges::set_difference(atStart, atEnd, std::back_inserter(gone));
    EXPECT_EQ(gone, std::vector<int>{}) << "kinds the level's start placed that no longer live";
  }
}

// --- Things in the view: every thing a demo level places has an image to draw ---

// The unpacked sizes of the tmaps of the tree's set `set` (its TAB, RNC-packed).
std::vector<uint32_t> DemoTmapSizes(const fs::path& tree, int set) {
  const std::string stored =
      ReadFileBytes(tree / ("CD_Files/DATA/TMAPS" + std::to_string(set) + "-0.TAB"));
  const auto* bytes = reinterpret_cast<const uint8_t*>(stored.data());
  std::vector<uint8_t> tab(std::size_t{bytes[4]} << 24 | bytes[5] << 16 | bytes[6] << 8 | bytes[7]);
  EXPECT_EQ(RncUnpack(bytes, stored.size(), tab.data(), tab.size()),
            static_cast<int32_t>(tab.size()));
  std::vector<uint32_t> sizes;
  for (std::size_t at = 0; at + 10 <= tab.size(); at += 10) {
    sizes.push_back(tab[at] | tab[at + 1] << 8 | tab[at + 2] << 16 | uint32_t{tab[at + 3]} << 24);
  }
  return sizes;
}

// A sprite record shows an image: it lies in the table, has a height and names a tmap of
// the set that holds pixels (more than its header and trailer).
bool ShowsImage(uint32_t record, const std::vector<uint32_t>& tmapSizes) {
  constexpr uint32_t kTmapFrame = 12;
  if (record >= static_cast<uint32_t>(kThingSpriteRecords)) {
    return false;
  }
  const ThingSpriteRecord& sprite = ThingSpriteTable[record];
  return sprite.height > 0 && sprite.tmap < kDemoTmapCount && sprite.tmap < tmapSizes.size() &&
         tmapSizes[sprite.tmap] > kTmapFrame;
}

TEST_F(DemoLevelsTest, EveryThingTheDemoLevelsPlaceHasAnImageToDraw) {
  for (std::size_t number = 0; number < DemoLevels().size(); ++number) {
    const DemoLevel& demo = DemoLevels()[number];
    SCOPED_TRACE(demo.name);
    const std::vector<uint32_t> tmapSizes = DemoTmapSizes(tree_, demo.mapType);
    ThingWorld world(demo.mapType == 2 ? LevelKind::Cave : LevelKind::Day, demo.caveCeiling);
    ScopedSpellTable spells;
    const std::vector<uint8_t> image =
        DemoLevelBuilder(demo, static_cast<uint16_t>(number)).EditorImage();
    std::memcpy(&D41A0_0.str_2FECE, image.data(), sizeof D41A0_0.str_2FECE);
    GenerateMap(D41A0_0.str_2FECE, demo.mapType == 2);
    int placed = 0, shown = 0;
    for (int index = 1; index < kLevelEntries; ++index) {
      LevelThingEntry& entry = D41A0_0.str_2FECE.array_0x30311[index];
      // Copies: the record's fields are packed.
      const uint16_t type = entry.type_0x30311, model = entry.subtype_0x30311;
      if (type == 0) {
        continue;
      }
      SCOPED_TRACE(testing::Message()
                   << "entry " << index << ": class " << type << " model " << model);
      // What the level start loads for the entry.
      for (const uint16_t record : LevelEntrySprites(type, model)) {
        EXPECT_TRUE(ShowsImage(record, tmapSizes)) << "sprite record " << record;
      }
      // What the placed thing draws (features reshape the land and leave).
      if (const uint16_t key = entry.DisId; key == kFeatureKey) {
        continue;
      }
      const Thing* thing = CreateThingFromLevelEntry(entry);
      placed += thing != nullptr;
      if (thing != nullptr && !(thing->struct_byte_0xc_12_15 & kThingHidden)) {
        const uint16_t animation = thing->word_0x5A_90;
        EXPECT_TRUE(ShowsImage(animation, tmapSizes)) << "animation " << animation;
        ++shown;
      }
    }
    // Levels with things of their own show some: starts and triggers are not drawn.
    EXPECT_EQ(shown > 0, placed > 0);
  }
}

// --- Things in the view: each shows a picture of its own kind ---

// The player colour of the wizard thing `index`, -1 when it is none.
int ColourOfWizard(uint16_t index) {
  const Thing& wizard = ThingAtIndex(index);
  if (index == 0 || wizard.type_0x3F_63 != 3 || wizard.dword_0xA4_164x == nullptr) {
    return -1;
  }
  return UiServices.playerColourIndex(wizard.dword_0xA4_164x->playerColorIndex_0x38_56);
}

// What a thing the run command's level shows must look like: its kind's picture, the players'
// things in their owner's colour.
struct SeenThing {
  uint8_t thingClass, model;
  uint16_t animation;
  int colour;  // its owner's colour, -1 for none
  auto operator<=>(const SeenThing&) const = default;
};

std::vector<DemoTmapPicture> PicturesFor(const SeenThing& t) {
  using P = DemoPicture;
  switch (t.thingClass) {
    case 2: {
      static const std::map<int, std::vector<DemoTmapPicture>> kScenery = {
          {0, {{P::Conifer}, {P::BroadTree}, {P::BurntConifer}, {P::BurntBroadTree}}},
          {1, {{P::StandingStone}}},
          {2, {{P::StoneCircle}}},
          {6, {{P::CaveRock}, {P::CaveRubble}}},
          {7, {{P::Barrel}}},
          {8, {{P::Vase}}}};
      return kScenery.contains(t.model) ? kScenery.at(t.model) : std::vector<DemoTmapPicture>{};
    }
    case 3: {
      // A castle shows the first colour's picture until its owner's colour is added to it.
      static constexpr P kPlayers[4] = {P::Wizard, P::Wizard, P::Castle, P::Balloon};
      if (t.model == 2) {
        return {{P::Castle, t.colour}, {P::Castle, 0}};
      }
      return {{kPlayers[t.model & 3], t.colour}};
    }
    case 5:
      return {{P::Creature, t.model == 15 ? 4 : t.model}};
    case 9:
      return {{P::Missile, -1}};  // any of the looks
    case 10:
      switch (t.model) {
        case 39:
        case 57:
          // Its look follows its owner and its mana on its own turns: any orb's picture.
          return {{P::Orb, -1}};
        case 40:
          return {{P::Banner}};  // the claimable banner the levels place
        case 16:
          return {{P::Missile, -1}};
        default:
          return {{P::Explosion}, {P::Flash},     {P::GroundBurst}, {P::Flames},
                  {P::Smoke},     {P::Whirlwind}, {P::Banner}};
      }
    case 14:
    case 15:
      return {{P::LyingSpell}, {P::Gateway}};
    default:
      return {};
  }
}

TEST_F(DemoLevelsTest, TheRunCommandsLevelShowsEveryThingAsItsKindInItsPlayersColour) {
  constexpr int kTurns = 1500;
  std::set<SeenThing> seen;
  uint32_t seed = 7;
  PlayLevel(static_cast<int>(kRunCommandLevel), kTurns, [&](int) {
    for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
      const Thing& t = ThingAt(index);
      if (t.type_0x3F_63 == 0 || (t.struct_byte_0xc_12_15 & kThingHidden) ||
          (t.struct_byte_0xc_12_15 & kThingInCell) == 0) {
        continue;  // what the view does not draw
      }
      int colour = -1;
      if (t.type_0x3F_63 == 3) {
        colour = ColourOfWizard(t.type_0x3F_63 == 3 && t.subtype_0x40_64 <= 1
                                    ? static_cast<uint16_t>(index)
                                    : t.word_0x1A_26);
      } else if (t.type_0x3F_63 == 10) {
        colour = ColourOfWizard(t.playerEntityIndex_0x94_148);
      }
      seen.insert({t.type_0x3F_63, t.subtype_0x40_64, t.word_0x5A_90, colour});
    }
    ScriptPlayerInput(seed);
  });
  std::set<uint8_t> classes;
  for (const SeenThing& t : seen) {
    SCOPED_TRACE(testing::Message() << "class " << +t.thingClass << " model " << +t.model
                                    << " animation " << t.animation << " colour " << t.colour);
    classes.insert(t.thingClass);
    const DemoTmapPicture picture = DemoTmapPictureOf(ThingSpriteTable[t.animation].tmap);
    const std::vector<DemoTmapPicture> allowed = PicturesFor(t);
    EXPECT_TRUE(std::ranges::any_of(allowed,
                                    [&](const DemoTmapPicture& a) {
                                      return a.picture == picture.picture &&
                                             (a.variant == -1 || a.variant == picture.variant);
                                    }))
        << "shows picture " << static_cast<int>(picture.picture) << " variant " << picture.variant;
  }
  // Scenery, the computers and their castles and balloons, creatures, missiles, orbs and
  // effects, lying spells.
  EXPECT_EQ(classes, (std::set<uint8_t>{2, 3, 5, 9, 10, 15}));
}

}  // namespace
