// The class-11 triggers: invisible things that watch for a wizard in or out of their area, a
// creature kind wiped out, an objective met or a player at the level end, and then place
// the level's entries that wait for their key, or send the wizard on its level-end flight.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/platform/platform.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"

namespace {

constexpr int16_t kTriggerSound = 41;
constexpr int kMaxPlayers = 8;
constexpr int kObjectiveStages = 8;
constexpr int32_t kRearmTurns = 10;
constexpr int32_t kCreatureWaitTurns = 16;
constexpr uint8_t kLevelEndFlightA = 12;
constexpr uint8_t kLevelEndFlightB = 11;
constexpr uint8_t kObjectiveMet = 2;

enum class Area { Inside, Outside };

int32_t Countdown(const Thing* trigger) { return static_cast<int32_t>(trigger->dword_0x10_16); }
void SetCountdown(Thing* trigger, int32_t turns) {
  trigger->dword_0x10_16 = static_cast<uint32_t>(turns);
}

// mend: the player count comes from saves too; more than eight read past the records.
int PlayerCount() { return std::clamp<int>(D41A0_0.NumberOfPlayers_0xe, 0, kMaxPlayers); }

bool InArea(const Thing* trigger, const Thing* wizard) {
  const int dx = static_cast<int16_t>(wizard->array_0x4C_76.x - trigger->array_0x4C_76.x);
  const int dy = static_cast<int16_t>(wizard->array_0x4C_76.y - trigger->array_0x4C_76.y);
  return std::abs(dx) < static_cast<int16_t>(trigger->array_0x52_82.pitch) +
                            static_cast<int16_t>(wizard->array_0x52_82.pitch) &&
         std::abs(dy) < static_cast<int16_t>(trigger->array_0x52_82.roll) +
                            static_cast<int16_t>(wizard->array_0x52_82.roll);
}

// On one turn in eight: the first wizard (model 0) of the living players that is in (or out
// of) the area; the trigger settles on the ground when there is none.
Thing* FindWizardByArea(Thing* trigger, Area wanted) {
  if (trigger->byte_0x3E_62 & 7) {
    return nullptr;
  }
  Thing* found = nullptr;
  ForEachInList(TurnThingLists[kTurnListLivingPlayers], [&](Thing* wizard) {
    // kept: only human wizards (model 0) count, never the computer's.
    if (found == nullptr && wizard->subtype_0x40_64 == 0 &&
        InArea(trigger, wizard) == (wanted == Area::Inside)) {
      found = wizard;
    }
  });
  if (found == nullptr) {
    Axis3D& at = trigger->array_0x4C_76;
    at.z = static_cast<uint16_t>(TerrainHeightAt(at.x, at.y));
    return nullptr;
  }
  if (trigger->subtype_0x40_64 > 3) {
    RequestThingSound(static_cast<uint16_t>(ThingIndex(found)), -1, kTriggerSound);
  }
  return found;
}

// Any player's wizard in (or out of) the area, every turn.
bool PlayerWizardInArea(const Thing* trigger, Area wanted) {
  for (int slot = 0; slot < PlayerCount(); ++slot) {
    const uint16_t index = D41A0_0.array_0x2BDE[slot].playerIndex_0x00a_2BE4_11240;
    const Thing* wizard = FollowedThing(index);
    if (index != 0 && wizard != nullptr && InArea(trigger, wizard) == (wanted == Area::Inside)) {
      return true;
    }
  }
  return false;
}

void Fire(Thing* trigger, bool clearUsed) {
  // mend: key 0 is the level start's: placing it again zeroed the level's creature count.
  if (trigger->word_0x1A_26 != 0) {
    PlaceLevelThings(static_cast<int16_t>(trigger->word_0x1A_26), clearUsed);
  }
}

void FireOnce(Thing* trigger) {
  Fire(trigger, true);
  MarkThingDead(trigger);
}

void OnceInArea(Thing* trigger, Area wanted) {
  if (FindWizardByArea(trigger, wanted) != nullptr) {
    FireOnce(trigger);
  }
}

// Fires each time a wizard is found after none was in (or out of) the area for 10 turns.
void RepeatInArea(Thing* trigger, Area wanted) {
  if (Countdown(trigger) == 0) {
    if (FindWizardByArea(trigger, wanted) != nullptr) {
      Fire(trigger, false);
      SetCountdown(trigger, kRearmTurns);
    }
    return;
  }
  if (!PlayerWizardInArea(trigger, wanted)) {
    SetCountdown(trigger, Countdown(trigger) - 1);
  }
}

void SendOnLevelEndFlight(Thing* trigger, uint8_t flightState, uint16_t marker) {
  Thing* wizard = FindWizardByArea(trigger, Area::Inside);
  if (wizard == nullptr) {
    return;
  }
  wizard->byte_0x45_69 = flightState;
  wizard->byte_0x46_70 = 0;
  MarkThingDead(trigger);
  Thing* shown = FollowedThing(marker);
  if (marker != 0 && shown != nullptr) {
    shown->struct_byte_0xc_12_15 &= ~1u;
  }
}

// kept: a kind list emptied by a take-over this turn reads as a kind gone.
bool KindLives(uint32_t kind) {
  const Thing* head = CreatureKindList(kind);
  return head != nullptr && head != &ThingAt(0);
}

// 16 turns after the last watched creature died (none coming back), the trigger fires.
void WaitForCreaturesGone(Thing* trigger, bool anyWatchedLives) {
  if (anyWatchedLives) {
    return;
  }
  switch (Countdown(trigger)) {
    case 0:
      SetCountdown(trigger, kCreatureWaitTurns);
      break;
    case 1:
      RequestThingSound(static_cast<uint16_t>(ThingIndex(trigger)), -1, kTriggerSound);
      FireOnce(trigger);
      break;
    default:
      SetCountdown(trigger, Countdown(trigger) - 1);
      break;
  }
}

void WaitForKindGone(Thing* trigger, uint32_t kind) {
  WaitForCreaturesGone(trigger, KindLives(kind));
}

}  // namespace

void TriggerInsideState_250030(Thing* thing) { OnceInArea(thing, Area::Inside); }
void TriggerOutsideState_250070(Thing* thing) { OnceInArea(thing, Area::Outside); }
void TriggerInsideRepeatState_2500B0(Thing* thing) { RepeatInArea(thing, Area::Inside); }
void TriggerOutsideRepeatState_250100(Thing* thing) { RepeatInArea(thing, Area::Outside); }

void TriggerLevelEndState_250150(Thing* thing) {
  bool reached = false;
  ForEachInList(TurnThingLists[kTurnListLivingPlayers], [&](Thing* wizard) {
    const WizardRecord* record = wizard->dword_0xA4_164x;
    if (wizard->subtype_0x40_64 != 0 || record == nullptr) {
      return;
    }
    // mend: a colour index past 7 (a damaged save) read a status past the eight players'.
    const uint8_t slot = record->playerColorIndex_0x38_56;
    reached |= slot < kPlayerSlots && D41A0_0.struct_0x3659C[slot].substr_3659C.IsLevelEnd_0 != 0;
  });
  if (reached) {
    FireOnce(thing);
  }
}

void TriggerEndFlightState_2502B0(Thing* thing) {
  SendOnLevelEndFlight(thing, kLevelEndFlightA, D41A0_0.word_0x36DFE);
}
void TriggerEndFlightBState_2507E0(Thing* thing) {
  SendOnLevelEndFlight(thing, kLevelEndFlightB, D41A0_0.word_0x36DFC);
}

void TriggerCreaturesGoneState_2507C0(Thing* thing) {
  bool lives = KindLives(16);
  for (uint32_t kind = 0; kind <= 11; ++kind) {
    lives |= KindLives(kind);
  }
  WaitForCreaturesGone(thing, lives);
}

void TriggerObjectiveState_2501C0(Thing* thing) {
  const uint8_t objective = thing->byte_0x46_70;
  // mend: an objective count past 8 (a damaged save) read past the eight stages.
  if (objective >= std::min<int>(D41A0_0.stageIndex_0x36E01, kObjectiveStages)) {
    return;
  }
  const int players = MultiplayerGame() ? PlayerCount() : 1;
  for (int slot = 0; slot < players; ++slot) {
    auto& status = D41A0_0.struct_0x3659C[slot].substr_3659C;
    if (status.stage_0x3659F[objective] == kObjectiveMet) {
      status.ObjectiveDone_2 = 1;
      FireOnce(thing);
      return;
    }
  }
}

// The creature-wait triggers of single kinds: states 13-29 watch kinds 0-16, states 33-44
// kinds 17-28.
void TriggerKindGoneState_250420(Thing* thing) { WaitForKindGone(thing, 0); }
void TriggerKindGoneState_250440(Thing* thing) { WaitForKindGone(thing, 1); }
void TriggerKindGoneState_250460(Thing* thing) { WaitForKindGone(thing, 2); }
void TriggerKindGoneState_250480(Thing* thing) { WaitForKindGone(thing, 3); }
void TriggerKindGoneState_2504A0(Thing* thing) { WaitForKindGone(thing, 4); }
void TriggerKindGoneState_2504C0(Thing* thing) { WaitForKindGone(thing, 5); }
void TriggerKindGoneState_2504E0(Thing* thing) { WaitForKindGone(thing, 6); }
void TriggerKindGoneState_250500(Thing* thing) { WaitForKindGone(thing, 7); }
void TriggerKindGoneState_250520(Thing* thing) { WaitForKindGone(thing, 8); }
void TriggerKindGoneState_250540(Thing* thing) { WaitForKindGone(thing, 9); }
void TriggerKindGoneState_250560(Thing* thing) { WaitForKindGone(thing, 10); }
void TriggerKindGoneState_250580(Thing* thing) { WaitForKindGone(thing, 11); }
void TriggerKindGoneState_2505A0(Thing* thing) { WaitForKindGone(thing, 12); }
void TriggerKindGoneState_2505C0(Thing* thing) { WaitForKindGone(thing, 13); }
void TriggerKindGoneState_2505E0(Thing* thing) { WaitForKindGone(thing, 14); }
void TriggerKindGoneState_250600(Thing* thing) { WaitForKindGone(thing, 15); }
void TriggerKindGoneState_250620(Thing* thing) { WaitForKindGone(thing, 16); }
void TriggerKindGoneState_250640(Thing* thing) { WaitForKindGone(thing, 17); }
void TriggerKindGoneState_250660(Thing* thing) { WaitForKindGone(thing, 18); }
void TriggerKindGoneState_250680(Thing* thing) { WaitForKindGone(thing, 19); }
void TriggerKindGoneState_2506A0(Thing* thing) { WaitForKindGone(thing, 20); }
void TriggerKindGoneState_2506C0(Thing* thing) { WaitForKindGone(thing, 21); }
void TriggerKindGoneState_2506E0(Thing* thing) { WaitForKindGone(thing, 22); }
void TriggerKindGoneState_250700(Thing* thing) { WaitForKindGone(thing, 23); }
void TriggerKindGoneState_250720(Thing* thing) { WaitForKindGone(thing, 24); }
void TriggerKindGoneState_250740(Thing* thing) { WaitForKindGone(thing, 25); }
void TriggerKindGoneState_250760(Thing* thing) { WaitForKindGone(thing, 26); }
void TriggerKindGoneState_250780(Thing* thing) { WaitForKindGone(thing, 27); }
void TriggerKindGoneState_2507A0(Thing* thing) { WaitForKindGone(thing, 28); }
