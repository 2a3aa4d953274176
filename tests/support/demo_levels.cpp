#include "tests/support/demo_levels.h"

#include <iterator>
#include <vector>

#include "tests/support/level_record_builder.h"

const std::vector<DemoLevel>& DemoLevels() {
  constexpr bool kKeepsToItsPlace = true;
  // Parameters: seed, offset, raise, gnarl, river, lriver, source, snLin, snFlt, bhLin, bhFlt,
  // rkSte.
  static const std::vector<DemoLevel> levels = {
      {"highlands",
       {0x1234, 0x8080, 1000, 30, 20, 40, 120, 6, 60, 8, 24, 10},
       0,
       0,
       0,
       {kLocalStart, {120, 100}, "Fly north-east into the highlands to the stone circle"}},
      {"meadows",
       {0x2461, 0x8080, 700, 20, 6, 50, 150, 8, 70, 10, 30, 12},
       0,
       0,
       0,
       {{128, 160}, {104, 132}, "Fly north-west over the meadows to the stone circle"},
       // The kinds of open land a long way round the start, the roaming ones keeping to their
       // places (on open land they would in time find a wizard left at the start) but the slow
       // skeleton and sleeper, which lie farthest off, the burrower on the flat to the
       // south-west, and a village far to the south-east: houses builders put up more of, one
       // they do not, builders, townies and villagers.
       {{0, {200, 110}, 0, kKeepsToItsPlace},
        {1, {60, 100}, 0, kKeepsToItsPlace},
        {2, {180, 100}, 0, kKeepsToItsPlace},
        {3, {230, 60}, 0, kKeepsToItsPlace},
        {4, {70, 220}, 0, kKeepsToItsPlace},
        {9, {30, 60}},
        {15, {186, 210}},
        {16, {200, 200}, 0, kKeepsToItsPlace},
        {17, {150, 90}, 0, kKeepsToItsPlace},
        {18, {100, 230}},
        {19, {230, 160}, 0, kKeepsToItsPlace},
        {20, {40, 160}, 0, kKeepsToItsPlace},
        {27, {60, 200}, 0, kKeepsToItsPlace},
        {12, {192, 222}},
        {12, {198, 218}},
        {13, {186, 226}},
        {13, {202, 226}},
        {14, {194, 230}},
        {14, {206, 222}}},
       {{18, {190, 216}}, {20, {200, 224}}, {21, {192, 232}}},
       // Orbs on the way to the stone circle, round the place where a castle first stands.
       // clang-format off
       {{116, 146}, {114, 149}, {118, 143}, {112, 145}, {115, 141}, {111, 148},
        {119, 150}, {113, 142}, {110, 144}, {117, 139}, {109, 147}, {120, 146}},
       // clang-format on
       {2, {124, 155}, "Gather a share of the meadows' mana in a castle of your own"}},
      {"frost night",
       {0xBEEF, 0x10F0, 1500, 200, 12, 30, 100, 4, 80, 12, 16, 6},
       1,
       0x02,
       0,
       {{128, 160}, {156, 134}, "Fly north-east through the frost to the stone circle"},
       // The guardian, a way west of the start, off the way to the stone circle (the level's
       // flags let it be made); it clears the land round it as it comes.
       {{10, {96, 136}}}},
      {"caverns",
       {0x0C0C, 0x4020, 2500, 50, 10, 30, 140, 5, 50, 10, 20, 8},
       2,
       0,
       150,
       {kCaveStart, {84, 46}, "Fly to the far side of the cave's room"},
       // The stalker, which lives only in caves, in a hollow far to the south-west of the room,
       // keeping to it.
       {{24, {64, 128}, 0, kKeepsToItsPlace}}},
      {"river delta",
       {0x7A31, 0x6090, 1100, 40, 25, 30, 110, 7, 65, 9, 26, 10},
       0,
       0,
       0,
       {{128, 160}, {152, 184}, "Fly south-east over the delta to the stone circle"},
       // The spell thief on the land to the east (the wizard holds its spells in hand),
       // the lurker in the sea to the north, the leaping creature on its shore, the splitter
       // on the land to the north-east, each keeping to its place (the lurker's sea and the
       // leaper's leaps reach the start's lake), and the mana carrier (its length 15) and eater
       // among orbs.
       {{26, {200, 136}, 0, kKeepsToItsPlace},
        {28, {120, 40}, 0, kKeepsToItsPlace},
        {21, {108, 66}, 0, kKeepsToItsPlace},
        {25, {170, 100}, 0, kKeepsToItsPlace},
        {22, {144, 146}, 15},
        {23, {102, 134}}},
       {},
       {{140, 140}, {146, 142}, {150, 148}, {100, 132}, {104, 130}, {106, 134}}},
  };
  return levels;
}

namespace {

// A feature chain of two class-10 entries of `model` from (x0, y0) to (x1, y1) (cells),
// entries `first` and first + 1, with the segment parameter `parameter`.
void FeatureChain(LevelRecordBuilder& builder, std::size_t first, uint16_t model, uint16_t x0,
                  uint16_t y0, uint16_t x1, uint16_t y1, uint16_t parameter) {
  const auto next = static_cast<uint16_t>(first + 1);
  builder.Entry(first, 10, model, x0, y0).EntryParams(first, 0xFFFF, 0, 1, 0, next, parameter);
  builder.Entry(next, 10, model, x1, y1)
      .EntryParams(next, 0xFFFF, 0, 1, static_cast<uint16_t>(first), 0, parameter);
}

// The meadows' first level's land effects, settled at its start: a volcano, walls, a land
// line, a lava trail and a ridge.
void OpenGroundFeatures(LevelRecordBuilder& builder) {
  builder.Entry(1, 10, 9, 150, 110).EntryParams(1, 0xFFFF, 0, 0, 2);
  FeatureChain(builder, 2, 28, 120, 140, 132, 146, 0);
  FeatureChain(builder, 4, 29, 100, 150, 110, 156, 0);
  FeatureChain(builder, 6, 31, 90, 120, 98, 128, 1);
  FeatureChain(builder, 8, 50, 160, 150, 168, 150, 0);
}

// The cave level's: a tunnel, a room, a pillar, a stalactite and a stalagmite.
void CaveFeatures(LevelRecordBuilder& builder) {
  FeatureChain(builder, 1, 80, 60, 40, 72, 44, 0x23);
  builder.Entry(3, 10, 82, 80, 50).EntryParams(3, 0xFFFF, 0, 0, 4, 3, 2);
  builder.Entry(4, 10, 83, 90, 60).EntryParams(4, 0xFFFF, 2, 0);
  builder.Entry(5, 10, 84, 70, 60).EntryParams(5, 0xFFFF, 2, 0, 0, 0, 40);
  builder.Entry(6, 10, 85, 74, 64).EntryParams(6, 0xFFFF, 2, 0, 0, 0, 0);
}

// Level entries from `first` on, at cells, each with its key (0: the level start).
class EntryList {
 public:
  EntryList(LevelRecordBuilder& builder, std::size_t first) : builder_(builder), next_(first) {}
  EntryList& Add(uint16_t type, uint16_t model, DemoCell at, uint16_t key = 0, uint16_t word10 = 0,
                 uint16_t stageTag = 0, uint16_t par1 = 0, uint16_t par2 = 0, uint16_t par3 = 0) {
    builder_.Entry(next_, type, model, at.x, at.y)
        .EntryParams(next_, key, word10, stageTag, par1, par2, par3);
    ++next_;
    return *this;
  }
  std::size_t Next() const { return next_; }

 private:
  LevelRecordBuilder& builder_;
  std::size_t next_;
};

constexpr uint16_t kTree = 0, kStoneCircle = 2, kCaveScenery = 6, kBarrel = 7, kVase = 8;
constexpr uint16_t kSmallBall = 39, kLargeBall = 40, kGuardedBall = 57, kOpenGateCommand = 63;
constexpr uint16_t kInsideOnceTrigger = 0, kGate = 1, kDoor = 2;
constexpr uint16_t kObjectivesMetTrigger = 4, kEndFlightTrigger = 31;
constexpr std::size_t kObjectiveSlots = 8;
constexpr uint8_t kNoObjective = 255;
constexpr uint16_t kFeatureKey = 0xFFFF;
constexpr uint16_t kPlayerStart = 4;  // + the player's slot

constexpr std::size_t kFirstStartEntry = 1;  // entry 0 is never placed

// The local wizard's spells on the open-ground levels, one in each hand: the missile and the
// castle spell.
void LocalStartingSpells(LevelRecordBuilder& builder) {
  for (const std::size_t kind : {kMissileSpell, kCastleSpell}) {
    builder.WizardSpell(0, kind, 1, 0, 0);
  }
}

// The run command's level: the local wizard (slot 0) and three computer wizards. Slot 1
// starts with a castle of two levels, slot 2 with none (it founds one), slot 3 with a castle
// of three; orbs lie round slot 3 and between the computers, away from the local start. Every
// wizard holds the castle spell, the computers more, each the claim spell (slot 2 no attack),
// with skills from timid and slow to fierce and quick. A computer with a castle goes for a
// wizard without one that comes within its reach: claiming orbs keeps the computers off the
// local start for the level's first half minute, where hunting the errand's creature, all
// that was left to the fierce one without the claim spell, brought it there within 15 seconds.
// Returns the first entry it leaves free.
std::size_t RunCommandPlayers(LevelRecordBuilder& builder) {
  struct Start {
    uint16_t x, y;
    uint16_t aggression, reflexes, perception;
    uint8_t castle;
    std::vector<std::size_t> spells;
  };
  const Start starts[kRunCommandPlayers] = {
      {kLocalStart.x, kLocalStart.y, 0, 0, 0, 0, {}},
      {160, 128, 120, 160, 200, 2, {2, 0, 1, 9, 16}},
      {128, 88, 40, 250, 90, 0, {2, 1, 3, 5, 6, 8}},
      {128, 168, 250, 60, 240, 3, {2, 1, 4, 19, 11, 18}},
  };
  EntryList entries(builder, kFirstStartEntry);
  for (std::size_t slot = 0; slot < kRunCommandPlayers; ++slot) {
    const Start& start = starts[slot];
    entries.Add(3, static_cast<uint16_t>(kPlayerStart + slot), {start.x, start.y});
    for (const std::size_t kind : start.spells) {
      builder.WizardSpell(slot, kind, 1, 0, 0);
    }
    if (slot == 0) {
      LocalStartingSpells(builder);
    }
    if (slot > 0) {
      builder.WizardSkills(slot, start.aggression, start.reflexes, start.perception, 256);
      builder.StartingCastle(slot, start.castle);
    }
  }
  // Orbs along a line south-east of slot 3, then two rows of orbs between the computers.
  for (uint16_t orb = 0; orb < 8; ++orb) {
    entries.Add(10, kSmallBall,
                {static_cast<uint16_t>(140 + 3 * orb), static_cast<uint16_t>(176 + 4 * orb)});
  }
  for (uint16_t orb = 0; orb < 8; ++orb) {
    entries.Add(
        10, kSmallBall,
        {static_cast<uint16_t>(140 + 5 * (orb % 4)), static_cast<uint16_t>(orb < 4 ? 108 : 148)});
  }
  return entries.Next();
}

// Spells lying on the ground near a player's start: a plain one of `plainKind` east of it and
// a renewing one of `renewingKind` south of it, as entries `first` and first + 1.
void LyingSpellsNear(LevelRecordBuilder& builder, std::size_t first, DemoCell start,
                     uint16_t plainKind, uint16_t renewingKind) {
  EntryList(builder, first)
      .Add(15, plainKind, {static_cast<uint16_t>(start.x + kLyingSpellDistance), start.y}, 0, 0,
           kPlainLyingSpell)
      .Add(15, renewingKind, {start.x, static_cast<uint16_t>(start.y + kLyingSpellDistance)}, 0, 0,
           kRenewingLyingSpell);
}

// The run command's level around the local start: trees (two of them on the pond to the
// south-west), a stone circle, barrels, vases, plain and guarded mana balls, and a gate that
// rises at the start; a trigger round the start releases more barrels, a vase, a ball and the
// gate's command to open.
std::size_t OpenGroundScenery(LevelRecordBuilder& builder, std::size_t first) {
  constexpr DemoCell kGateCell{120, 110};
  EntryList entries(builder, first);
  for (const DemoCell at : {DemoCell{100, 122}, DemoCell{104, 124}, DemoCell{90, 120},
                            DemoCell{86, 142}, DemoCell{92, 143}}) {
    entries.Add(2, kTree, at);
  }
  entries.Add(2, kStoneCircle, {110, 118})
      .Add(2, kBarrel, {102, 136})
      .Add(2, kBarrel, {104, 136})
      .Add(2, kVase, {106, 134})
      .Add(2, kVase, {106, 137})
      .Add(10, kLargeBall, {110, 128})
      .Add(10, kLargeBall, {112, 131})
      .Add(10, kGuardedBall, {114, 126})
      .Add(14, kGate, kGateCell, 0, 0, 0, 0, 8)
      .Add(11, kInsideOnceTrigger, kLocalStart, 0, kStartTriggerRadius, kStartTriggerKey);
  entries.Add(2, kBarrel, {98, 124}, kStartTriggerKey)
      .Add(2, kBarrel, {99, 125}, kStartTriggerKey)
      .Add(2, kVase, {93, 124}, kStartTriggerKey)
      .Add(10, kSmallBall, {92, 132}, kStartTriggerKey)
      .Add(10, kOpenGateCommand, kGateCell, kStartTriggerKey);
  return entries.Next();
}

// Once every objective is met, a trigger sends the wizard on its flight out of the level,
// wherever it is.
void LevelEndTriggers(EntryList& entries, DemoCell at) {
  constexpr uint16_t kLevelEndKey = 2, kWholeMap = 127;
  entries.Add(11, kObjectivesMetTrigger, at, 0, 0, kLevelEndKey)
      .Add(11, kEndFlightTrigger, at, kLevelEndKey, kWholeMap);
}

// The run command's level's errand, straight ahead of the local start: an orb to fly to, then
// a creature to strike down.
void RunCommandErrand(LevelRecordBuilder& builder, std::size_t first) {
  EntryList entries(builder, first);
  entries.Add(10, kSmallBall, kErrandOrb);
  const std::size_t creature = entries.Next();
  entries.Add(5, kErrandCreatureKind, kErrandCreature);
  LevelEndTriggers(entries, kLocalStart);
  builder.Objective(0, kReachObjective, 0, kErrandOrb.x, kErrandOrb.y)
      .Objective(1, kCreaturesGoneObjective, static_cast<uint16_t>(creature), 0, 0);
}

// Every other level's task: the flight of its design from the local start `start` to its
// place, on open ground marked by a stone circle, as objective `objective`. The cave's start is
// placed with its room. Returns the first entry it leaves free.
constexpr std::size_t kFlightEntries = 30;  // past the features and the cave's scenery
std::size_t FlightErrand(LevelRecordBuilder& builder, const DemoLevel& level, DemoCell start,
                         std::size_t objective) {
  const DemoFlight& flight = level.flight;
  EntryList entries(builder, kFlightEntries);
  if (level.mapType != 2) {
    entries.Add(3, kPlayerStart, start).Add(2, kStoneCircle, flight.goal);
  }
  LevelEndTriggers(entries, start);
  builder.Objective(objective, kReachObjective, 0, flight.goal.x, flight.goal.y);
  return entries.Next();
}

// The mana errand of a design that has one, the level's first objective: its claim spell lying
// on the way, as entry `first`.
void ManaErrand(LevelRecordBuilder& builder, const DemoManaTask& mana, std::size_t first) {
  EntryList(builder, first).Add(15, kClaimSpell, mana.claimSpell, 0, 0, kPlainLyingSpell);
  builder.Objective(0, kManaShareObjective, mana.share, 0, 0);
}

// The design's creatures, its village's buildings and its orbs, from entry `first` on; a
// creature that keeps to its place gets the next level order, to guard its place.
constexpr uint16_t kBuilding = 45;
constexpr std::size_t kPopulationEntries = 40;  // past the flight's errand
constexpr uint8_t kGuardOrder = 2;
void Population(LevelRecordBuilder& builder, const DemoLevel& level) {
  EntryList entries(builder, kPopulationEntries);
  std::size_t order = 1;  // order 0 is never given
  for (const DemoCreature& creature : level.creatures) {
    if (creature.keepsToItsPlace) {
      builder.LevelOrder(order++, kGuardOrder, 0, static_cast<uint16_t>(entries.Next()),
                         uint32_t{creature.at.x} | uint32_t{creature.at.y} << 16);
    }
    entries.Add(5, creature.kind, creature.at, 0, 0, 0, creature.par1);
  }
  for (const DemoBuilding& building : level.village) {
    entries.Add(10, kBuilding, building.at, 0, 0, 0, building.shape);
  }
  for (const DemoCell at : level.orbs) {
    entries.Add(10, kSmallBall, at);
  }
}

// The cave's scenery near the start, and a door across its tunnel, set up with the level's
// features.
void CaveScenery(LevelRecordBuilder& builder, std::size_t first) {
  EntryList entries(builder, first);
  for (const DemoCell at : {DemoCell{84, 46}, DemoCell{76, 54}, DemoCell{86, 53}}) {
    entries.Add(2, kCaveScenery, at);
  }
  entries.Add(14, kDoor, {66, 42}, kFeatureKey, 0, 0, 0, 0, 2);
}

// Where the players of a network match start on the lobby's levels. Slot 0 starts where the
// design's local wizard does, but on the delta, whose start lies in its lake, on the land east
// of it; by design.
constexpr DemoCell kLobbyFirstStarts[] = {
    kLocalStart, {128, 160}, {128, 160}, kCaveStart, {166, 156}};
// Slots 1-7 start this far from slot 0 (cells east, cells south): slot 1 ahead of it (north, every
// wizard's first heading), so that the first two players see each other at once or after a
// turn, the others round it; on open ground six cells apart, in the cave's small room two or
// three. All on land, as the lobby levels' test checks.
constexpr std::size_t kLobbySlots = 8;
constexpr int kOpenGroundRing[kLobbySlots - 1][2] = {{0, -6}, {-6, 0}, {6, 0}, {-6, -6},
                                                     {6, -6}, {-6, 6}, {0, 6}};
constexpr int kCaveRoomRing[kLobbySlots - 1][2] = {{0, -3}, {-4, -3}, {-2, -3}, {2, -3},
                                                   {-4, 0}, {-2, 0},  {2, 0}};
constexpr std::size_t kLobbyStartEntries = 20;  // past the cave's scenery, before the flight's

bool IsLobbyLevel(uint16_t number) { return number >= kFirstDemoLobbyLevel; }

DemoCell LobbyFirstStart(uint16_t number) {
  return kLobbyFirstStarts[number % std::size(kLobbyFirstStarts)];
}

// The starts of slots 1-7 on a lobby level.
void LobbyStarts(LevelRecordBuilder& builder, const DemoLevel& level, uint16_t number) {
  const DemoCell first = LobbyFirstStart(number);
  const auto& ring = level.mapType == 2 ? kCaveRoomRing : kOpenGroundRing;
  EntryList entries(builder, kLobbyStartEntries);
  for (std::size_t slot = 1; slot < kLobbySlots; ++slot) {
    const DemoCell at{static_cast<uint16_t>(first.x + ring[slot - 1][0]),
                      static_cast<uint16_t>(first.y + ring[slot - 1][1])};
    entries.Add(3, static_cast<uint16_t>(kPlayerStart + slot), at);
  }
}

}  // namespace

std::vector<const char*> DemoLevelTasks(uint16_t number) {
  if (number == kRunCommandLevel) {
    return {"Fly to the orb ahead", "Strike down the creature beside it"};
  }
  const DemoLevel& level = DemoLevels()[number % DemoLevels().size()];
  if (level.mana.share != 0) {
    return {level.mana.task, level.flight.task};
  }
  return {level.flight.task};
}

std::vector<uint8_t> DemoLevelRecord(const DemoLevel& level, uint16_t number) {
  return DemoLevelBuilder(level, number).Stored();
}

LevelRecordBuilder DemoLevelBuilder(const DemoLevel& level, uint16_t number) {
  LevelRecordBuilder builder;
  for (std::size_t objective = 0; objective < kObjectiveSlots; ++objective) {
    builder.Objective(objective, kNoObjective, 0, 0, 0);
  }
  if (number == kFeatureLevel) {
    OpenGroundFeatures(builder);
  }
  if (level.mapType == 2) {
    CaveFeatures(builder);
    // The local player starts in the room, with spells lying at hand.
    EntryList(builder, 7).Add(3, kPlayerStart, kCaveStart);
    builder.WizardSpell(0, 0, 1, 0, 0).WizardSpell(0, 3, 1, 0, 0);
    LyingSpellsNear(builder, 8, kCaveStart, kCaveLyingSpells[0], kCaveLyingSpells[1]);
    CaveScenery(builder, 10);
  }
  if (number == kRunCommandLevel) {
    const std::size_t free = RunCommandPlayers(builder);
    LyingSpellsNear(builder, free, kLocalStart, kRunCommandLyingSpells[0],
                    kRunCommandLyingSpells[1]);
    RunCommandErrand(builder, OpenGroundScenery(builder, free + 2));
  } else {
    const bool manaFirst = level.mana.share != 0;
    const DemoCell start = IsLobbyLevel(number) ? LobbyFirstStart(number) : level.flight.start;
    const std::size_t free = FlightErrand(builder, level, start, manaFirst ? 1 : 0);
    if (manaFirst) {
      ManaErrand(builder, level.mana, free);
    }
    Population(builder, level);
    if (level.mapType != 2) {
      LocalStartingSpells(builder);
    }
  }
  if (IsLobbyLevel(number)) {
    LobbyStarts(builder, level, number);
  }
  builder.LevelId(number)
      .Flags(level.flags)
      .CaveCeiling(level.caveCeiling)
      .MapType(level.mapType)
      .Players(static_cast<uint16_t>(number == kRunCommandLevel ? kRunCommandPlayers : 2))
      .Terrain(level.terrain);
  return builder;
}

LevelsArchiveWriter DemoLevelsArchive() {
  LevelsArchiveWriter archive;
  const std::vector<DemoLevel>& designs = DemoLevels();
  for (uint16_t number = 0; number < kDemoArchiveLevels; ++number) {
    archive.AddRecord(DemoLevelRecord(designs[number % designs.size()], number), 1);
  }
  return archive;
}
