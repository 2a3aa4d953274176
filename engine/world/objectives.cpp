/*
 * Keeps each player's progress through the level's objectives and raises a random event near a
 * player. InitObjectives fills the shared objective array from the level's definitions, or with a
 * single kind-8 objective in multiplayer, and marks every objective pending for every player slot.
 * BindObjectiveTargets then points objectives at the things made for their level entries, and
 * kinds 1 to 4 and 6 cannot pass until that has happened. MoveBuildingObjectives re-points
 * building objectives at a replacement thing. UpdateObjectives runs each player's pending tests,
 * marks the ones met, picks the next current objective and announces it. SpawnNearPlayerEvent
 * steps the seed in D41A0_0.dword_0x8 and may create a thing on a matching cell ahead of a wizard.
 */
#include "engine/world/objectives.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/shell/core/angles.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/world/footprint_shapes.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"

namespace {

constexpr int kReach = 768;  // "near a point": closer than this in x and in y
constexpr uint16_t kLevelEntries = 1200;
constexpr uint8_t kWaterTile = 0;
constexpr unsigned kEventCreationState = 86;

// Objectives, player statuses and player records all live in the global game state D41A0_0. These
// accessors check no bounds, so callers keep a slot below kPlayerSlots and an objective index
// below ObjectiveCount().
Objective* Objectives() { return D41A0_0.struct_0x3654C; }
ObjectiveStatus& StatusOf(int slot) { return D41A0_0.struct_0x3659C[slot]; }
PlayerRecord& RecordOf(int slot) { return D41A0_0.array_0x2BDE[slot]; }
WizardRecord& WizardOf(int slot) { return RecordOf(slot).dword_0x3E6_2BE4_12228; }

// mend: saves carry the objective count and the player count; past 8 they indexed past the
// eight objectives and player records. Both count as 8.
int ObjectiveCount() { return std::min<int>(D41A0_0.stageIndex_0x36E01, kObjectiveSlots); }
// A negative saved count clamps to 0, so every loop over the players runs no times.
int PlayersInGame() {
  return std::clamp<int>(D41A0_0.NumberOfPlayers_0xe, 0, static_cast<int>(kPlayerSlots));
}
// An out-of-range LevelIndex_0xc falls back to slot 0, so the local record is always one of the
// player records.
int LocalSlot() { return D41A0_0.LevelIndex_0xc < kPlayerSlots ? D41A0_0.LevelIndex_0xc : 0; }
// The result can be null, so callers check it, as the kind-5 test does.
Thing* LocalWizard() { return FollowedThing(RecordOf(LocalSlot()).playerIndex_0x00a_2BE4_11240); }

// A nonzero byte keeps the player in the game. WizardOut and AllOthersOut read the same byte, so
// clearing it ends both tests for that player.
bool TakesPart(int slot) { return RecordOf(slot).byte_0x006_2BE4_11236 != 0; }

// The test covers a square, not a circle: each axis must differ by at most 767. Each difference
// wraps to 16 bits before abs. For example, x 65500 against 100 gives 65400, which wraps to -136,
// and 136 counts as near.
bool Near(const Thing* thing, const Axis2D& point) {
  return std::abs(static_cast<int16_t>(thing->array_0x4C_76.x - point.x)) < kReach &&
         std::abs(static_cast<int16_t>(thing->array_0x4C_76.y - point.y)) < kReach;
}

// Reads the union as a number. For kinds 0 and 5 it is the raw parameter. For kinds 7 and 9 it is
// a value copied from the level entry. For kind 3 and any unlisted kind it is the parameter minus
// one, and for a bound kind-6 objective it is the thing index.
uint32_t Number(const Objective& objective) { return objective.str_36552_un.dword; }
bool Bound(const Objective& objective) { return objective.str_3654D_byte1 & kObjectiveBound; }

// Kinds whose parameter names a level entry.
bool NamesLevelEntry(uint8_t kind) {
  return kind == 1 || kind == 2 || kind == 4 || kind == 6 || kind == 7 || kind == 9;
}

// Entry 0 is chosen when the kind names no entry, so `entry` is always a valid reference.
// InitObjectives has already dropped parameters of 1,200 or more for kinds that name one. The
// point is scaled by 256, the factor SpawnNearPlayerEvent uses between cells and world units. For
// example, 3 becomes 768, and 256 wraps to 0 in 16 bits.
void StoreDefinition(Objective& objective, const ObjectiveDefinition& definition) {
  const uint8_t kind = definition.index_0;
  const uint16_t parameter = definition.stage_1;
  LevelThingEntry& entry = D41A0_0.str_2FECE.array_0x30311[NamesLevelEntry(kind) ? parameter : 0];
  const Axis2D point{static_cast<uint16_t>(definition._axis_2d.x * 256),
                     static_cast<uint16_t>(definition._axis_2d.y * 256)};
  objective.str_3654C_byte0 = kind;
  // Kinds 1, 2, 4 and 6 keep a pointer to the level entry until BindObjectiveTargets swaps in the
  // thing. Kind 3 takes the default branch. A parameter of 3 stores 2, which binding compares with
  // an owner's colour, and a parameter of 0 stores 0xFFFFFFFF.
  switch (kind) {
    case 0:
    case 5:
      objective.str_36552_un.dword = parameter;
      objective.str_3654E_axis = kind == 5 ? point : Axis2D{};
      break;
    case 1:
    case 2:
    case 4:
    case 6:
      objective.str_36552_un.entry = &entry;
      objective.str_3654E_axis = kind == 4 ? point : Axis2D{};
      break;
    case 7:
      objective.str_36552_un.dword = entry.subtype_0x30311;
      break;
    case 8:
      break;
    case 9:
      objective.str_36552_un.dword = entry.par1_14;
      break;
    default:
      objective.str_36552_un.dword = static_cast<uint32_t>(parameter - 1);
      break;
  }
}

// Compares the percentage of the level's mana held, floored by integer division. For example, a
// castle holding 300 plus 200 on the wizard record, out of 2000, gives 25 and meets a target of
// 25. With no castle, or a total of zero, the test fails, which also avoids dividing by zero.
bool ManaShareReached(int slot, const Objective& objective) {
  const uint64_t total = ActorServices.levelManaTotal();
  const Thing* castle = FollowedThing(WizardOf(slot).CastleEntityIndex_0x3A_58);
  if (WizardOf(slot).CastleEntityIndex_0x3A_58 == 0 || castle == nullptr || total == 0) {
    return false;
  }
  // Widened to 64 bits so the multiply by 100 cannot overflow.
  const uint64_t owned = uint64_t{castle->dword_0x90_144} + WizardOf(slot).dword_0x13C_316;
  return owned * 100 / total >= Number(objective);
}

// Compares each of the eight 16-bit list entries with the index. An index above 65535 never
// matches.
bool ListHoldsThing(const WizardRecord& wizard, uint32_t index) {
  uint16_t things[8];  // a copy: the packed record does not align the list
  std::memcpy(things, &wizard.str_0x1AC_428.word_2BDE_12658, sizeof things);
  return std::find(std::begin(things), std::end(things), index) != std::end(things);
}

// Walks every thing in the buildings turn list and is true once any of them belongs to the chain
// that starts at `firstType`.
bool UpgradeChainStands(uint32_t firstType) {
  const UpgradeChain chain = UpgradeChainFrom(firstType);
  bool stands = false;
  ForEachInList(TurnThingLists[kTurnListBuildings],
                [&](Thing* building) { stands = stands || chain.Holds(*building); });
  return stands;
}

// The player of a bound wizard thing (its record's colour is its slot) has left the game.
bool WizardOut(const Thing* wizard) {
  const WizardRecord* owner = wizard->dword_0xA4_164x;
  return owner != nullptr && owner->playerColorIndex_0x38_56 < kPlayerSlots &&
         !TakesPart(owner->playerColorIndex_0x38_56);
}

// True when no other slot among the players in the game is still taking part, including the case
// of a single player.
bool AllOthersOut(int slot) {
  for (int other = 0; other < PlayersInGame(); ++other) {
    if (other != slot && TakesPart(other)) {
      return false;
    }
  }
  return true;
}

// The kind's test of a pending objective for player `slot`.
bool ObjectiveMet(int slot, int j, bool completedEarlier) {
  Objective& objective = Objectives()[j];
  ObjectiveStatus& status = StatusOf(slot);
  const bool current = status.substr_3659C.ObjectiveText_1 == j;
  switch (objective.str_3654C_byte0) {
    case 0: {
      const bool met = ManaShareReached(slot, objective);
      LevelRecord& level = D41A0_0.str_2FECE;
      // Besides testing, kind 0 keeps the level's word_0x2FED5. It is cleared once the share is
      // met. It is set to the target percentage only while the objective is current, the word is
      // still zero and nothing else completed earlier in this pass.
      if (met) {
        level.word_0x2FED5 = 0;
      } else if (level.word_0x2FED5 == 0 && current && !completedEarlier) {
        level.word_0x2FED5 = static_cast<uint16_t>(Number(objective));
      }
      return met;
    }
    case 1:
      // Kinds 1 and 2 need a bound thing whose dword_0x8 is negative. Kind 2 also needs
      // byte_0x3D_61 to be zero.
      return Bound(objective) && objective.str_36552_un.thing->dword_0x8 < 0;
    case 2:
      return Bound(objective) && objective.str_36552_un.thing->dword_0x8 < 0 &&
             objective.str_36552_un.thing->byte_0x3D_61 == 0;
    case 3:
      return Bound(objective) && WizardOut(objective.str_36552_un.thing);
    case 4: {
      if (!Bound(objective)) {
        return false;
      }
      const Thing* target = objective.str_36552_un.thing;
      // The owner is compared with the local player's index and not with `slot`'s, so every slot
      // tests against the local player.
      return target->word_0x28_40 == RecordOf(LocalSlot()).playerIndex_0x00a_2BE4_11240 &&
             Near(target, objective.str_3654E_axis);
    }
    case 5: {
      // Always the local wizard, whatever `slot` is being updated.
      const Thing* wizard = LocalWizard();
      return current && wizard != nullptr && Near(wizard, objective.str_3654E_axis);
    }
    case 6:
      // Binding stored the thing's index in the union, so the test looks for that index in the
      // player's own wizard list.
      return current && Bound(objective) && ListHoldsThing(WizardOf(slot), Number(objective));
    case 7:
      // mend: an entry's model of 29 or more indexed past the 29 creature-kind lists; no
      // creature of such a kind lives, so the objective is met.
      return current && (Number(objective) >= kCreatureKindLists ||
                         CreatureKindLists[Number(objective)] == nullptr ||
                         CreatureKindLists[Number(objective)] == &ThingAt(0));
    case 8:
      return current && AllOthersOut(slot);
    case 9:
      // Tested only on ticks that are multiples of 16 (0, 16, 32 and so on), so being met can show
      // up to 15 ticks late.
      return current && (TurnTick & 15) == 0 && !UpgradeChainStands(Number(objective));
    default:
      return false;
  }
}

// Returns the lowest pending index, or -1 when every objective is met or unused.
int FirstPending(const ObjectiveStatus& status) {
  for (int j = 0; j < ObjectiveCount(); ++j) {
    if (status.substr_3659C.stage_0x3659F[j] == kObjectivePending) {
      return j;
    }
  }
  return -1;
}

// The local player gets only the byte_0x36E02 flag. Other players get a message line, and only in
// a multiplayer game. A missing text shows as an empty line.
void AnnounceTo(int slot, bool allMet) {
  if (slot == LocalSlot()) {
    D41A0_0.byte_0x36E02 = 1;
    return;
  }
  if (!MultiplayerGame()) {
    return;
  }
  const char* text = UiServices.gameText(allMet ? kAllObjectivesMetText : kObjectiveReachedText);
  SetMessageLine(RecordOf(slot), text != nullptr ? text : "", 60, 4);
}

// A nonzero ObjectiveDone_2 counts down and skips the whole update for that call. After level end,
// nothing changes.
void UpdatePlayerObjectives(int slot) {
  ObjectiveStatus& status = StatusOf(slot);
  auto& s = status.substr_3659C;
  if (s.ObjectiveDone_2 != 0) {
    --s.ObjectiveDone_2;
    return;
  }
  if (s.IsLevelEnd_0 != 0) {
    return;
  }
  bool completed = false, reachedCurrent = false;
  for (int j = 0; j < ObjectiveCount(); ++j) {
    Objective& objective = Objectives()[j];
    // An objective flagged by an outside trigger counts as met without running its test. The flag
    // sits on the shared objective and is cleared as soon as it is consumed.
    if (objective.str_3654D_byte1 & kObjectiveOutsideEvent) {
      s.stage_0x3659F[j] = kObjectiveMet;
      objective.str_3654D_byte1 &= static_cast<uint8_t>(~kObjectiveOutsideEvent);
      completed = true;
    } else if (s.stage_0x3659F[j] == kObjectivePending && ObjectiveMet(slot, j, completed)) {
      s.stage_0x3659F[j] = kObjectiveMet;
      completed = true;
    }
    // `completed` stays set for the rest of the loop. So reachedCurrent is also set when the
    // current index comes at or after any objective completed in this pass. For example, with
    // current 2, meeting objective 1 sets it at j = 2.
    if (completed && j == s.ObjectiveText_1) {
      reachedCurrent = true;
    }
  }
  if (!completed) {
    return;
  }
  UiServices.raiseObjectiveHelpEntries();
  const int next = FirstPending(status);
  // With nothing pending, the current index is kept and level end is raised instead.
  s.ObjectiveText_1 = static_cast<uint8_t>(next < 0 ? s.ObjectiveText_1 : next);
  s.IsLevelEnd_0 = next < 0 ? 1 : 0;
  if (reachedCurrent || s.IsLevelEnd_0) {
    AnnounceTo(slot, s.IsLevelEnd_0 != 0);
  }
}

// A linear step modulo 2^32. Seed 0 gives 9439, and 9439 gives 88,518,942.
uint32_t NextSeed(uint32_t seed) { return seed * 9377 + 9439; }

}  // namespace

// Every count, status and objective starts at zero. word_0x2FED5 is reset because the kind-0 test
// only sets it while it is zero.
void InitObjectives() {
  D41A0_0.stageIndex_0x36E01 = 0;
  std::memset(D41A0_0.struct_0x3659C, 0, sizeof D41A0_0.struct_0x3659C);
  std::memset(D41A0_0.struct_0x3654C, 0, sizeof D41A0_0.struct_0x3654C);
  D41A0_0.str_2FECE.word_0x2FED5 = 0;
  auto addObjective = [](uint8_t kind) -> Objective& {
    // Each added objective takes the next index and becomes pending for all kPlayerSlots slots,
    // even slots with no player.
    const int j = D41A0_0.stageIndex_0x36E01++;
    for (std::size_t slot = 0; slot < kPlayerSlots; ++slot) {
      StatusOf(static_cast<int>(slot)).substr_3659C.stage_0x3659F[j] = kObjectivePending;
    }
    Objectives()[j].str_3654C_byte0 = kind;
    return Objectives()[j];
  };
  if (MultiplayerGame()) {
    addObjective(8);
    return;
  }
  for (const ObjectiveDefinition& definition : D41A0_0.str_2FECE.str_0x36442) {
    if (definition.index_0 == kNoObjective) {
      continue;
    }
    // mend: a parameter that names a level entry was used unchecked; one past the 1,200
    // entries is dropped like an unused definition.
    if (NamesLevelEntry(definition.index_0) && definition.stage_1 >= kLevelEntries) {
      Log().warn("objective of kind {} names level entry {}, past the table; left out",
                 +definition.index_0, +definition.stage_1);
      continue;
    }
    StoreDefinition(addObjective(definition.index_0), definition);
  }
}

// A binding happens at most once per objective. Kinds 1, 2, 4 and 6 match by the level entry the
// thing came from, and `entry` may be null. Kind 3 matches a class-3 thing of subtype 0 or 1 whose
// owner's colour equals the stored number. Several objectives can bind to the same thing.
void BindObjectiveTargets(LevelThingEntry* entry, Thing* thing) {
  for (int j = 0; j < ObjectiveCount(); ++j) {
    Objective& objective = Objectives()[j];
    const uint8_t kind = objective.str_3654C_byte0;
    const bool namesEntry =
        !Bound(objective) && entry != nullptr && objective.str_36552_un.entry == entry;
    if ((kind == 1 || kind == 2 || kind == 4) && namesEntry) {
      objective.str_36552_un.thing = thing;
      objective.str_3654D_byte1 |= kObjectiveBound;
    } else if (kind == 6 && namesEntry) {
      // The whole union is zeroed first, so no bytes of the old entry pointer stay beside the
      // 32-bit index.
      objective.str_36552_un.raw = 0;
      objective.str_36552_un.dword = static_cast<uint32_t>(ThingIndex(thing));
      objective.str_3654D_byte1 |= kObjectiveBound;
    } else if (kind == 3 && !Bound(objective) && thing->type_0x3F_63 == 3 &&
               thing->subtype_0x40_64 <= 1 && thing->dword_0xA4_164x != nullptr &&
               thing->dword_0xA4_164x->playerColorIndex_0x38_56 == Number(objective)) {
      objective.str_36552_un.thing = thing;
      objective.str_3654D_byte1 |= kObjectiveBound;
    }
  }
}

// Objectives are shared by all players, so one match re-points the objective for everyone. Players
// at level end are skipped, and a single-player game looks only at slot 0.
void MoveBuildingObjectives(const Thing* from, Thing* to) {
  const int slots = MultiplayerGame() ? PlayersInGame() : 1;
  for (int slot = 0; slot < slots; ++slot) {
    const ObjectiveStatus& status = StatusOf(slot);
    if (status.substr_3659C.IsLevelEnd_0 != 0) {
      continue;
    }
    for (int j = 0; j < ObjectiveCount(); ++j) {
      Objective& objective = Objectives()[j];
      if (status.substr_3659C.stage_0x3659F[j] == kObjectivePending &&
          objective.str_3654C_byte0 == 2 && Bound(objective) &&
          objective.str_36552_un.thing == from) {
        objective.str_36552_un.thing = to;
      }
    }
  }
}

void UpdateObjectives() {
  // A single-player game updates only slot 0.
  const int slots = MultiplayerGame() ? PlayersInGame() : 1;
  for (int slot = 0; slot < slots; ++slot) {
    UpdatePlayerObjectives(slot);
  }
}

// In multiplayer the seed picks a slot, for example seed 7 with 3 players gives slot 1. A
// single-player game runs only when the local turn is a multiple of 8. Two more seed steps then
// choose the starting column (s1 % 20) and row (s2 % 20) of the search.
void SpawnNearPlayerEvent() {
  int slot = 0;
  if (MultiplayerGame()) {
    D41A0_0.dword_0x8 = NextSeed(D41A0_0.dword_0x8);
    // mend: a save's player count of 0 divided by zero; the event stops after its seed step.
    if (PlayersInGame() < 1) {
      return;
    }
    slot = static_cast<int>(D41A0_0.dword_0x8 % static_cast<uint32_t>(PlayersInGame()));
  } else if (RecordOf(LocalSlot()).Turn_2BE0_11248 % 8 != 0) {
    return;
  }
  if (!TakesPart(slot)) {
    return;
  }
  const uint32_t s1 = NextSeed(D41A0_0.dword_0x8), s2 = NextSeed(s1);
  D41A0_0.dword_0x8 = s2;
  const Thing* wizard = FollowedThing(RecordOf(slot).playerIndex_0x00a_2BE4_11240);
  if (wizard == nullptr) {
    return;
  }
  // The point lies ahead of the wizard along its heading, with 2560 scaled by SineTable at the
  // heading and at the heading plus 512.
  const int heading = wizard->word_0x1C_28 & kAngleMask;
  const uint16_t aheadX =
      static_cast<uint16_t>(wizard->array_0x4C_76.x + ((2560 * SineTable[heading]) >> 16));
  const uint16_t aheadY =
      static_cast<uint16_t>(wizard->array_0x4C_76.y - ((2560 * SineTable[heading + 512]) >> 16));
  // Rounds to the nearest cell. For example, 1000 plus 128 gives 1128, and shifting right by 8
  // gives cell 4.
  const int centreX = (aheadX + 128) >> 8, centreY = (aheadY + 128) >> 8;
  // Searches a 20 by 20 window around the centre cell. Only the first row starts at the random
  // column, and rows above the starting row are never tried. The first matching cell gets the
  // thing. With no match, nothing is created.
  int firstColumn = static_cast<int>(s1 % 20);
  for (int row = static_cast<int>(s2 % 20); row < 20; ++row, firstColumn = 0) {
    // kept: the columns step by 11, so a row looks at two cells at most.
    for (int column = firstColumn; column < 20; column += 11) {
      const int cell = CellIndex(centreX - 10 + column, centreY - 10 + row);
      if (MapTilePlane[cell] == kWaterTile && !(MapTerrainPlane[cell] & kTerrainLimitFlag)) {
        // The thing stands at the cell's corner, at the wizard's height.
        Axis3D at{static_cast<uint16_t>(CellX(cell) * 256),
                  static_cast<uint16_t>(CellY(cell) * 256), wizard->array_0x4C_76.z};
        CreateFromCreationRow(10, kEventCreationState, at);
        return;
      }
    }
  }
}

// kept: at most eight types of the upgrade chain are followed, so a chain that loops ends.
UpgradeChain UpgradeChainFrom(uint32_t firstType) {
  UpgradeChain chain{};
  for (uint32_t type = firstType; chain.count < UpgradeChain::kMaxTypes;
       type = FootprintShapeAt(type).nextShape) {
    chain.types[chain.count++] = type;
    if (FootprintShapeAt(type).nextShape == 0) {
      break;
    }
  }
  return chain;
}

// byte_0x46_70 is one byte, so a chain type above 255 can never match.
bool UpgradeChain::Holds(const Thing& building) const {
  return building.type_0x3F_63 == 10 && building.subtype_0x40_64 == 45 &&
         std::find(types, types + count, building.byte_0x46_70) != types + count;
}
