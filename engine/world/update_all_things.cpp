#include "engine/world/update_all_things.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"

namespace {

constexpr uint8_t kCreatureClass = 5;
constexpr uint8_t kPlayerClass = 3;
constexpr uint8_t kMissileClass = 9;
constexpr uint8_t kEffectClass = 10;
constexpr uint8_t kTriggerClass = 11;

// Creatures in these states are left out of the kind lists: the body segment (232), the
// arm things (234) and the parts of the winged carrier (180).
bool IsCreatureListState(uint8_t state) { return state != 180 && state != 232 && state != 234; }

// The list of TurnThingLists a thing belongs to, or -1.
int TurnListOf(const Thing& thing) {
  const uint8_t model = thing.subtype_0x40_64;
  switch (thing.type_0x3F_63) {
    case kPlayerClass:
      return thing.dword_0x8 >= 0 ? kTurnListLivingPlayers : -1;
    case kMissileClass:
      return kTurnListMissiles;
    case kEffectClass:
      if (model == 39 || model == 40 || model == 57) {
        return kTurnListMana;
      }
      if (model == 45) {
        return kTurnListBuildings;
      }
      return model == 42 || model == 67 || model == 78 ? kTurnListMarkers : -1;
    case kTriggerClass:
      return model == 12 || model == 31 ? kTurnListMarkers : -1;
    default:
      return -1;
  }
}

template <typename Visit>
void ForEachListedCreature(Visit visit) {
  for (int kind = 0; kind < kCreatureKindLists; ++kind) {
    ForEachInList(CreatureKindLists[kind], visit);
  }
}

constexpr int kLevelOrderEntries = static_cast<int>(std::size(D41A0_0.array_0x365F4));

void UpdateLevelOrder(LevelOrderState& order) {
  uint8_t& flags = order.str_0x3647A_byte_1;
  switch (order.str_0x3647A_byte_0) {
    case 3:
    case 4:
    case 5:
    case 8:
    case 9: {
      if (flags & kTargetGone) {
        return;
      }
      if (flags & kTargetIsKind) {
        const uint32_t kind = order.str_0x3647C_4.dword;
        // mend: a kind beyond the 29 lists has no living member (its list would be read
        // past the heads).
        if (CreatureKindList(kind) == nullptr) {
          flags |= kTargetGone;
        }
        return;
      }
      int index = 0;
      if (PointsIntoThingArray(order.str_0x3647C_4.thing, index)) {
        const Thing& target = ThingAt(index);
        if (target.dword_0x8 < 0 || (target.struct_byte_0xc_12_15 & kThingDead)) {
          flags |= kTargetGone;
        }
      }
      return;
    }
    case 7:
      // A two-turn pulse that placing a trigger key's things starts.
      if (flags & kPulseEarly) {
        flags &= static_cast<uint8_t>(~kPulseEarly);
      } else if (flags & kPulseLate) {
        flags &= static_cast<uint8_t>(~kPulseLate);
      }
      return;
    default:
      return;
  }
}

void UpdateLevelOrders() {
  // mend: the count comes from level data; entries past the table are not read.
  const int count = std::min<int>(D41A0_0.countStageVars_0x36E00, kLevelOrderEntries - 1);
  for (int entry = 1; entry <= count; ++entry) {
    UpdateLevelOrder(D41A0_0.array_0x365F4[entry]);
  }
}

void WalkThings() {
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    Thing& thing = ThingAt(index);
    if (thing.type_0x3F_63 == 0) {
      continue;
    }
    // mend: a state beyond its table, a class of 16 or more and a class without an update
    // table are treated like a state whose record carries another state number.
    const ThingStateRecord* record = ValidUpdateRecordOf(thing.type_0x3F_63, thing.byte_0x45_69);
    if (record == nullptr) {
      thing.struct_byte_0xc_12_15 |= kThingDead;
      continue;
    }
    if (record->enabled == 0) {
      continue;  // kept: the turn counter counts only turns in which a procedure ran
    }
    CallThingProcedure(record->id, &thing);
    ++thing.byte_0x3E_62;
  }
}

void LiftWizardsAboveGround() {
  constexpr int kWizardClearance = 256;
  ForEachInList(TurnThingLists[kTurnListLivingPlayers], [](Thing* thing) {
    if (thing->subtype_0x40_64 != 0) {
      return;  // kept: only the human wizard's model is lifted
    }
    Axis3D& position = thing->array_0x4C_76;
    const int ground = TerrainHeightAt(position.x, position.y) + kWizardClearance;
    if (static_cast<int16_t>(position.z) < ground) {
      position.z = static_cast<uint16_t>(ground);
    }
  });
}

}  // namespace

void FreeDeadThings() {
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    Thing& thing = ThingAt(index);
    if (thing.type_0x3F_63 != 0 && (thing.struct_byte_0xc_12_15 & kThingDead)) {
      FreeThing(&thing);
    }
  }
}

void RebuildPerTurnThingLists() {
  ClearPerTurnThingLists();
  Thing* creatureTails[kCreatureKindLists] = {};
  Thing* turnTails[kTurnThingLists] = {};
  auto append = [](Thing*& head, Thing*& tail, Thing* thing) {
    if (tail == nullptr) {
      head = thing;
    } else {
      tail->next_0 = thing;
    }
    tail = thing;
    thing->next_0 = &ThingAt(0);  // the end of a list
  };
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    Thing& thing = ThingAt(index);
    if (thing.type_0x3F_63 == kCreatureClass) {
      const uint8_t kind = thing.subtype_0x40_64;
      // mend: a model beyond the 29 kinds has no list (its head would be written past them).
      if (thing.dword_0x8 >= 0 && IsCreatureListState(thing.byte_0x45_69) &&
          kind < kCreatureKindLists) {
        append(CreatureKindLists[kind], creatureTails[kind], &thing);
      }
      continue;
    }
    const int list = TurnListOf(thing);
    if (list >= 0) {
      append(TurnThingLists[list], turnTails[list], &thing);
    }
  }
}

void UpdateAllThings() {
  D41A0_0.dword_0x8 = D41A0_0.dword_0x8 * 9377 + 9439;
  FreeDeadThings();
  RebuildPerTurnThingLists();
  if (GameModeFlags[kPauseFlagByte] & kPauseFlag) {
    return;
  }
  UpdateLevelOrders();
  ForEachListedCreature([](Thing* creature) {
    if (creature->byte_0x48_72 != 0 || creature->byte_0x49_73 != 0) {
      ActorServices.creatureCheckLevelOrder(creature);
    }
  });
  if (!(GameModeFlags[kMultiplayerFlagByte] & kMultiplayerFlag)) {
    ForEachListedCreature([](Thing* creature) {
      if (creature->dword_0x8 >= 0) {
        WakeGroupNearPlayer(creature);
      } else {
        creature->byte_0x39_57 = 250;
        creature->byte_0x3A_58 = 0;
      }
    });
    ForEachInList(TurnThingLists[kTurnListMana], [](Thing* thing) { WakeGroupNearPlayer(thing); });
  }
  ActorServices.aiRecordHostility();
  if (CaveLevel != 0) {
    SpawnNearPlayerEvent();
  }
  ActorServices.tallyPlayerMana();
  WalkThings();
  LiftWizardsAboveGround();
  const uint16_t watched = D41A0_0.word_0x3654A;
  // mend: an index from a save or a level beyond the table is not followed.
  if (watched != 0 && watched < kThingCount) {
    ActorServices.destroyMissilesNear(&ThingAt(watched));
  }
}
