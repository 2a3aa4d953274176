#pragma once
// The demo installation's levels: LEVELS.DAT (RNC-packed records) and LEVELS.TAB.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/level_record_builder.h"
#include "tests/support/levels_archive_writer.h"
#include "tests/support/terrain_levels.h"

// A cell of the map.
struct DemoCell {
  uint16_t x, y;
};

// A design's task on every level but the run command's: the local wizard starts at `start`
// and is to fly to `goal`, the last objective, a way off aside from its first heading (north),
// so that a flight straight on does not meet it (the cave's room is small: its goal is the
// room's far corner); once it is there, the level's triggers send the wizard on its flight out.
struct DemoFlight {
  DemoCell start, goal;
  const char* task;  // what the objective box says
};

// A design's errand before its flight, on a design that has one: to gather `share` per cent
// of the level's mana in a castle of the wizard's own (the castle's and the wizard's buildings'
// mana against all mana the level's things hold). The claim spell lies at `claimSpell` on the
// way to the flight's place, and the design's orbs lie round it, for the wizard to claim and its
// castle's balloon to fetch.
struct DemoManaTask {
  uint8_t share = 0;  // 0: the design has no such errand
  DemoCell claimSpell = {};
  const char* task = nullptr;  // what the objective box says
};

// A creature a design places at the level start: a class-5 entry of its kind, with the
// entry's first parameter (the winged carrier's length). A creature that keeps to its place
// guards it (a level order): it stays within a dozen cells of it and goes for a wizard that
// comes near, where a roaming one would in time find a wizard left at the start (a level
// holds ten orders).
struct DemoCreature {
  uint16_t kind;
  DemoCell at;
  uint16_t par1 = 0;
  bool keepsToItsPlace = false;
};

// A building of a village: its shape (a design of the building parameters) and its cell.
struct DemoBuilding {
  uint8_t shape;
  DemoCell at;
};

struct DemoLevel {
  const char* name;
  TerrainParams terrain;
  uint8_t mapType;    // 0 day, 1 night, 2 cave
  uint8_t flags = 0;  // bit 1: the second night texture set
  uint8_t caveCeiling = 0;
  DemoFlight flight = {};
  // Every level of the design but the run command's: its creatures, the buildings of its
  // village and unowned mana balls (for the creatures that eat or carry mana, or for the mana
  // errand).
  std::vector<DemoCreature> creatures = {};
  std::vector<DemoBuilding> village = {};
  std::vector<DemoCell> orbs = {};
  DemoManaTask mana = {};
};

// Levels 0 to 4: a hilly day, a gentle day, a frosty night, a cave, and a land of rivers
// and open water. The gentle day (level kFeatureLevel) and the cave carry features that
// reshape their land at the level start (a volcano, walls, lines, a trail and a ridge; a
// tunnel, a room, a pillar and two formations). Between them the designs hold every creature
// kind the game can place: the gentle day a village with builders, townies and villagers,
// the burrower and the kinds of open land; the night the guardian; the cave its stalker; the
// rivers the creatures of the water, the mana carrier and eater and the spell thief. All lie
// far from the start, the roaming ones keeping to their places, so that a new player left
// still there has time to look around. The gentle day has a mana errand before its flight.
const std::vector<DemoLevel>& DemoLevels();

// The run command's level (level 0, the level scripts/play.sh starts): the level built to
// show the game, with the computer wizards, their castles and the errand. Its players: slot 0
// local and the others computers.
inline constexpr std::size_t kRunCommandLevel = 0;
inline constexpr std::size_t kFeatureLevel = 1;
inline constexpr std::size_t kRunCommandPlayers = 4;
// The cell the local wizard starts on there.
inline constexpr DemoCell kLocalStart{96, 128};
// The cave level's local start (in its room).
inline constexpr DemoCell kCaveStart{80, 50};
// The lobby's levels, from this number on, which network matches play, start every player slot
// on land near slot 0, slot 1 in sight of it.
inline constexpr uint16_t kFirstDemoLobbyLevel = 50;
// Lying spells near those starts (level entries, class 15, the form in the stage tag): a
// plain one and a renewing one, of kinds the player does not start with, this many cells away.
inline constexpr uint16_t kPlainLyingSpell = 1, kRenewingLyingSpell = 2;
inline constexpr uint16_t kLyingSpellDistance = 5;
inline constexpr uint16_t kRunCommandLyingSpells[2] = {3, 5};
inline constexpr uint16_t kCaveLyingSpells[2] = {1, 7};
// The local wizard's spells on the open-ground levels: the missile in the left hand, the castle
// spell in the right.
inline constexpr std::size_t kMissileSpell = 0, kCastleSpell = 2;
// The spell whose beam claims orbs for its caster.
inline constexpr uint16_t kClaimSpell = 1;
// The run command's level's errand ahead of the local start (north, the wizard's first
// heading), the creature off to the right of the way: the objectives are to reach the orb,
// then to leave no creature of the kind; once both are met the wizard flies out of the level.
inline constexpr DemoCell kErrandOrb{96, 122};
inline constexpr DemoCell kErrandCreature{104, 114};
inline constexpr uint16_t kErrandCreatureKind = 1;
inline constexpr uint8_t kReachObjective = 5, kCreaturesGoneObjective = 7;
inline constexpr uint8_t kManaShareObjective = 0;
// The trigger round the run command's local start (radius in cells) and the key of the
// entries it releases.
inline constexpr uint16_t kStartTriggerRadius = 4, kStartTriggerKey = 1;

// What the objective box of level `number` says, one line a task, in the order of its
// objectives.
std::vector<const char*> DemoLevelTasks(uint16_t number);

// The stored record of one demo level (level number `number`).
std::vector<uint8_t> DemoLevelRecord(const DemoLevel& level, uint16_t number);
// Its builder.
LevelRecordBuilder DemoLevelBuilder(const DemoLevel& level, uint16_t number);

// Every level number the front end can start: the level map's campaign (0-24) and the
// lobby's network levels (50-59). Level n is design n mod 5, so the first five are the
// designs themselves.
inline constexpr uint16_t kDemoArchiveLevels = 60;
LevelsArchiveWriter DemoLevelsArchive();
