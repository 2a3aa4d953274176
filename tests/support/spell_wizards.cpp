/*
 * Spawns a wizard thing and links it with a player slot both ways, then sets its life, mana and
 * hand spells. The scoped types record what the engine sends out during a test. Experience awards
 * are caught through a hook on ActorServices.spellAwardExperience, and sound requests through the
 * thing sound observer, whose previous value is put back. ScopedGameModes saves three mode globals
 * and restores them in its destructor.
 */
#include "tests/support/spell_wizards.h"

#include <cstring>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/level_loader.h"
#include "tests/support/thing_world.h"

Thing* SpawnWizard(ThingWorld& world, const WizardSetup& setup) {
  // Model 0 passes 0 as the third argument and any other model passes 1; a null result returns
  // before any slot record is touched.
  Thing* wizard = world.Spawn(3, setup.model, setup.model == 0 ? 0 : 1, setup.at);
  if (wizard == nullptr) {
    return nullptr;
  }
  PlayerRecord& player = D41A0_0.array_0x2BDE[setup.slot];
  WizardRecord& record = player.dword_0x3E6_2BE4_12228;
  record.playerColorIndex_0x38_56 = static_cast<uint16_t>(setup.slot);
  // -1 in both hand spell indices leaves the wizard with empty hands.
  record.str_611.SpellIndexLeft_0x451_1105 = record.str_611.SpellIndexRight_0x453_1107 = -1;
  // The player record names the wizard by thing index, and the thing points back at the slot's
  // record.
  player.playerIndex_0x00a_2BE4_11240 = static_cast<uint16_t>(ThingIndex(wizard));
  wizard->dword_0xA4_164x = &record;
  wizard->dword_0x4 = wizard->dword_0x8 = setup.life;
  wizard->dword_0x8C_140 = 1000000;
  wizard->dword_0x90_144 = static_cast<uint32_t>(setup.mana);
  wizard->array_0x52_82.pitch = wizard->array_0x52_82.roll = 128;
  wizard->array_0x52_82.fov = 256;
  return wizard;
}

// No null check: `wizard` must have a record, as SpawnWizard sets.
WizardRecord& RecordOf(const Thing* wizard) { return *wizard->dword_0xA4_164x; }
SpellBook& BookOf(const Thing* wizard) { return wizard->dword_0xA4_164x->str_611; }

ScopedExperienceRecording::ScopedExperienceRecording()
    : hook_(ActorServices.spellAwardExperience, [this](uint16_t thing, uint8_t kind, int amount) {
        awards_.emplace_back(thing, kind, amount);
        return 0;
      }) {}

ScopedSoundRecording::ScopedSoundRecording()
    : previous_(SetThingSoundObserver([this](uint16_t thing, int16_t player, int16_t sound) {
        requests_.emplace_back(thing, player, sound);
      })) {}

ScopedSoundRecording::~ScopedSoundRecording() { SetThingSoundObserver(std::move(previous_)); }

// Keeps only the sound of each request, in request order.
std::vector<int16_t> ScopedSoundRecording::Sounds() const {
  std::vector<int16_t> sounds;
  for (const Request& request : requests_) {
    sounds.push_back(std::get<2>(request));
  }
  return sounds;
}

// Copies the four mode bytes; the destructor writes all three values back.
ScopedGameModes::ScopedGameModes() : runFlags_(LevelRunFlags), cave_(CaveLevel) {
  std::memcpy(modes_, GameModeFlags, sizeof modes_);
}

ScopedGameModes::~ScopedGameModes() {
  std::memcpy(GameModeFlags, modes_, sizeof modes_);
  LevelRunFlags = runFlags_;
  CaveLevel = cave_;
}
