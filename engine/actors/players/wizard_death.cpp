// A wizard's fall and landing, the dead step (the computers' rebirth and elimination, the
// humans' camera) and the flight out at the end of a level.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/actors/actors.h"
#include "engine/actors/players/players.h"
#include "engine/actors/spells/spells.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/world/collisions.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/world.h"

namespace {

constexpr uint32_t kNotTargetable = 0x20;  // flag byte 0, bit 5
constexpr uint32_t kHeldBySpellBook = 0x01;
constexpr uint32_t kRemoveThing = 0x400;  // flag byte 1, bit 2
constexpr uint8_t kDeadState = 3;
constexpr uint32_t kRebirthTurns = 1200;
constexpr int kFallAcceleration = 2;
constexpr int kFastestFall = -256;
constexpr unsigned kSparkEntry = 1;
constexpr unsigned kRemainsEntry = 40;
constexpr int kLandingText = 374;
constexpr int kEliminationText = 283;
constexpr uint8_t kGreyPalette = 7;
constexpr int kBlinkFlag = 5;  // LevelTurnState byte of (T / 6) mod 2
constexpr int kDroppedLifeBase = 200;
constexpr int kMessageKind = 1;
constexpr int kDeadCameraHeight = 256;
constexpr int kDeadCameraTurn = 5;
constexpr int16_t kDeadCameraStep = 22;

bool CanReach(const WizardRecord& record) { return record.playerColorIndex_0x38_56 < kPlayerSlots; }
PlayerRecord& PlayerOf(const WizardRecord& record) {
  return D41A0_0.array_0x2BDE[record.playerColorIndex_0x38_56];
}

int Ground(const Axis3D& at) { return TerrainHeightAt(at.x, at.y); }

uint16_t StepGenerator(Thing& thing) {
  thing.word_0x14_20 = static_cast<uint16_t>(thing.word_0x14_20 * 9377 + 9439);
  return thing.word_0x14_20;
}

int16_t Delta(uint16_t to, uint16_t from) { return static_cast<int16_t>(to - from); }

void SetZ(Thing& thing, int z) { thing.array_0x4C_76.z = static_cast<uint16_t>(z); }

}  // namespace

// mend: the message texts are longer than the 49-byte line in some languages; 48 characters
// and the terminator are kept.
void ShowWizardMessage(PlayerRecord& player, int text, uint16_t duration) {
  const char* line = UiServices.gameText(text);
  char* target = player.CurrentNotificationText_0x01c_2BFA_11258;
  const std::size_t capacity = sizeof player.CurrentNotificationText_0x01c_2BFA_11258 - 1;
  const std::size_t length = line ? strnlen(line, capacity) : 0;
  if (length != 0) {
    std::memcpy(target, line, length);
  }
  target[length] = '\0';
  player.word_0x04f_2C2D_11309 = kMessageKind;
  player.CurrentNotificationDuration_0x04d_2C2B_11307 = duration;
}

namespace {

void CreditKiller(const Thing& wizard, const WizardRecord& record) {
  Thing& killer = ThingAtIndex(wizard.word_0x24_36);
  if (killer.type_0x3F_63 != 3 || killer.subtype_0x40_64 > 1 || !CanReach(record)) {
    return;
  }
  if (WizardRecord* killerRecord = WizardRecordOf(&killer)) {
    ++killerRecord->word_0x26_38[record.playerColorIndex_0x38_56];
  }
}

// Every held spell object falls out to lie near the landing point, its slot marked 1 (to be
// made again at rebirth).
void DropSpells(Thing& wizard, SpellBook& book) {
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    Thing* object = HeldSpellObject(book, kind);
    if (object == nullptr) {
      book.array_0x333_819x.SpellEnabled[kind] = 0;
      continue;
    }
    book.array_0x333_819x.SpellEnabled[kind] = 1;
    object->struct_byte_0xc_12_15 &= ~kHeldBySpellBook;
    ++object->byte_0x45_69;
    Axis3D at = wizard.array_0x4C_76;
    at.x = static_cast<uint16_t>(at.x + (StepGenerator(wizard) & 511) - 256);
    at.y = static_cast<uint16_t>(at.y + (StepGenerator(wizard) & 511) - 256);
    MoveThingTo(object, at);
    object->dword_0x8 = StepGenerator(wizard) % 90 + kDroppedLifeBase;
  }
}

void LeaveRemains(Thing& wizard) {
  Axis3D at = wizard.array_0x4C_76;
  Thing* remains = CreateFromCreationRow(10, kRemainsEntry, at);
  // mend: without the remains the wizard stayed dying and landed again every turn, crediting
  // its killer each time; it is dead all the same.
  wizard.byte_0x45_69 = kDeadState;
  wizard.dword_0x10_16 = kRebirthTurns;
  if (remains == nullptr) {
    return;
  }
  const uint16_t self = static_cast<uint16_t>(ThingIndex(&wizard));
  const uint16_t heir = static_cast<uint16_t>(ThingIndex(remains));
  ForEachInList(TurnThingLists[kTurnListMana], [&](Thing* orb) {
    if (orb->playerEntityIndex_0x94_148 == self) {
      orb->playerEntityIndex_0x94_148 = heir;
    }
  });
}

void Land(Thing& wizard, WizardRecord& record) {
  RebuildThingFreeLists();
  CreditKiller(wizard, record);
  std::memset(&wizard.str_0x5E_94, 0, sizeof wizard.str_0x5E_94);
  if (CanReach(record)) {
    ShowWizardMessage(PlayerOf(record), kLandingText, 100);
  }
  DropSpells(wizard, record.str_611);
  LeaveRemains(wizard);
  wizard.struct_byte_0xc_12_15 |= kNotTargetable;
  --D41A0_0.dword_0x11e6;
}

void CloseMenus(WizardRecord& record) {
  if (CanReach(record) && PlayerOf(record).MenuState_0x3DF_2BE4_12221 != 0) {
    UiServices.setPlayerMenuState(PlayerOf(record), 0, false, 1);
  }
}

}  // namespace

void WizardDying(Thing* wizard) {
  WizardRecord* record = WizardRecordOf(wizard);
  if (record == nullptr || wizard->dword_0xA0_160x == nullptr) {
    return;
  }
  // kept: a dying wizard still steers.
  WizardFlightPhysics(wizard);
  if (IsLocalWizard(*record) && LevelTurnState[kBlinkFlag] != 0) {
    PaletteEffect = kGreyPalette;
  }
  CloseMenus(*record);
  const int fall = static_cast<int16_t>(wizard->word_0x2C_44);
  const int lowest = Ground(wizard->array_0x4C_76) + wizard->dword_0xA0_160x->minimumHeight;
  const int z = std::max(wizard->array_0x4C_76.z + fall, lowest);
  SetZ(*wizard, z);
  wizard->word_0x2C_44 =
      static_cast<uint16_t>(std::clamp(fall - kFallAcceleration, kFastestFall, 0));
  if (Thing* spark = CreateFromCreationRow(10, kSparkEntry, SpawnPosition)) {
    spark->struct_byte_0xc_12_15 |= 0x80;
    spark->word_0x1A_26 = wizard->word_0x1A_26;
  }
  if (z == lowest) {
    Land(*wizard, *record);
  }
}

void WizardDeadCamera(Thing* wizard) {
  WizardRecord* record = WizardRecordOf(wizard);
  if (record == nullptr) {
    return;
  }
  const int ground = Ground(wizard->array_0x4C_76);
  const Thing& killer = ThingAtIndex(wizard->word_0x24_36);
  if (&killer == &ThingAt(0)) {
    wizard->word_0x1C_28 = (wizard->word_0x1C_28 + kDeadCameraTurn) & kAngleMask;
    SetZ(*wizard, ground + kDeadCameraHeight);
  } else {
    const Axis3D& from = wizard->array_0x4C_76;
    const Axis3D& to = killer.array_0x4C_76;
    wizard->word_0x20_32 = VectorAngle(Delta(to.x, from.x), Delta(to.y, from.y));
    wizard->word_0x22_34 = PitchAngle(from, to);
    wizard->word_0x1C_28 =
        (wizard->word_0x1C_28 + AngleStepToward(static_cast<int16_t>(wizard->word_0x1C_28),
                                                static_cast<int16_t>(wizard->word_0x20_32),
                                                kDeadCameraStep)) &
        kAngleMask;
    SetZ(*wizard, ground);
  }
  wizard->word_0x1E_30 = 0;
  record->pitch_0x157_343 = record->roll_0x155_341 = 0;
}

void DeadWizardState_23F7C0(Thing* wizard) {
  WizardRecord* record = WizardRecordOf(wizard);
  if (record == nullptr) {
    return;
  }
  record->moveBoost_0x1E_30 = 0;
  if (!CanReach(*record)) {
    return;  // mend: a player number past 7 names no player.
  }
  PlayerRecord& player = PlayerOf(*record);
  if (player.IsAiPlayer_0x009_2BE4_11239 != 1) {
    // kept: a human wizard stays fallen, its view grey, until its player asks to rise again
    // (the give-up command of the Space key); nothing brings it back by itself.
    if (IsLocalWizard(*record)) {
      PaletteEffect = kGreyPalette;
    }
    WizardDeadCamera(wizard);
    return;
  }
  if (WizardCastle(*record) != nullptr) {
    if (wizard->dword_0x10_16 != 0) {
      --wizard->dword_0x10_16;
    }
    if (wizard->dword_0x10_16 == 0) {
      WizardRespawn(player, wizard);
    }
    return;
  }
  if (player.byte_0x006_2BE4_11236 != 0) {
    ShowWizardMessage(player, kEliminationText, 200);
    MatchScorePutDown(record->playerColorIndex_0x38_56, wizard);
    player.byte_0x006_2BE4_11236 = 0;
  }
}

void WizardRemove(Thing* wizard) {
  WizardRecord* record = WizardRecordOf(wizard);
  // mend: a player's thing index from a packet or a reused slot may name a castle, a
  // balloon or no thing at all; only a wizard is removed.
  if (record == nullptr || wizard->subtype_0x40_64 > 1) {
    return;
  }
  wizard->struct_byte_0xc_12_15 |= kNotTargetable | kRemoveThing;
  wizard->dword_0x8 = -1;
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    if (Thing* object = HeldSpellObject(record->str_611, kind)) {
      object->struct_byte_0xc_12_15 |= kRemoveThing;
    }
  }
}
