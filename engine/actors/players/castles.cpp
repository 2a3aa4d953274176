// Castles: a player's store of mana. A castle stands (state 4), grows level by level through
// its construction phases (state 5) and loses a level when damaged to death (state 6); it
// sends the mana above its capacity out as orbs and keeps its balloons and guards by level.
#include <algorithm>
#include <array>
#include <cstring>

#include "engine/actors/actors.h"
#include "engine/actors/ai/computer_wizards.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/actors/players/players.h"
#include "engine/actors/spells/spells.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/world/collisions.h"
#include "engine/world/create_thing.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/footprint_shapes.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"

namespace {

// Set once by AddColourOnce, so the owner's colour offset is added to word_0x5A_90 a single time,
// however often the castle regrows.
constexpr uint32_t kColourAdded = 0x2;          // flag byte 0 bit 1
// Set by BalloonDamage when hit.word_0x80_128 names the castle's own owner and the level is below
// 7. CastleConstruct reads it to start growth; CastleAddLevel clears it, and so does a refused
// StartGrowth.
constexpr uint32_t kGrowRequest = 0x40;         // flag byte 0 bit 6
// While set, CastleConstruct's countdown stays at 1 and the castle never moves on to growing.
constexpr uint32_t kNoCountdownEnd = 0x100000;  // flag byte 2 bit 4
// FindNearestOwnMana skips orbs that carry this bit.
constexpr uint32_t kTakenOrb = 0x2000;          // flag byte 1 bit 5
// Set on the construction work thing that CastleAddLevel makes.
constexpr uint32_t kNoDamageScan = 0x10000;     // flag byte 2 bit 0
// Castle states are held in byte_0x45_69. kBalloonWorking is the state a balloon gets in
// MakeBalloon, and SendBalloon sends only balloons in that state to orbs.
constexpr uint8_t kStanding = 4, kGrowing = 5, kLosingLevel = 6, kBalloonWorking = 9;
// Level clamps to this value, and BalloonDamage asks for growth only below it.
constexpr int kTopLevel = 7;
constexpr uint8_t kOrbModel = 39, kConstructionModel = 42, kPartModel = 79;
constexpr unsigned kOrbEntry = 39, kFlagEntry = 41, kGroundEntry = 42, kPartEntry = 79;
constexpr unsigned kBalloonEntry = 3, kGuardEntry = 15;
constexpr uint8_t kGuardKind = 15, kGuardLeaving = 125;
constexpr uint16_t kGuardCoolDown = 16;
// The number of balloon slots in record.array_0x3C_60. KeepBalloons walks all of them and drops
// any balloon in a slot at or above the level's balloon count.
constexpr int kBalloonSlots = 3;
constexpr int kLevelSound = 10, kLoseLevelSound = 30;
constexpr int kGrowthRefusedHelp = 93;
constexpr uint16_t kBoxOffset = 0xe000, kBoxHalfHeight = 0x4000;
// The most orbs that CastleStoreMana throws out in one call.
constexpr int kMostOrbs = 32;
// Bounds FreeLevelParts' walk, so a chain that loops back on itself still ends.
constexpr int kPartChainLimit = 1000;
// Loaded into word_0x30_48 after a level is lost. CastleConstruct counts 5, 4, 3, 2 down over four
// calls and turns to growing on the fifth.
constexpr uint16_t kRebuildTurns = 5;
constexpr uint8_t kComputerLosesSpellFlag = 0x04;  // the level record's byte_0x2FED2

// Mana capacity by Level, 0 to 7. For example, a level 3 castle holds 38800.
constexpr std::array<uint32_t, 8> kCapacity = {5000,  8500,   18000,  38800,
                                               78600, 158200, 317400, 300000000};
// Life multiplier by level, used by MaxLifeOfLevel. Level 0 never reaches it, because
// MaxLifeOfLevel returns 0 first.
constexpr std::array<int32_t, 8> kLifeFactor = {0, 20000, 40000, 40000, 60000, 60000, 80000, 80000};

// x and y in terrain cells (256 world units each), counted from the corner of the footprint.
struct Cell {
  int x, y;
};
// Only the first count entries of cells are used.
struct LevelParts {
  int count;
  Cell cells[8];
};
// Four part layouts, picked by PartsOfLevel through level / 2.
constexpr LevelParts kParts[4] = {
    {1, {{4, 4}}},
    {4, {{3, 3}, {17, 3}, {3, 17}, {17, 17}}},
    {4, {{3, 3}, {31, 3}, {3, 31}, {31, 31}}},
    {8, {{3, 3}, {24, 3}, {45, 3}, {3, 24}, {45, 24}, {3, 45}, {24, 45}, {45, 45}}},
};
// Levels 2 and 3 share row 1, 4 and 5 share row 2, 6 and 7 share row 3. Level 1 gets row 0 with a
// single part.
const LevelParts& PartsOfLevel(int level) { return kParts[level / 2]; }

uint16_t IndexOf(const Thing& thing) { return static_cast<uint16_t>(ThingIndex(&thing)); }

// mend: a level from a damaged save (or a start past 7) read past the level tables.
int Level(const Thing& castle) {
  const uint32_t level = castle.dword_0x10_16;
  return level > kTopLevel ? kTopLevel : static_cast<int>(level);
}

int Ground(const Axis3D& at) { return TerrainHeightAt(at.x, at.y); }
// Drops the thing's height onto the terrain at its x and y.
void ToGround(Thing& thing) {
  thing.array_0x4C_76.z = static_cast<uint16_t>(Ground(thing.array_0x4C_76));
}

// Returns null when the castle has no player record.
Thing* OwnerSpell2(const Thing& castle) {
  WizardRecord* record = PlayerRecordOf(castle);
  return record ? HeldSpellObject(record->str_611, 2) : nullptr;
}

// The castle spell stays busy while the castle works.
void HoldCastleSpell(const Thing& castle) {
  if (Thing* spell = OwnerSpell2(castle)) {
    // Sets the timer to one below its armed length, so it reads as running. FreeCastleSpell zeroes
    // it again.
    spell->word_0x2E_46 = static_cast<uint16_t>(spell->word_0x30_48 - 1);
  }
}

void FreeCastleSpell(const Thing& castle) {
  if (Thing* spell = OwnerSpell2(castle)) {
    spell->word_0x2E_46 = 0;
  }
}

void Sound(const Thing& castle, int sound) {
  RequestThingSound(IndexOf(castle), -1, static_cast<int16_t>(sound));
}

// Returns offset 0 when there is no record or the colour index is not below kPlayerSlots.
uint16_t ColourOf(const WizardRecord* record) {
  return record && record->playerColorIndex_0x38_56 < kPlayerSlots
             ? UiServices.playerColourIndex(record->playerColorIndex_0x38_56)
             : 0;
}

void AddColourOnce(Thing& castle) {
  if (!(castle.struct_byte_0xc_12_15 & kColourAdded)) {
    castle.word_0x5A_90 =
        static_cast<uint16_t>(castle.word_0x5A_90 + ColourOf(PlayerRecordOf(castle)));
    castle.struct_byte_0xc_12_15 |= kColourAdded;
  }
}

// The level's castle ground or flag thing at the castle site.
Thing* CreateAtSite(Thing& castle, unsigned entry, uint16_t phase) {
  Axis3D site = castle.axis_0x9A_154x;
  Thing* made = CreateFromCreationRow(10, entry, site);
  if (made == nullptr) {
    return nullptr;
  }
  made->byte_0x46_70 = static_cast<uint8_t>(castle.dword_0x10_16);
  made->word_0x1A_26 = castle.word_0x1A_26;
  made->word_0x28_40 = IndexOf(castle);
  castle.word_0x2E_46 = phase;
  return made;
}

// Phase 6 only keeps the castle on the ground until something else changes the phase.
void CastleAddFlag(Thing& castle) { CreateAtSite(castle, kFlagEntry, 6); }

// A live level part of the castle's owner, else none: the chain's links come from saves.
Thing* PartAt(uint16_t index, uint16_t owner) {
  Thing& part = ThingAtIndex(index);
  const bool live = index != 0 && part.type_0x3F_63 == 10 && part.subtype_0x40_64 == kPartModel &&
                    part.word_0x1A_26 == owner && !(part.struct_byte_0xc_12_15 & kThingDead);
  return live ? &part : nullptr;
}

// Walks forward through word_0x34_52 from the castle's head link. The next index is read before
// the part is freed, and the head is cleared at the end even when the walk stops early.
void FreeLevelParts(Thing& castle) {
  // mend: a chain link naming another thing, or a closed chain, freed strangers or never
  // ended.
  uint16_t next = castle.word_0x34_52;
  for (int links = 0; links < kPartChainLimit; ++links) {
    Thing* part = PartAt(next, castle.word_0x1A_26);
    if (part == nullptr) {
      break;
    }
    next = part->word_0x34_52;
    FreeThing(part);
  }
  castle.word_0x34_52 = 0;
}

// The highest level from `level` down to 1 whose castle spell left a variant, 0 when none.
int VariantLevel(const WizardRecord& record, int level) {
  for (int k = level; k >= 1; --k) {
    if (record.array_0x24E_590[k + 9] != 0) {
      return k;
    }
  }
  return 0;
}

}  // namespace

// The sprite sets the extents for the level. The fixed yaw offset and fov half-height then
// overwrite two of them.
void CastleTakeLevelSize(Thing* castle) {
  SetExtentsFromSprite(castle, static_cast<unsigned>(Level(*castle)));
  castle->array_0x52_82.yaw = kBoxOffset;
  castle->array_0x52_82.fov = kBoxHalfHeight;
}

// Rebuilds the part chain from scratch on each call. The castle's word_0x34_52 is the head, each
// part's word_0x34_52 points forward and its word_0x32_50 points back.
void CastleLevelParts(Thing* thing) {
  Thing& castle = *thing;
  FreeLevelParts(castle);
  WizardRecord* record = PlayerRecordOf(castle);
  const int level = Level(castle);
  if (record == nullptr || level == 0) {
    return;
  }
  const int k = VariantLevel(*record, level);
  if (k == 0) {
    return;
  }
  const FootprintShape shape = FootprintShapeAt(static_cast<unsigned>(k));
  // The castle position is rounded to the nearest cell, minus half the footprint. For example, x =
  // 5000 gives 5128 / 256 = 20, and with a footprint 8 wide the corner is 16, so cell (3, 3) lands
  // at x = 19 * 256 = 4864.
  const int cornerX = (castle.array_0x4C_76.x + 128) / 256 - shape.width / 2;
  const int cornerY = (castle.array_0x4C_76.y + 128) / 256 - shape.height / 2;
  const LevelParts& parts = PartsOfLevel(k);
  Thing* previous = nullptr;
  for (int i = 0; i < parts.count; ++i) {
    Axis3D at{static_cast<uint16_t>((cornerX + parts.cells[i].x) * 256),
              static_cast<uint16_t>((cornerY + parts.cells[i].y) * 256), 0};
    Thing* part = CreateFromCreationRow(10, kPartEntry, at);
    // A refused part is skipped, and the chain links only the parts that were made.
    if (part == nullptr) {
      continue;
    }
    if (previous == nullptr) {
      castle.word_0x34_52 = IndexOf(*part);
    } else {
      part->word_0x32_50 = IndexOf(*previous);
      previous->word_0x34_52 = IndexOf(*part);
    }
    previous = part;
    part->word_0x1A_26 = castle.word_0x1A_26;
    part->byte_0x43_67 = record->array_0x24E_590[k + 9];
    part->word_0x4A_74 = static_cast<uint16_t>(k);
    // Parts float above the ground: 384 at variant level 1, 224 otherwise.
    part->array_0x4C_76.z =
        static_cast<uint16_t>(Ground(part->array_0x4C_76) + (k == 1 ? 384 : 224));
  }
}

namespace {

// The result is ((array_0x24E_590[level] + 1) * word_0x24A_586 * factor) >> 8. For example, 1 *
// 100 * 20000 >> 8 = 7812 at level 1. It is 0 without a record or at level 0.
int32_t MaxLifeOfLevel(const Thing& castle, const WizardRecord* record) {
  const int level = Level(castle);
  if (record == nullptr || level == 0) {
    return 0;
  }
  const uint32_t b = (record->array_0x24E_590[level] + 1u) * record->word_0x24A_586;
  // kept: the product wraps in 32 bits before the arithmetic shift.
  return static_cast<int32_t>(b * static_cast<uint32_t>(kLifeFactor[level])) >> 8;
}

// The spell-2 object's castle-dependent cost is recomputed with its timer at 0 for the call.
void RefreshCastleSpell(const Thing& castle) {
  Thing* owner = OwnerWizard(castle.word_0x1A_26);
  Thing* spell = OwnerSpell2(castle);
  if (owner == nullptr || owner->byte_0x45_69 > 1 || spell == nullptr) {
    return;
  }
  const uint16_t timer = spell->word_0x2E_46;
  spell->word_0x2E_46 = 0;
  SetSpellThingLevel(spell, static_cast<int8_t>(spell->byte_0x46_70));
  spell->word_0x2E_46 = timer;
}

}  // namespace

// Only wizard things with subtype 0 or 1 count. IsComputerOwner treats subtype 1 as a computer
// wizard.
Thing* OwnerWizard(uint16_t index) {
  Thing* owner = WizardAt(index);
  return owner && owner->subtype_0x40_64 <= 1 ? owner : nullptr;
}

// When maxLife is 0 the life values are left alone. Full life is restored outright. Negative life
// comes back as maxLife minus the deficit, with the deficit capped at half of maxLife.
void CastleCapacity(Thing* castle) {
  RefreshCastleSpell(*castle);
  castle->dword_0x8C_140 = kCapacity[static_cast<std::size_t>(Level(*castle))];
  const int32_t maxLife = MaxLifeOfLevel(*castle, PlayerRecordOf(*castle));
  if (maxLife == 0) {
    return;
  }
  castle->dword_0x4 = maxLife;
  const int32_t life = castle->dword_0x8;
  // kept: -life of INT32_MIN wraps, as the 32-bit negation did.
  const int32_t loss = static_cast<int32_t>(0u - static_cast<uint32_t>(life));
  // With maxLife 7812, a life of -1000 becomes 6812, and a life of -9000 becomes 7812 - 3906 =
  // 3906.
  castle->dword_0x8 = life < 0 ? maxLife - std::min(loss, maxLife / 2) : maxLife;
}

void CastleStoreMana(Thing* castle) {
  const WizardRecord* record = PlayerRecordOf(*castle);
  const int32_t mana = static_cast<int32_t>(castle->dword_0x90_144);
  const int32_t capacity = static_cast<int32_t>(castle->dword_0x8C_140);
  const int32_t onTheWay = record ? static_cast<int32_t>(record->dword_0x13C_316) : 0;
  // The surplus counts only the castle's own mana above capacity, but the check adds
  // record.dword_0x13C_316. At level 0, every bit of mana is surplus.
  int32_t surplus = WrappingAdd(onTheWay, mana) > capacity ? WrappingAdd(mana, -capacity) : 0;
  if (castle->dword_0x10_16 == 0) {
    surplus = mana;
  }
  if (surplus <= 0) {
    return;
  }
  // One orb per thousand. A surplus of 7000 gives 7 orbs, and a surplus of 500 gives 0, which the
  // clamp below raises to 1.
  int32_t orbs = surplus / 1000;
  // A negative free count rebuilds the free lists and forces 8 orbs before the cap by free slots
  // is applied.
  if (D41A0_0.dword_0x35 < 0) {
    RebuildThingFreeLists();
    D41A0_0.dword_0x11e6 = -1;
    orbs = 8;
  }
  const int32_t free = D41A0_0.dword_0x35 + 1;
  if (free <= 0) {
    return;
  }
  orbs = std::min({std::clamp(orbs, 1, kMostOrbs), free});
  // For example, 7500 over 7 orbs gives chunks of 1071. Seven chunks take 7497, and the 3 left
  // over stay in the castle.
  int32_t chunk = surplus / orbs;
  const int height = Ground(castle->array_0x4C_76) - castle->array_0x4C_76.z;
  for (int32_t i = 0; i < orbs; ++i) {
    Axis3D at = castle->array_0x4C_76;
    Thing* orb = CreateFromCreationRow(10, kOrbEntry, at);
    if (orb == nullptr) {
      break;  // mend: the orbs after a refused one were written through a null thing.
    }
    orb->dword_0x90_144 = static_cast<uint32_t>(chunk);
    orb->playerEntityIndex_0x94_148 = castle->word_0x1A_26;
    orb->axis_0x9A_154x.x = orb->axis_0x9A_154x.y = 0;
    orb->word_0x82_130 = static_cast<uint16_t>(StepThingSeed(orb) % 48 + 16);
    orb->word_0x2C_44 = static_cast<uint16_t>((height + 1024) / 8);
    // Each orb is thrown 3840 to 8959 units from the castle, at an angle drawn from the castle's
    // seed.
    const int distance = StepThingSeed(castle) % 5120 + 3840;
    const uint16_t angle = StepThingSeed(castle) & kAngleMask;
    Axis3D to = orb->array_0x4C_76;
    to.x = static_cast<uint16_t>(to.x +
                                 static_cast<int32_t>(int64_t{distance} * SineTable[angle] >> 16));
    to.y = static_cast<uint16_t>(
        to.y - static_cast<int32_t>(int64_t{distance} * SineTable[angle + 512] >> 16));
    MoveThingTo(orb, to);
    castle->dword_0x90_144 -= static_cast<uint32_t>(chunk);
    surplus -= chunk;
    // Keeps any later chunk from taking more than the surplus that is left.
    chunk = std::min(chunk, surplus);
  }
}

// Picks the owner's untaken orb with the least squared 3D distance, using 16-bit wrapped deltas.
// On a tie the first one found is kept. It returns null when no orb qualifies or both exclusions
// cover every candidate.
Thing* FindNearestOwnMana(Thing* seeker, uint16_t exclude1, uint16_t exclude2) {
  Thing* nearest = nullptr;
  uint32_t best = 0;
  ForEachInList(TurnThingLists[kTurnListMana], [&](Thing* orb) {
    const uint16_t index = IndexOf(*orb);
    if (orb->subtype_0x40_64 != kOrbModel || (orb->struct_byte_0xc_12_15 & kTakenOrb) ||
        orb->playerEntityIndex_0x94_148 != seeker->word_0x1A_26 || index == exclude1 ||
        index == exclude2) {
      return;
    }
    const Axis3D& a = orb->array_0x4C_76;
    const Axis3D& b = seeker->array_0x4C_76;
    const int dx = static_cast<int16_t>(a.x - b.x), dy = static_cast<int16_t>(a.y - b.y),
              dz = static_cast<int16_t>(a.z - b.z);
    const uint32_t d = static_cast<uint32_t>(dx * dx) + static_cast<uint32_t>(dy * dy) +
                       static_cast<uint32_t>(dz * dz);
    if (nearest == nullptr || d < best) {
      nearest = orb;
      best = d;
    }
  });
  return nearest;
}

// Returns 2 when life was already negative or a hit makes it negative. Returns 1 when a hit is
// survived, and 0 when there is no hit. On death the attacker goes into word_0x24_36 and the slot
// is cleared, but the damage amount stays.
int BalloonDamage(Thing* thing) {
  if (thing->dword_0x8 < 0) {
    return 2;
  }
  int result = 0;
  ThingInteractionSlots& hit = thing->str_0x5E_94;
  if (hit.word_0x62_98 != 0) {
    thing->dword_0x8 = WrappingAdd(thing->dword_0x8, -static_cast<int32_t>(hit.dword_0x5E_94));
    if (thing->dword_0x8 < 0) {
      thing->word_0x24_36 = hit.word_0x62_98;
      hit.word_0x62_98 = 0;
      return 2;
    }
    hit.word_0x62_98 = 0;
    hit.dword_0x5E_94 = 0;
    if (WizardRecord* record = PlayerRecordOf(*thing)) {
      record->byte_0x195_405 = 4;
    }
    result = 1;
  }
  if (hit.word_0x80_128 == thing->word_0x1A_26) {
    if (thing->dword_0x10_16 < kTopLevel) {
      thing->struct_byte_0xc_12_15 |= kGrowRequest;
    }
    hit.word_0x80_128 = 0;
  }
  return result;
}

namespace {

CastleShape ShapeOf(const Thing& castle) { return CastleLevelShape(Level(castle)); }

// The balloon a slot names: a balloon, else none.
Thing* BalloonAt(uint16_t index) {
  Thing* balloon = WizardAt(index);
  return balloon && balloon->subtype_0x40_64 == 3 ? balloon : nullptr;
}

// Clears the slot, so the next KeepBalloons makes a new balloon if the slot is still in use.
void DropBalloon(uint16_t& slot, Thing& balloon) {
  CreatureReleaseMana(&balloon, false);
  balloon.struct_byte_0xc_12_15 |= kThingDead;
  slot = 0;
}

// When creation is refused the slot stays 0, and the next call tries again.
void MakeBalloon(Thing& castle, WizardRecord& record, uint16_t& slot) {
  Axis3D at = castle.array_0x4C_76;
  Thing* balloon = CreateFromCreationRow(3, kBalloonEntry, at);
  if (balloon == nullptr) {
    return;
  }
  balloon->word_0x1A_26 = castle.word_0x1A_26;
  balloon->word_0x5A_90 = static_cast<uint16_t>(balloon->word_0x5A_90 + ColourOf(&record));
  balloon->playerEntityIndex_0x94_148 = castle.word_0x1A_26;
  balloon->byte_0x45_69 = kBalloonWorking;
  slot = IndexOf(*balloon);
}

uint16_t OtherTarget(const WizardRecord& record, int slot) {
  const Thing* balloon = BalloonAt(record.array_0x3C_60[slot]);
  return balloon ? balloon->word_0x96_150 : 0;
}

// When the mana the castle holds plus record.dword_0x13C_316 reaches capacity, the balloon is sent
// home. Otherwise it is routed only on turns where byte_0x3E_62 divides evenly by the balloon
// count.
void SendBalloon(Thing& castle, WizardRecord& record, int slot, Thing& balloon, int balloons) {
  const int32_t onTheWay = static_cast<int32_t>(record.dword_0x13C_316);
  if (WrappingAdd(onTheWay, static_cast<int32_t>(castle.dword_0x90_144)) >=
      static_cast<int32_t>(castle.dword_0x8C_140)) {
    balloon.word_0x96_150 = IndexOf(castle);
  } else if (castle.byte_0x3E_62 % balloons == 0 && balloon.byte_0x45_69 == kBalloonWorking) {
    balloon.word_0x96_150 = IndexOf(castle);
    if (static_cast<int32_t>(balloon.dword_0x90_144) <
        static_cast<int32_t>(balloon.dword_0x8C_140)) {
      // Orbs already targeted by the other two slots' balloons are excluded, so balloons spread
      // over different orbs.
      const uint16_t others[2] = {OtherTarget(record, (slot + 1) % kBalloonSlots),
                                  OtherTarget(record, (slot + 2) % kBalloonSlots)};
      if (Thing* orb = FindNearestOwnMana(&balloon, others[0], others[1])) {
        balloon.word_0x96_150 = IndexOf(*orb);
      }
    }
  }
  // kept: balloons overfill; the tallies count what they carry and hold.
  record.dword_0x12E_302 += balloon.dword_0x90_144;
  record.dword_0x12A_298 += balloon.dword_0x8C_140;
}

// Empty in-use slots get a new balloon, balloons with negative life are dropped, and live ones are
// routed.
void KeepBalloons(Thing& castle, WizardRecord& record, int balloons) {
  for (int slot = 0; slot < kBalloonSlots; ++slot) {
    uint16_t& entry = record.array_0x3C_60[slot];
    Thing* balloon = BalloonAt(entry);
    if (slot >= balloons) {
      if (balloon) {
        DropBalloon(entry, *balloon);
      }
      continue;
    }
    record.dword_0x12E_302 = 0;  // kept: restarts with every slot
    if (balloon == nullptr) {
      MakeBalloon(castle, record, entry);
    } else if (balloon->dword_0x8 < 0) {
      DropBalloon(entry, *balloon);
    } else {
      SendBalloon(castle, record, slot, *balloon, balloons);
    }
  }
}

// A guard is a type 5, kGuardKind thing that is not in the leaving state. Index 0 never counts.
bool IsGuard(uint16_t index) {
  const Thing& guard = ThingAtIndex(index);
  return index != 0 && guard.type_0x3F_63 == 5 && guard.subtype_0x40_64 == kGuardKind &&
         guard.byte_0x45_69 != kGuardLeaving;
}

// The guard appears 128 and 640 units off the castle position, on the ground. The cool-down makes
// the next one wait.
void MakeGuard(Thing& castle, uint16_t& slot) {
  Axis3D at{static_cast<uint16_t>(castle.array_0x4C_76.x + 128),
            static_cast<uint16_t>(castle.array_0x4C_76.y + 640), 0};
  at.z = static_cast<uint16_t>(Ground(at));
  Thing* guard = CreateFromCreationRow(5, kGuardEntry, at);
  if (guard == nullptr) {
    return;
  }
  guard->word_0x1A_26 = guard->playerEntityIndex_0x94_148 = castle.word_0x1A_26;
  guard->word_0x1C_28 = guard->word_0x20_32 = 512;
  slot = IndexOf(*guard);
  castle.word_0x2C_44 = kGuardCoolDown;
}

// MakeGuard restarts the cool-down, so at most one guard is made per call. Slots at or above
// guards are not touched.
void KeepGuards(Thing& castle, WizardRecord& record, int guards) {
  if (static_cast<int16_t>(castle.word_0x2C_44) > 0) {
    --castle.word_0x2C_44;
  }
  for (int slot = 0; slot < guards; ++slot) {
    uint16_t& entry = record.array_0x5C_92[slot];
    if (entry != 0 && !IsGuard(entry)) {
      entry = 0;
      castle.word_0x2C_44 = kGuardCoolDown;
    }
    // A stale slot restarts the cool-down, so it is refilled only after 16 more calls.
    if (entry == 0 && castle.word_0x2C_44 == 0) {
      MakeGuard(castle, entry);
    }
  }
}

void CastleUpdate(Thing& castle) {
  // mend: a castle whose owner is no wizard kept its balloons and guards in the shared
  // record of no player.
  WizardRecord* record = PlayerRecordOf(castle);
  if (record == nullptr) {
    return;
  }
  const CastleShape shape = ShapeOf(castle);
  KeepBalloons(castle, *record, shape.balloons);
  KeepGuards(castle, *record, shape.guards);
}

// One overlapping orb of the owner per turn goes into the castle.
void TakeOneOrb(Thing& castle) {
  if (castle.dword_0x90_144 >= castle.dword_0x8C_140) {
    return;
  }
  bool taken = false;
  ForEachInList(TurnThingLists[kTurnListMana], [&](Thing* orb) {
    if (taken || orb->subtype_0x40_64 != kOrbModel ||
        orb->playerEntityIndex_0x94_148 != castle.word_0x1A_26 || !BoxesOverlapInXY(orb, &castle)) {
      return;
    }
    castle.dword_0x90_144 += orb->dword_0x90_144;
    orb->struct_byte_0xc_12_15 |= kThingDead;
    taken = true;
  });
}

// If AllocThing fails, nothing changes: the castle stays in growing phase 0 and StartGrowth runs
// again next call.
void CastleAddLevel(Thing& castle) {
  Thing* work = AllocThing();
  if (work == nullptr) {
    return;
  }
  work->type_0x3F_63 = 10;
  work->subtype_0x40_64 = kConstructionModel;
  work->byte_0x45_69 = 44;
  work->dword_0x4 = work->dword_0x8 = 0;
  work->struct_byte_0xc_12_15 = (work->struct_byte_0xc_12_15 & ~kThingSolid) | 1;
  LinkThingToCell(work, &castle.axis_0x9A_154x);
  Sound(castle, kLevelSound);
  // The level rises before the size, capacity and parts are recomputed, so each of them sees the
  // new level.
  castle.dword_0x10_16 += 1;
  castle.struct_byte_0xc_12_15 &= ~kGrowRequest;
  castle.byte_0x45_69 = kGrowing;
  // Phase 4 makes CastleGrow wait until no kConstructionModel marker is left.
  castle.word_0x2E_46 = 4;
  CastleTakeLevelSize(&castle);
  SetExtentsFromSprite(work, static_cast<unsigned>(Level(castle)));
  if (WizardRecord* record = PlayerRecordOf(castle)) {
    record->CastleEntityIndex_0x3A_58 = IndexOf(castle);
    record->word_0x1C2_450 = static_cast<uint16_t>(castle.dword_0x10_16);
    record->byte_0x1BE_446 = 0;
  }
  CastleCapacity(&castle);
  CastleLevelParts(&castle);
  SpellAwardExperience(castle.word_0x1A_26, 2, 1);
  work->word_0x28_40 = IndexOf(castle);
  work->word_0x1A_26 = castle.word_0x1A_26;
  work->struct_byte_0xc_12_15 |= kNoDamageScan;
  work->byte_0x46_70 = static_cast<uint8_t>(castle.dword_0x10_16);
}

// The footprint of the next level knocks down what stands on it; a castle above level 0
// grows only where the terrain allows.
void StartGrowth(Thing& castle) {
  castle.dword_0x10_16 += 1;
  CastleTakeLevelSize(&castle);
  ForEachInList(TurnThingLists[kTurnListBuildings], [&](Thing* building) {
    if (BoxesOverlapInXY(building, &castle)) {
      building->dword_0x8 = -1;
      building->byte_0x41_65 = 0;
    }
  });
  castle.dword_0x10_16 -= 1;
  CastleTakeLevelSize(&castle);
  // A refused growth sets phase 2, so the next CastleGrow returns the castle to standing. A level
  // 0 castle skips the terrain test.
  if (castle.dword_0x10_16 > 0 && !TestCastleGrowth(&castle)) {
    castle.word_0x2E_46 = 2;
    castle.struct_byte_0xc_12_15 &= ~kGrowRequest;
    if (UiServices.inGameHelp().enabled) {
      UiServices.forceHelpEntry(kGrowthRefusedHelp);
    }
    return;
  }
  AddColourOnce(castle);
  CastleAddLevel(castle);
}

// Scans the whole marker list, with no early exit.
bool ConstructionLeft() {
  bool left = false;
  ForEachInList(TurnThingLists[kTurnListMarkers], [&](Thing* thing) {
    left = left || (thing->type_0x3F_63 == 10 && thing->subtype_0x40_64 == kConstructionModel);
  });
  return left;
}

// Thing 0 serves as scratch, carrying the site, the current level, the owner and the castle link.
// CastleLoseLevel calls this before it lowers the level.
void CollapseTopLevel(Thing& castle) {
  Thing& scratch = ThingAt(0);
  scratch.array_0x4C_76 = castle.axis_0x9A_154x;
  scratch.byte_0x46_70 = static_cast<uint8_t>(castle.dword_0x10_16);
  scratch.word_0x1A_26 = castle.word_0x1A_26;
  scratch.subtype_0x40_64 = 0;
  scratch.word_0x28_40 = IndexOf(castle);
  // mend: thing 0's leftovers made the collapse upgrade into another shape, release
  // villagers or place a key's level things.
  scratch.byte_0x3D_61 = 0;
  scratch.dword_0x10_16 = 0;
  scratch.byte_0x41_65 = 0;
  CollapseFootprintObject(&scratch);
}

bool IsComputerOwner(const Thing& castle) {
  const Thing* owner = OwnerWizard(castle.word_0x1A_26);
  return owner && owner->subtype_0x40_64 == 1;
}

// For a computer owner, the spell is killed and disabled only when the level record's flag is set.
// For a player owner, the timer is cleared and the spell's word_0x2C_44 level steps down by one.
// The record's castle index is cleared only when it points at this castle.
void RemoveCastle(Thing& castle) {
  WizardRecord* record = PlayerRecordOf(castle);
  Thing* spell = OwnerSpell2(castle);
  if (record && spell) {
    if (IsComputerOwner(castle)) {
      if (D41A0_0.str_2FECE.byte_0x2FED2 & kComputerLosesSpellFlag) {
        spell->struct_byte_0xc_12_15 |= kThingDead;
        record->str_611.array_0x333_819x.SpellEnabled[2] = 0;
      }
    } else {
      spell->word_0x2E_46 = 0;
      if (spell->word_0x2C_44 != 0) {
        SetSpellThingLevel(spell, spell->word_0x2C_44 - 1);
        spell->word_0x2C_44 = 0;
      }
    }
  }
  if (record && record->CastleEntityIndex_0x3A_58 == IndexOf(castle)) {
    record->CastleEntityIndex_0x3A_58 = 0;
  }
  castle.struct_byte_0xc_12_15 |= kThingDead;
}

}  // namespace

// Gives the balloon and guard counts per level. Level 0 and levels past 7 get {0, 0}, so
// CastleUpdate drops every balloon and makes no guards.
CastleShape CastleLevelShape(int level) {
  switch (level) {
    case 1:
    case 2:
      return {1, 0};
    case 3:
      return {1, 4};
    case 4:
      return {2, 6};
    case 5:
      return {2, 14};
    case 6:
      return {3, 18};
    case 7:
      return {3, 34};
    default:
      return {0, 0};
  }
}

void CastleLoseLevel(Thing* castle) {
  if (castle->dword_0x10_16 > 0) {
    const uint32_t capacity = castle->dword_0x8C_140;
    // Capacity is cut by a tenth for one CastleStoreMana call, so mana above that is thrown out as
    // orbs. For example, 38800 becomes 34920, and the full capacity is then restored.
    castle->dword_0x8C_140 = capacity - capacity / 10;
    CastleStoreMana(castle);
    castle->dword_0x8C_140 = capacity;
    Sound(*castle, kLoseLevelSound);
    CollapseTopLevel(*castle);
    castle->dword_0x10_16 -= 1;
    CastleTakeLevelSize(castle);
    CastleCapacity(castle);
    CastleLevelParts(castle);
    HoldCastleSpell(*castle);
  }
  // A castle already at level 0 is removed without collapsing.
  if (castle->dword_0x10_16 == 0) {
    RemoveCastle(*castle);
  }
}

void CastleAddPart(Thing* castle) {
  if (Thing* ground = CreateAtSite(*castle, kGroundEntry, 4)) {
    SetExtentsFromSprite(ground, static_cast<unsigned>(Level(*castle)));
  }
}

// While word_0x30_48 is above 1 it counts down and keeps the castle busy. At 1 it turns to growing
// phase 3 unless kNoCountdownEnd holds it.
void CastleConstruct(Thing* castle) {
  if (castle->word_0x30_48 != 0) {
    if (castle->word_0x30_48 == 1) {
      if (!(castle->struct_byte_0xc_12_15 & kNoCountdownEnd)) {
        castle->byte_0x45_69 = kGrowing;
        castle->word_0x2E_46 = 3;
        castle->word_0x30_48 = 0;
      }
    } else {
      --castle->word_0x30_48;
      HoldCastleSpell(*castle);
      ToGround(*castle);
    }
    return;
  }
  if (BalloonDamage(castle) == 2) {
    castle->byte_0x45_69 = kLosingLevel;
  } else if (castle->struct_byte_0xc_12_15 & kGrowRequest) {
    castle->byte_0x45_69 = kGrowing;
    castle->word_0x2E_46 = 0;
  }
  ToGround(*castle);
  castle->playerEntityIndex_0x94_148 = castle->word_0x1A_26;
  // Mana, size, balloons, guards and orb pickup run only on calls where byte_0x3E_62 is even.
  if (castle->byte_0x3E_62 % 2 != 0) {
    return;
  }
  CastleStoreMana(castle);
  CastleTakeLevelSize(castle);
  CastleUpdate(*castle);
  TakeOneOrb(*castle);
}

// In phase 0 growth starts, 2 returns to standing, 3 adds a ground thing and 5 a flag, and 4 polls
// for leftover construction every 32 counts of byte_0x3E_62. Phases 1 and 6 only keep the castle
// on the ground.
void CastleGrow(Thing* castle) {
  switch (castle->word_0x2E_46) {
    case 0:
      StartGrowth(*castle);
      break;
    case 1:
    case 6:
      ToGround(*castle);
      break;
    case 2:
      castle->byte_0x45_69 = kStanding;
      FreeCastleSpell(*castle);
      castle->word_0x2E_46 = 0;
      break;
    case 3:
      HoldCastleSpell(*castle);
      CastleAddPart(castle);
      break;
    case 4:
      ToGround(*castle);
      if ((castle->byte_0x3E_62 & 31) == 0 && !ConstructionLeft()) {
        castle->word_0x2E_46 = 3;
      }
      break;
    case 5:
      HoldCastleSpell(*castle);
      ToGround(*castle);
      CastleAddFlag(*castle);
      break;
    default:
      break;
  }
}

// The state returns to standing first. With a negative free count the level is kept, so the
// castle's still-negative life makes BalloonDamage return 2 again, and the next CastleConstruct
// sends it back to state 6.
void CastleLoseLevelState_240CA0(Thing* castle) {
  castle->byte_0x45_69 = kStanding;
  if (D41A0_0.dword_0x35 < 0) {
    return;
  }
  CastleLoseLevel(castle);
  // Runs at the lowered level, so capacity and balloon and guard counts match it.
  CastleStoreMana(castle);
  CastleUpdate(*castle);
  castle->word_0x2E_46 = 0;
  castle->word_0x30_48 = kRebuildTurns;
}
