// A player's wizard made for the level (a computer player with its settings and starting
// castle) or reborn after death at its castle.
#include <algorithm>
#include <cstring>

#include "engine/actors/actors.h"
#include "engine/actors/ai/computer_wizards.h"
#include "engine/actors/players/players.h"
#include "engine/actors/spells/spells.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/world/collisions.h"
#include "engine/world/create_thing.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"

namespace {

constexpr uint32_t kNotTargetable = 0x20;  // flag byte 0 bit 5
constexpr uint32_t kLocalWizard = 0x1;     // flag byte 0 bit 0
constexpr int kSpawnHeight = 256;
constexpr uint32_t kBaseMana = 1000;
constexpr int32_t kBaseLife = 10000;
constexpr uint16_t kFullScale = 256;
constexpr uint16_t kNewHostility = 40927;
constexpr int kCastleSound = 30;
constexpr uint32_t kMostStartingMana = 320000;
constexpr uint16_t kFirstColourAnimation = 44, kOtherColourAnimations = 273;
constexpr int kMostCastleLevels = 8;

int PlayerNumber(const PlayerRecord& player) {
  return static_cast<int>(&player - D41A0_0.array_0x2BDE);
}

bool IsComputer(const PlayerRecord& player) { return player.IsAiPlayer_0x009_2BE4_11239 == 1; }

// The wizard T names when it is this player's: else none, and a new one is made.
Thing* OwnWizard(const PlayerRecord& player, Thing* wizard) {
  if (wizard == nullptr || wizard == &ThingAt(0)) {
    return nullptr;
  }
  // mend: a stale or damaged index (a peer's packet, a reused slot) reborn a stranger.
  // mend: a wizard marked for removal (a network quit this turn, whose index a damaged peer
  // record can still name) is freed by the rebuild of the free lists below; reborn, it stood
  // in a cell and in a player's record while the free stack handed it out again.
  const bool own = wizard->type_0x3F_63 == 3 && wizard->subtype_0x40_64 <= 1 &&
                   !(wizard->struct_byte_0xc_12_15 & kThingDead) &&
                   player.playerIndex_0x00a_2BE4_11240 == ThingIndex(wizard);
  return own ? wizard : nullptr;
}

// mend: the held objects of a wizard reborn alive (a peer's rebirth command) stayed in the
// table while new ones were made for the book: 26 leaked with every rebirth. A dead
// wizard's book holds no objects, only the 1s that ask for them again.
void ReleaseHeldSpells(const Thing& wizard, SpellBook& book) {
  if (wizard.dword_0x8 < 0 || wizard.byte_0x45_69 > 1) {
    return;
  }
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    Thing* object = HeldSpellObject(book, kind);
    if (object && object->word_0x28_40 == ThingIndex(&wizard)) {
      object->struct_byte_0xc_12_15 |= kThingDead;
      book.array_0x333_819x.SpellEnabled[kind] = 1;
    }
  }
}

void Reborn(Thing& wizard, const PlayerRecord& player, Axis3D at) {
  wizard.struct_byte_0xc_12_15 &= ~kNotTargetable;
  wizard.byte_0x45_69 = IsComputer(player) ? 1 : 0;
  if (const Thing* castle = WizardCastle(player.dword_0x3E6_2BE4_12228)) {
    at = castle->array_0x4C_76;
  }
  MoveThingTo(&wizard, at);
}

void ResetRecord(WizardRecord& record) {
  record.word_0x159_345 = 100;  // hit immunity
  record.word_0x24C_588 = 0;
  record.dword_0x16D_365 = 2000;
  record.speed_0xc_12 = 0;
  record.yaw_0x1E_30 = 0;
  record.fov_0x22_34 = 0;
  record.moveBoost_0x1E_30 = 0;
  record.strafeSpeed_0x10_16 = 0;
  std::memset(&record.str_0x1AC_428, 0, sizeof record.str_0x1AC_428);
  record.word_0x24A_586 = kFullScale;
}

void ColourTheWizard(Thing& wizard, int player) {
  const uint8_t colour = UiServices.playerColourIndex(player);
  SetThingAnimation(wizard, colour == 0
                                ? kFirstColourAnimation
                                : static_cast<uint16_t>(kOtherColourAnimations + colour - 1));
}

// The castle a computer player starts the level with: its footprints stamped level by
// level, full of mana.
void BuildStartingCastle(Thing& wizard, WizardRecord& record, int levels) {
  Axis3D at = wizard.array_0x4C_76;
  Thing* castle = CreateFromCreationRow(3, 2, at);
  if (castle == nullptr) {
    return;
  }
  castle->word_0x1A_26 = wizard.word_0x1A_26;
  record.CastleEntityIndex_0x3A_58 = static_cast<uint16_t>(ThingIndex(castle));
  RequestThingSound(static_cast<uint16_t>(ThingIndex(&wizard)), -1, kCastleSound);
  Thing& scratch = ThingAt(0);
  scratch.array_0x4C_76 = castle->axis_0x9A_154x;
  for (int level = 0; level < levels; ++level) {
    scratch.byte_0x46_70 = static_cast<uint8_t>(level);
    StampFootprintShape(&scratch);
  }
  castle->dword_0x10_16 = static_cast<uint32_t>(levels - 1);
  CastleTakeLevelSize(castle);
  CastleCapacity(castle);
  const uint32_t capacity = castle->dword_0x8C_140;
  castle->dword_0x90_144 = std::min(capacity, kMostStartingMana);
}

void SetUpComputer(Thing& wizard, WizardRecord& record, int player) {
  const WizardMapSettings& settings = D41A0_0.str_2FECE.WizardMapSettings_0x360D2[player];
  record.word_0x242_578 = settings.Aggression_0x360D5;
  record.word_0x244_580 = settings.Perception_0x360DD;
  record.word_0x246_582 = settings.Reflexes_0x360D9;
  if (settings.Life_0x3612F != 0) {
    record.word_0x24A_586 = settings.Life_0x3612F;
    wizard.dword_0x4 = (settings.Life_0x3612F * wizard.dword_0x4) >> 8;
  }
  // mend: a starting castle past 7 levels read past the level tables.
  const int levels = std::min<int>(D41A0_0.str_2FECE.array_0x2FED9[player], kMostCastleLevels);
  if (levels != 0 && HeldSpellObject(record.str_611, 2) != nullptr) {
    BuildStartingCastle(wizard, record, levels);
  }
}

void SetUpNewWizard(Thing& wizard, WizardRecord& record, const PlayerRecord& player) {
  BindObjectiveTargets(nullptr, &wizard);
  std::memset(record.str_611.spellsExperience_0x2CB_715x, 0,
              sizeof record.str_611.spellsExperience_0x2CB_715x);
  record.time_393 = ClockHundredths();
  const int number = PlayerNumber(player);
  ColourTheWizard(wizard, number);
  if (IsComputer(player)) {
    SetUpComputer(wizard, record, number);
  }
  record.creaturesKilledPercent_373 = 0;
}

// The other wizards meet the newcomer with a hostility well above their rest.
void GreetNewcomer(const Thing& wizard, int player) {
  for (uint32_t index = 1; index < kThingCount; ++index) {
    Thing& other = ThingAt(index);
    if (other.type_0x3F_63 != 3 || other.subtype_0x40_64 > 1 ||
        other.word_0x1A_26 == wizard.word_0x1A_26) {
      continue;
    }
    if (WizardRecord* record = WizardRecordOf(&other)) {
      SetHostility(*record, player, kNewHostility);
    }
  }
}

}  // namespace

void WizardRespawn(PlayerRecord& player, Thing* given) {
  Thing* wizard = OwnWizard(player, given);
  if (wizard != nullptr) {
    wizard->dword_0x10_16 = 0;
  }
  RebuildThingFreeLists();
  const int number = PlayerNumber(player);
  Axis3D at = D41A0_0.array_0x2362[number];
  at.z = static_cast<uint16_t>(TerrainHeightAt(at.x, at.y) + kSpawnHeight);
  WizardRecord& record = player.dword_0x3E6_2BE4_12228;
  const bool made = wizard == nullptr;
  if (made) {
    wizard = CreateFromCreationRow(3, IsComputer(player) ? 1 : 0, at);
    if (wizard == nullptr) {
      return;  // mend: a refused creation was written through a null thing.
    }
  } else {
    ReleaseHeldSpells(*wizard, record.str_611);
    Reborn(*wizard, player, at);
  }
  player.playerIndex_0x00a_2BE4_11240 = static_cast<uint16_t>(ThingIndex(wizard));
  wizard->dword_0xA4_164x = &record;
  record.playerColorIndex_0x38_56 = static_cast<uint16_t>(number);
  ResetRecord(record);
  wizard->dword_0x8C_140 = kBaseMana;
  wizard->dword_0x4 = kBaseLife;
  WizardSetupSpells(wizard, made);
  if (made) {
    SetUpNewWizard(*wizard, record, player);
  }
  if (IsLocalWizard(record)) {
    wizard->struct_byte_0xc_12_15 |= kLocalWizard;
  }
  wizard->dword_0x8 = wizard->dword_0x4;
  wizard->dword_0x90_144 = wizard->dword_0x8C_140;
  record.byte_0x150_336 = wizard->dword_0x8C_140;
  GreetNewcomer(*wizard, number);
}
