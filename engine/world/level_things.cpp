/*
 * Turns the level's thing entries into things. GenerateFeatures makes terrain features in seven
 * groups, and after each group SettleFeatureThings reruns the update procedures of running feature
 * things until a pass runs none. Chained models (28, 29, 31, 50, 80) are not created directly:
 * their entries are linked backwards by par1 and forwards by par2, and each linked pair is built
 * into class-10 segment things. PlaceLevelThings makes every entry carrying a key through
 * CreateThingFromLevelEntry, which applies per-class and per-model parameters. SpawnPosition is
 * shared state that MakeFeatureThing and the segment builders write and pass on.
 */
#include "engine/world/level_things.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "engine/shell/core/angles.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/hex_text.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/data/resource_table.h"
#include "engine/world/create_thing.h"
#include "engine/world/footprint_shapes.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"
#include "regression/harness.h"

namespace {

constexpr int kLastEntry = kLevelEntries - 1;

void Checkpoint(uint32_t id, int fromStep = -1) {
  // Checkpoints are recorded only when debug_sequences is exactly 1.
  if (CommandLineOptions.debug_sequences == 1) {
    RegressionCheckpoint(id, CommandLineOptions.debugafterload != 0, fromStep, 0, 1000000);
  }
}

// One linear congruential step of the game seed, taken once at the start of each settle run.
void StepGameSeed() { D41A0_0.dword_0x8 = D41A0_0.dword_0x8 * 9377u + 9439u; }

// The creation record an entry asks for, or null (with a warning) when its class has no
// creation table or its model lies past the table.
const ThingStateRecord* EntryCreationRecord(unsigned thingClass, unsigned model) {
  const ThingStateRecord* record = CreationRecordOf(thingClass, model);
  if (record == nullptr) {
    // mend: such an entry read past the class tables; it makes nothing.
    Log().warn("level entry of class {} model {}: a missing creation record", thingClass, model);
  }
  return record;
}

// The spell-table values of a class-10 effect made from an entry: its damage, and the signed
// byte that gives its life. False (with a warning) when the level is out of the table.
bool SpellValuesOfModel(uint8_t model, uint16_t level, uint16_t& damage, int8_t& life) {
  // The kind must be below 26 and the level at most 2; each level's values sit 26 bytes apart, so
  // level 1 reads damage from bytes 28-29 and life from byte 52.
  const uint8_t kind = ActorServices.objectTypeToSpell(model);
  if (level > 2 || kind >= 26) {
    // mend: the reads would leave the kind's record (or the table); the creation values stay.
    Log().warn("level entry of class 10 model {}: spell level {} of kind {} is out of range", model,
               level, kind);
    return false;
  }
  const uint8_t* record = SpellDefinitionTable[kind];
  damage = static_cast<uint16_t>(record[2 + 26 * level] | record[3 + 26 * level] << 8);
  life = static_cast<int8_t>(record[26 + 26 * level]);
  return true;
}

bool ChainedModel(uint16_t model) {
  // The same model list that TagFeatureChainStarts tags; these entries are walked as chains, not
  // created one by one.
  return model == 28 || model == 29 || model == 31 || model == 50 || model == 80;
}

// The feature groups, in the order the level start makes them.
bool InFeatureGroup(int group, const LevelThingEntry& entry) {
  // Class 14 model 2 belongs to group 4 only; every other class is in no group. Groups 6 and 7
  // split model 45 by the kBuiltWithFirstGroup flag of the shape named in par1.
  const uint16_t model = entry.subtype_0x30311;
  if (entry.type_0x30311 == 14) {
    return group == 4 && model == 2;
  }
  if (entry.type_0x30311 != 10) {
    return false;
  }
  switch (group) {
    case 1:
      return model == 82;
    case 2: {
      static constexpr uint16_t kModels[] = {9, 11, 15, 29, 30, 31, 32, 50, 51, 83, 84, 85, 88};
      return std::find(std::begin(kModels), std::end(kModels), model) != std::end(kModels);
    }
    case 3:
      return model == 80 || model == 81;
    case 5:
      return model == 27 || model == 28;
    case 6:
      return model == 45 && (FootprintShapeAt(entry.par1_14).flags & kBuiltWithFirstGroup) != 0;
    case 7:
      return model == 45 && (FootprintShapeAt(entry.par1_14).flags & kBuiltWithFirstGroup) == 0;
    default:
      return false;
  }
}

// Runs the update procedure of the thing's state; the state field is not compared.
void RunStateProcedure(Thing& thing) {
  // The record is looked up by class and current state, and its procedure runs only when it has a
  // nonzero id and is enabled.
  const ThingStateRecord* record = UpdateRecordOf(thing.type_0x3F_63, thing.byte_0x45_69);
  if (record != nullptr && record->id != 0 && record->enabled != 0) {
    CallThingProcedure(record->id, &thing);
  }
}

void FreeIfDead(Thing& thing) {
  if (thing.struct_byte_0xc_12_15 & kThingDead) {
    FreeThing(&thing);
  }
}

void KillAndFree(Thing& thing) {
  thing.struct_byte_0xc_12_15 |= kThingDead;
  FreeThing(&thing);
}

bool RunningFeatureModel(uint8_t model) {
  return model == 9 || model == 11 || model == 15 || (model >= 27 && model <= 32) || model == 50 ||
         model == 51 || (model >= 80 && model <= 85) || model == 88;
}

// One settle pass; true when a feature ran.
bool SettlePass() {
  // Running class-10 models run and have their turn counter raised; model 45 runs only in state 51
  // but is always counted; other class-10 models are killed and freed. Class 14 model 2 runs while
  // dword_0x8 is 0. Class 0 slots are skipped and every other class is killed and freed. `ran` is
  // set exactly when a procedure was run.
  bool ran = false;
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    Thing& thing = ThingAt(index);
    const uint8_t model = thing.subtype_0x40_64;
    switch (thing.type_0x3F_63) {
      case 0:
        break;
      case 10:
        if (RunningFeatureModel(model)) {
          ran = true;
          RunStateProcedure(thing);
          ++thing.byte_0x3E_62;
          FreeIfDead(thing);
        } else if (model == 45) {
          if (thing.byte_0x45_69 == 51) {
            ran = true;
            RunStateProcedure(thing);
          }
          ++thing.byte_0x3E_62;
          FreeIfDead(thing);
        } else {
          thing.struct_byte_0xc_12_15 |= kThingDead;
          ++thing.byte_0x3E_62;
          FreeThing(&thing);
        }
        break;
      case 14:
        if (model == 2 && thing.dword_0x8 == 0) {
          ran = true;
          RunStateProcedure(thing);
        }
        FreeIfDead(thing);
        break;
      default:
        KillAndFree(thing);
        break;
    }
  }
  return ran;
}

bool StillRunning(const Thing& thing) {
  const uint8_t model = thing.subtype_0x40_64;
  if (thing.type_0x3F_63 == 10) {
    // Mirrors the cases in which SettlePass reports a run, so these are the things that would keep
    // it going.
    return RunningFeatureModel(model) || (model == 45 && thing.byte_0x45_69 == 51);
  }
  return thing.type_0x3F_63 == 14 && model == 2 && thing.dword_0x8 == 0;
}

// Removes the features that are still running; their names.
std::string RemoveRunningFeatures() {
  std::string names;
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    Thing& thing = ThingAt(index);
    if (StillRunning(thing)) {
      // Each removed thing adds " index:class/model/state" to the list.
      names += " " + std::to_string(index) + ":" + std::to_string(thing.type_0x3F_63) + "/" +
               std::to_string(thing.subtype_0x40_64) + "/" + std::to_string(thing.byte_0x45_69);
      KillAndFree(thing);
    }
  }
  return names;
}

// Creates from creation row `state` of class 10 at `position`.
Thing* CreateSegmentThing(unsigned state, Axis3D& position) {
  return CreateFromCreationRow(10, state, position);
}

int Sign(int value) { return (value > 0) - (value < 0); }

// A cell difference on the 256-cell torus: above 128 loses 256, below -128 gains 256.
int TorusDifference(int from, int to) {
  // From 250 to 5 gives -245, which becomes 11; a difference of exactly 128 stays 128.
  int difference = to - from;
  if (difference > 128) {
    difference -= 256;
  } else if (difference < -128) {
    difference += 256;
  }
  return difference;
}

uint8_t CellHeight(int x, int y) { return MapHeightPlane[(y & 0xFF) * 256 + (x & 0xFF)]; }

// The chain faults of one kind that one feature pass meets, told in one warning, the first
// with the count: a damaged level can hold such a fault in every entry, and the editor runs
// the pass after every edit. Only the first is formatted.
class OneWarningPerPass {
 public:
  explicit OneWarningPerPass(const char* suchFaults) : suchFaults_(suchFaults) {}
  template <typename... Args>
  void Count(fmt::format_string<Args...> text, Args&&... args) {
    // Only the first fault is formatted; the later ones only raise the count.
    if (count_++ == 0) {
      first_ = fmt::format(text, std::forward<Args>(args)...);
    }
  }
  void Report() const {
    // A pass with no faults reports nothing.
    if (count_ == 1) {
      Log().warn("{}", first_);
    } else if (count_ > 1) {
      Log().warn("{} ({} such {} in this pass, the first shown)", first_, count_, suchFaults_);
    }
  }

 private:
  const char* suchFaults_;
  int count_ = 0;
  std::string first_;
};

// What one pass tells of the chains it walks: links past the entries, and loops (either way).
struct ChainFaults {
  OneWarningPerPass pastLinks{"links"};
  OneWarningPerPass loops{"loops"};
  void Report() const {
    pastLinks.Report();
    loops.Report();
  }
};

// A chained entry of the level by index, or null past the entries (counted in `faults`).
LevelThingEntry* ChainEntry(LevelRecord& level, uint16_t index, ChainFaults& faults) {
  // Index 0 ends a chain without counting a fault.
  if (index == 0) {
    return nullptr;
  }
  if (index > kLastEntry) {
    // mend: a chain index past the entries ends the walk.
    faults.pastLinks.Count("feature chain: entry index {} is past the level's entries",
                           EntryNumberText(index));
    return nullptr;
  }
  return &level.array_0x30311[index];
}

Thing* MakeFeatureThing(LevelRecord& level, LevelThingEntry& entry, ChainFaults& faults);
void WalkFeatureChain(LevelRecord& level, LevelThingEntry& entry, ChainFaults& faults);

uint8_t SegmentParameter(uint16_t model, const LevelThingEntry& entry,
                         const LevelThingEntry& next) {
  // Model 31 maps par3 0-3 to widths 2, 6, 16 and 32 (par3 2 gives 16) and passes larger values
  // through. Model 80 packs the low nibble of this entry's par3 above the next entry's: 3 and 5
  // give 0x35.
  if (model == 31) {
    static constexpr uint8_t kWidths[4] = {2, 6, 16, 32};
    return entry.par3_18 < 4 ? kWidths[entry.par3_18] : static_cast<uint8_t>(entry.par3_18);
  }
  if (model == 80) {
    return static_cast<uint8_t>((entry.par3_18 & 15) * 16 + (next.par3_18 & 15));
  }
  return static_cast<uint8_t>(entry.par3_18);
}

}  // namespace

void GenerateFeatures(LevelRecord& level) {
  // Checkpoint ids by group number; 0 means none, and slot 0 is unused because groups start at 1.
  static constexpr uint32_t kAfterPass[8] = {0, 0, 0x22A383, 0x22A3D7, 0x22A422, 0, 0, 0x22A52C};
  static constexpr uint32_t kAfterSettle[8] = {0, 0x22A2E3, 0x22A388, 0, 0x22A427, 0, 0x22A4D6, 0};
  ChainFaults faults;
  // Only entries keyed kFeatureKey are made, and each one's class is cleared once made, so a later
  // group or call never makes it again.
  for (int group = 1; group <= 7; ++group) {
    for (int index = 1; index <= kLastEntry; ++index) {
      LevelThingEntry& entry = level.array_0x30311[index];
      if (entry.DisId == kFeatureKey && InFeatureGroup(group, entry)) {
        MakeFeatureThing(level, entry, faults);
        entry.type_0x30311 = 0;
      }
    }
    if (kAfterPass[group] != 0) {
      Checkpoint(kAfterPass[group]);
    }
    // Settling after every group lets one group's things finish before the next group's are made.
    SettleFeatureThings();
    if (kAfterSettle[group] != 0) {
      Checkpoint(kAfterSettle[group]);
    }
  }
  faults.Report();
}

// Single-entry entry point with its own fault tally, reported as soon as the entry is made.
Thing* CreateFeatureThing(LevelRecord& level, LevelThingEntry& entry) {
  ChainFaults faults;
  Thing* thing = MakeFeatureThing(level, entry, faults);
  faults.Report();
  return thing;
}

void CreateChainedFeature(LevelRecord& level, LevelThingEntry& entry) {
  ChainFaults faults;
  WalkFeatureChain(level, entry, faults);
  faults.Report();
}

namespace {

Thing* MakeFeatureThing(LevelRecord& level, LevelThingEntry& entry, ChainFaults& faults) {
  Checkpoint(0x22A545, 19);
  const uint16_t model = entry.subtype_0x30311;
  // SpawnPosition is set from the entry's cell corner (x 256, no half-cell offset) and the terrain
  // height there; the chain builders read it later.
  SpawnPosition.x = static_cast<uint16_t>(entry.axis2d_4.x * 256);
  SpawnPosition.y = static_cast<uint16_t>(entry.axis2d_4.y * 256);
  SpawnPosition.z = static_cast<uint16_t>(TerrainHeightAt(SpawnPosition.x, SpawnPosition.y));
  // A chained entry makes no thing itself. It is walked only while tagged, and the walk clears the
  // tag of each entry it steps through from the head, so a chain is built once from whichever
  // tagged entry is met first.
  if (entry.type_0x30311 == 10 && ChainedModel(model)) {
    if (entry.stageTag_12 != 0) {
      WalkFeatureChain(level, entry, faults);
    }
    return nullptr;
  }
  const ThingStateRecord* record = EntryCreationRecord(entry.type_0x30311, model);
  if (record == nullptr || record->id == 0) {
    return nullptr;
  }
  Thing* thing = CreateThing(record->id, SpawnPosition);
  if (thing == nullptr) {
    return nullptr;
  }
  // Class 14 takes only par1 and par3 and skips the model settings below.
  if (entry.type_0x30311 == 14) {
    thing->word_0x2C_44 = entry.par1_14;
    thing->word_0x96_150 = entry.par3_18;
    return thing;
  }
  uint16_t damage = 0;
  int8_t life = 0;
  // Model 45 places a footprint with shape par1. Models 9, 11 and 15 take spell damage and life,
  // life going to dword_0x4 for model 9 and to dword_0x8 for the others, and keep their creation
  // values when the level is out of range.
  switch (model) {
    case 45:
      PlaceFootprintObject(thing, static_cast<uint8_t>(entry.par1_14));
      break;
    case 9:
    case 11:
    case 15:
      if (SpellValuesOfModel(static_cast<uint8_t>(model), entry.par1_14, damage, life)) {
        thing->word_0x2A_42 = damage;
        if (model == 9) {
          thing->dword_0x4 = life;
        } else {
          thing->dword_0x8 = life;
        }
      }
      break;
    case 82:
      thing->byte_0x46_70 = static_cast<uint8_t>(entry.par3_18);
      thing->byte_0x43_67 = static_cast<uint8_t>(entry.par1_14);
      thing->byte_0x44_68 = static_cast<uint8_t>(entry.par2_16);
      break;
    case 83:
      thing->axis_0x9A_154x.x = entry.word_10;
      break;
    case 84:
    case 85:
      thing->axis_0x9A_154x.x = entry.word_10;
      thing->array_0x4C_76.z = entry.par3_18;
      break;
    case 88:
      thing->array_0x52_82.pitch = entry.par1_14;
      thing->array_0x52_82.roll = entry.par2_16;
      break;
    default:
      break;
  }
  return thing;
}

}  // namespace

void SettleFeatureThings() {
  StepGameSeed();
  // Runs passes until one runs no feature; at kMaxSettlePasses every thing still running is
  // removed and listed instead.
  for (int pass = 0;; ++pass) {
    if (pass == kMaxSettlePasses) {
      // mend: a feature that never ends would hang the level start; it is removed so that
      // the later groups' passes end too.
      const std::string names = RemoveRunningFeatures();
      Log().error(
          "feature settle: still running after {} passes, removed "
          "(thing:class/model/state):{}",
          kMaxSettlePasses, names);
      return;
    }
    if (!SettlePass()) {
      return;
    }
  }
}

void PlaceLevelThings(int16_t key, bool clearUsed) {
  LevelRecord& level = D41A0_0.str_2FECE;
  // Key 0 resets the counter block before placing.
  if (key == 0) {
    D41A0_0.str_0x364D2 = {};
  }
  RebuildThingFreeLists();
  // The order count is clamped to the array size less one because orders are numbered from 1.
  const int orders = std::min<int>(D41A0_0.countStageVars_0x36E00,
                                   static_cast<int>(std::size(D41A0_0.array_0x365F4)) - 1);
  for (int index = 1; index <= orders; ++index) {
    LevelOrderState& order = D41A0_0.array_0x365F4[index];
    // Orders of kind 7 whose key matches get bits 0x18 set before any thing is placed.
    if (order.str_0x3647A_byte_0 == 7 && order.str_0x3647C_4.axis.word == key) {
      order.str_0x3647A_byte_1 |= 0x18;
    }
  }
  for (int index = 1; index <= kLastEntry; ++index) {
    LevelThingEntry& entry = level.array_0x30311[index];
    // Entries are matched on DisId read as a signed 16-bit key, and empty entries (class 0) are
    // skipped.
    if (entry.type_0x30311 == 0 || static_cast<int16_t>(entry.DisId) != key) {
      continue;
    }
    CreateThingFromLevelEntry(entry);
    const uint16_t model = entry.subtype_0x30311;
    // kept: counted per entry, whether or not a creature was made.
    if (entry.type_0x30311 == 5 && !(model >= 12 && model <= 15) && model != 22) {
      ++D41A0_0.str_0x364D2.dword_0x364D2;
    }
    // With clearUsed, the entry's class is cleared so that a later call with the same key skips
    // it.
    if (clearUsed) {
      entry.type_0x30311 = 0;
    }
  }
  for (int index = 1; index <= orders; ++index) {
    LevelOrderState& order = D41A0_0.array_0x365F4[index];
    const uint8_t kind = order.str_0x3647A_byte_0;
    // For order kinds 3, 4, 5, 8 and 9 that have both bit 0x02 and bit 0x04 set, bit 0x04 is
    // cleared.
    if ((kind == 3 || kind == 4 || kind == 5 || kind == 8 || kind == 9) &&
        (order.str_0x3647A_byte_1 & 0x06) == 0x06) {
      order.str_0x3647A_byte_1 &= static_cast<uint8_t>(~0x04);
    }
  }
  D41A0_0.dword_0x11e6 = -1;
}

namespace {

void MakeKind22Parts(Thing& creature, const LevelThingEntry& entry) {
  // par1 is read as a signed byte, clamped to 1-15 and made odd: 8 becomes 9, -3 becomes 1 and 20
  // becomes 15.
  const int given = static_cast<int8_t>(entry.par1_14);
  // mend: the length indexes the creature's size table, which has rows for the odd lengths
  // 1-15 only; any other signed byte read outside it.
  const int length = std::clamp(given, 1, 15) | 1;
  if (length != given) {
    Log().warn("level entry of creature kind 22: length {} becomes {}", given, length);
  }
  creature.byte_0x46_70 = static_cast<uint8_t>(length);
  Thing* previous = &creature;
  // Length 9 asks for parts at offsets 1, -1, 2, -2, 3, -3, 4 and -4, each linked after the last
  // part that was made.
  for (int i = 1; i <= length / 2; ++i) {
    for (const int offset : {i, -i}) {
      Thing* part = AllocThing();
      if (part == nullptr) {
        continue;  // the next part links to the last part made
      }
      ActorServices.kind22LinkPart(&creature, part, previous, static_cast<int16_t>(offset));
      previous = part;
    }
  }
  ActorServices.kind22PlacePartA(&creature);
  ActorServices.kind22PlacePartB(&creature);
  uint16_t next = creature.word_0x34_52;
  // Follows the part links through word_0x34_52, stopping at index 0, at an index past the table,
  // or after kThingCount steps, so a looping link cannot hang the walk.
  for (int steps = 0; next != 0 && next < kThingCount && steps < static_cast<int>(kThingCount);
       ++steps) {
    Thing& part = ThingAt(next);
    ActorServices.kind22Swing(&part);
    next = part.word_0x34_52;
  }
}

void ApplyEffectEntry(Thing& thing, const LevelThingEntry& entry) {
  const uint16_t model = thing.subtype_0x40_64;
  switch (model) {
    case 4:
      // Model 4 takes its tag from stageTag and sets three box sizes to word_10 cells (x 256),
      // then copies dword_0x4 into dword_0x8.
      thing.word_0x1A_26 = entry.stageTag_12;
      thing.array_0x52_82.pitch = thing.array_0x52_82.roll = thing.array_0x52_82.fov =
          static_cast<uint16_t>(entry.word_10 * 256);
      thing.dword_0x8 = thing.dword_0x4;
      break;
    case 9:
    case 11:
    case 15:
    case 17:
    case 22:
    case 67:
    case 71: {
      uint16_t damage = 0;
      int8_t life = 0;
      // An out-of-range spell level leaves the creation values. Otherwise model 9 sets dword_0x4,
      // model 17 sets both, model 22 sets both to eight times the life (5 gives 40), and the rest
      // set dword_0x8.
      if (!SpellValuesOfModel(static_cast<uint8_t>(model), entry.par1_14, damage, life)) {
        break;
      }
      thing.word_0x2A_42 = damage;
      if (model == 9) {
        thing.dword_0x4 = life;
      } else if (model == 17) {
        thing.dword_0x4 = thing.dword_0x8 = life;
      } else if (model == 22) {
        thing.dword_0x4 = thing.dword_0x8 = life * 8;
      } else {
        thing.dword_0x8 = life;
      }
      break;
    }
    case 34:
      // The target is a cell centre (+128), with par2 giving x and par1 giving y.
      thing.axis_0x9A_154x.x = static_cast<uint16_t>(entry.par2_16 * 256 + 128);
      thing.axis_0x9A_154x.y = static_cast<uint16_t>(entry.par1_14 * 256 + 128);
      break;
    case 45:
      PlaceFootprintObject(&thing, static_cast<uint8_t>(entry.par1_14));
      // par2 replaces the 0 that PlaceFootprintObject stored in byte_0x41_65, so this must come
      // after the placement.
      thing.byte_0x41_65 = static_cast<uint8_t>(entry.par2_16);
      break;
    case 54: {
      // kept: the square is taken in 32 bits.
      const uint32_t reach = static_cast<uint32_t>(entry.stageTag_12) * 256;
      // stageTag 3 gives a reach of 768 and a square of 589824. The life is at least 128: tag 3
      // gives 128 and tag 20 gives 176.
      thing.dword_0x10_16 = reach * reach;
      thing.dword_0x4 = thing.dword_0x8 = std::max(entry.stageTag_12 * 8 + 16, 128);
      break;
    }
    case 61:
    case 62:
      thing.byte_0x46_70 = static_cast<uint8_t>(entry.par1_14);
      thing.dword_0x10_16 = entry.par2_16;
      break;
    case 83:
      thing.axis_0x9A_154x.x = entry.word_10;
      break;
    case 84:
    case 85:
      // Level entries are created at cell centres, so models 84 and 85 are moved back by half a
      // cell to the corner that MakeFeatureThing uses.
      thing.array_0x4C_76.x = static_cast<uint16_t>(thing.array_0x4C_76.x - 128);
      thing.array_0x4C_76.y = static_cast<uint16_t>(thing.array_0x4C_76.y - 128);
      thing.axis_0x9A_154x.x = entry.word_10;
      thing.array_0x4C_76.z = entry.par3_18;
      break;
    default:
      break;
  }
}

}  // namespace

Thing* CreateThingFromLevelEntry(LevelThingEntry& entry) {
  const ThingStateRecord* record = EntryCreationRecord(entry.type_0x30311, entry.subtype_0x30311);
  // The entry needs an enabled creation record whose state equals the entry's model; otherwise no
  // thing is made.
  if (record == nullptr || record->enabled == 0) {
    return nullptr;
  }
  Axis3D position{static_cast<uint16_t>(entry.axis2d_4.x * 256 + 128),
                  static_cast<uint16_t>(entry.axis2d_4.y * 256 + 128), 0};
  position.z = static_cast<uint16_t>(TerrainHeightAt(position.x, position.y));
  if (record->state != entry.subtype_0x30311) {
    return nullptr;
  }
  Thing* thing = CreateThing(record->id, position);
  if (thing == nullptr) {
    return nullptr;
  }
  // Class 5 returns from inside the switch and the other classes return at the end, so each made
  // thing is bound to objective targets exactly once.
  switch (thing->type_0x3F_63) {
    case 5:
      if (thing->subtype_0x40_64 == 22) {
        MakeKind22Parts(*thing, entry);
      }
      ActorServices.creatureAssignLevelOrder(&entry, thing, thing->subtype_0x40_64 == 9);
      BindObjectiveTargets(&entry, thing);
      return thing;
    case 10:
      ApplyEffectEntry(*thing, entry);
      break;
    case 11:
      thing->word_0x1A_26 = entry.stageTag_12;
      if (thing->subtype_0x40_64 == 32) {
        thing->byte_0x46_70 = static_cast<uint8_t>(entry.par1_14);
      } else {
        thing->array_0x52_82.pitch = thing->array_0x52_82.roll =
            static_cast<uint16_t>(entry.word_10 << 8);
        thing->array_0x52_82.fov = 4096;
      }
      thing->struct_byte_0xc_12_15 |= kThingHidden;
      thing->dword_0x8 = thing->dword_0x4;
      break;
    case 12:
    case 15:
      // The low byte of stageTag advances the state; a stageTag of 3 or more overrides it with
      // 253.
      thing->byte_0x45_69 = static_cast<uint8_t>(thing->byte_0x45_69 + (entry.stageTag_12 & 0xFF));
      if (entry.stageTag_12 >= 3) {
        thing->byte_0x45_69 = 253;  // kept: no such state; the thing dies in its first turn
      }
      break;
    case 14:
      // Model 1 takes a shape byte and a parameter; model 2 takes the same two words as a class-14
      // feature.
      if (thing->subtype_0x40_64 == 1) {
        thing->byte_0x46_70 = static_cast<uint8_t>(entry.par1_14);
        thing->dword_0x10_16 = entry.par2_16;
      } else if (thing->subtype_0x40_64 == 2) {
        thing->word_0x2C_44 = entry.par1_14;
        thing->word_0x96_150 = entry.par3_18;
      }
      break;
    default:
      break;
  }
  BindObjectiveTargets(&entry, thing);
  return thing;
}

namespace {

void WalkFeatureChain(LevelRecord& level, LevelThingEntry& entry, ChainFaults& faults) {
  const uint16_t model = entry.subtype_0x30311;
  const auto indexOf = [&](const LevelThingEntry* e) {
    // The entry's index is its distance from the start of the level's entry array.
    return static_cast<uint32_t>(e - level.array_0x30311);
  };
  // mend: a chain whose links loop back would be walked for ever; each walk stops where it
  // meets an entry it has already visited.
  std::bitset<kLevelEntries> seen;
  LevelThingEntry* head = &entry;
  seen.set(indexOf(head));
  // The first walk follows par1 back to the chain's head, stopping at index 0, at a link past the
  // entries, or at an entry already seen.
  while (head->par1_14 != 0) {
    LevelThingEntry* previous = ChainEntry(level, head->par1_14, faults);
    if (previous == nullptr) {
      break;
    }
    if (seen.test(indexOf(previous))) {
      faults.loops.Count(
          "feature chain of model {}: entry {} loops back to entry {}, taken as the head", model,
          EntryNumberText(indexOf(head)), EntryNumberText(indexOf(previous)));
      break;
    }
    seen.set(indexOf(previous));
    head = previous;
  }
  // The second walk starts a fresh visit set and follows par2 forwards from the head; each linked
  // pair (current, next) becomes one segment.
  seen.reset();
  LevelThingEntry* current = head;
  seen.set(indexOf(current));
  while (current != nullptr) {
    current->stageTag_12 = 0;
    LevelThingEntry* next = ChainEntry(level, current->par2_16, faults);
    if (next == nullptr) {
      break;
    }
    if (seen.test(indexOf(next))) {
      faults.loops.Count(
          "feature chain of model {}: entry {} loops back to entry {}, the chain ends", model,
          EntryNumberText(indexOf(current)), EntryNumberText(indexOf(next)));
      break;
    }
    seen.set(indexOf(next));
    const int x0 = current->axis2d_4.x, y0 = current->axis2d_4.y;
    const int x1 = next->axis2d_4.x, y1 = next->axis2d_4.y;
    const uint8_t parameter = SegmentParameter(model, *current, *next);
    // Model 28 builds stairs, 29 lines, 31 and 50 angled runs, and 80 (with any other model)
    // point-to-point things.
    switch (model) {
      case 28:
        BuildStaircaseSegment(x0, y0, x1, y1, parameter);
        break;
      case 29:
        BuildLineSegment(x0, y0, x1, y1, parameter);
        break;
      case 31:
      case 50:
        BuildAngledSegment(model, x0, y0, x1, y1, parameter);
        break;
      default:
        BuildPointSegment(x0, y0, x1, y1, parameter);
        break;
    }
    current = next;
  }
}

}  // namespace

void BuildLineSegment(int x0, int y0, int x1, int y1, uint8_t /*parameter*/) {
  // The move is split into a diagonal run of min(|dx|, |dy|) cells and a straight run of the rest.
  // For dx 5 and dy -2: the first thing at (x0, y0) runs 2 cells towards (1, -1), and the second
  // at (x0 + 2, y0 - 2) runs 3 cells along +x.
  const int dx = TorusDifference(x0, x1), dy = TorusDifference(y0, y1);
  const int diagonal = std::min(std::abs(dx), std::abs(dy));
  // kept: only x and y are set; z is the last value stored in the shared position.
  SpawnPosition.x = static_cast<uint16_t>(x0 * 256);
  SpawnPosition.y = static_cast<uint16_t>(y0 * 256);
  if (Thing* thing = CreateSegmentThing(30, SpawnPosition)) {
    thing->dword_0x10_16 = static_cast<uint32_t>(diagonal);
    // A negative sign is stored as 0xFFFF in the unsigned word.
    thing->word_0x1C_28 = static_cast<uint16_t>(Sign(dx));
    thing->word_0x1E_30 = static_cast<uint16_t>(Sign(dy));
  }
  SpawnPosition.x = static_cast<uint16_t>((x0 + Sign(dx) * diagonal) * 256);
  SpawnPosition.y = static_cast<uint16_t>((y0 + Sign(dy) * diagonal) * 256);
  if (Thing* thing = CreateSegmentThing(30, SpawnPosition)) {
    thing->dword_0x10_16 = static_cast<uint32_t>(std::abs(std::abs(dx) - std::abs(dy)));
    const bool alongX = std::abs(dx) > std::abs(dy);
    thing->word_0x1C_28 = static_cast<uint16_t>(alongX ? Sign(dx) : 0);
    thing->word_0x1E_30 = static_cast<uint16_t>(alongX ? 0 : Sign(dy));
  }
}

void BuildAngledSegment(int model, int x0, int y0, int x1, int y1, uint8_t parameter) {
  // The world-unit differences as signed 16-bit values: 128 cells count as -128.
  const int16_t dx = static_cast<int16_t>(x1 * 256 - x0 * 256);
  const int16_t dy = static_cast<int16_t>(y1 * 256 - y0 * 256);
  // The length is in world units. Model 31 keeps it in cells (/256) with its width; model 50
  // divides it by the segment thing's speed.
  const uint32_t length = IntegerSqrt(static_cast<uint32_t>(dx * dx + dy * dy));
  Axis3D position{static_cast<uint16_t>(x0 * 256), static_cast<uint16_t>(y0 * 256),
                  static_cast<uint16_t>(CellHeight(x0, y0) * (model == 31 ? 32 : 16))};
  // Model 31 is created from row 32 at height x 32; model 50 from row 51 at height x 16.
  Thing* thing = CreateSegmentThing(model == 31 ? 32 : 51, position);
  if (thing == nullptr) {
    return;
  }
  thing->word_0x1C_28 = VectorAngle(dx, dy);
  if (model == 31) {
    thing->dword_0x8 = static_cast<int32_t>(length / 256);
    thing->byte_0x46_70 = parameter;
  } else if (thing->word_0x82_130 != 0) {
    thing->dword_0x8 = static_cast<int32_t>(length / thing->word_0x82_130);
  } else {
    // mend: a segment thing without a speed would divide by zero.
    Log().warn("feature segment of model 50: the segment thing has no speed");
    thing->dword_0x8 = 0;
  }
}

void BuildPointSegment(int x0, int y0, int x1, int y1, uint8_t parameter) {
  Axis3D position{static_cast<uint16_t>(x0 * 256), static_cast<uint16_t>(y0 * 256), 0};
  if (Thing* thing = CreateSegmentThing(81, position)) {
    thing->axis_0x9A_154x = {static_cast<uint16_t>(x1 * 256), static_cast<uint16_t>(y1 * 256), 0};
    thing->byte_0x46_70 = parameter;
  }
}

void BuildStaircaseSegment(int x0, int y0, int x1, int y1, uint8_t /*parameter*/) {
  // Equal ends build nothing. Swapping the ends keeps dx non-negative, so the runs always advance
  // in +x.
  int dx = TorusDifference(x0, x1), dy = TorusDifference(y0, y1);
  if (dx == 0 && dy == 0) {
    return;
  }
  if (dx < 0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    dx = -dx;
    dy = -dy;
  }
  const int endHeight = CellHeight(x1, y1);
  const bool xMajor = dx > std::abs(dy);
  // One step per started ten cells of the major axis. dx 25 and dy 7 give 3 steps of 8 and 2, with
  // rests of 1 and 1 added to the first step: 9 and 3, then 8 and 2 twice, summing to 25 and 7.
  const int steps = std::abs((xMajor ? dx : dy) / 10) + 1;
  const int stepX = dx / steps, stepY = dy / steps;
  const int restX = dx % steps, restY = dy % steps;
  int x = x0, y = y0;
  // Each run makes a row-27 segment thing at the current cell with the given state and length,
  // never lower than the end cell's height.
  const auto run = [&](uint8_t state, uint32_t length) {
    SpawnPosition = {static_cast<uint16_t>((x & 0xFF) * 256),
                     static_cast<uint16_t>((y & 0xFF) * 256),
                     static_cast<uint16_t>(std::max<int>(CellHeight(x, y), endHeight) * 32)};
    if (Thing* thing = CreateSegmentThing(27, SpawnPosition)) {
      thing->byte_0x45_69 = state;
      thing->dword_0x10_16 = length;
    }
  };
  for (int step = 0; step < steps; ++step) {
    const int xs = stepX + (step == 0 ? restX : 0);
    const int ys = stepY + (step == 0 ? restY : 0);
    // An x-major step runs along x (state 29) then along y (28 upward, 27 downward); a y-major
    // step does y first, then x.
    if (xMajor) {
      run(29, static_cast<uint32_t>(xs));
      x += xs;
      run(stepY >= 0 ? 28 : 27, static_cast<uint32_t>(std::abs(ys)));
      y += ys;
    } else {
      run(ys >= 0 ? 28 : 27, static_cast<uint32_t>(std::abs(ys)));
      y += ys;
      run(29, static_cast<uint32_t>(xs));
      x += xs;
    }
  }
}
