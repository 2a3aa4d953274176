#pragma once
// Wizards for the spell tests: a class-3 wizard of player slot `slot` in a ThingWorld, its
// record the slot's WizardRecord, with life, mana and empty hands; and a recorder of the
// sounds the engine requests, put back at the end of its scope.
#include <cstdint>
#include <tuple>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/game_state.h"

class ThingWorld;

struct WizardSetup {
  int slot = 0;
  uint8_t model = 0;  // 0 human, 1 computer
  Axis3D at{0x8000, 0x8000, 0};
  int32_t life = 1000;
  int32_t mana = 10000;
};

// The wizard thing; the slot's PlayerRecord names it and its record names the slot.
Thing* SpawnWizard(ThingWorld& world, const WizardSetup& setup);
WizardRecord& RecordOf(const Thing* wizard);
SpellBook& BookOf(const Thing* wizard);

class ScopedSoundRecording {
 public:
  using Request = std::tuple<uint16_t, int16_t, int16_t>;  // thing, player, sound
  ScopedSoundRecording();
  ~ScopedSoundRecording();
  ScopedSoundRecording(const ScopedSoundRecording&) = delete;
  ScopedSoundRecording& operator=(const ScopedSoundRecording&) = delete;
  const std::vector<Request>& Requests() const { return requests_; }
  std::vector<int16_t> Sounds() const;
  void Clear() { requests_.clear(); }

 private:
  std::vector<Request> requests_;
  ThingSoundObserver previous_;
};

// The experience awards the world hands to the actors, in order: (thing, spell kind, amount).
class ScopedExperienceRecording {
 public:
  using Award = std::tuple<uint16_t, uint8_t, int>;
  ScopedExperienceRecording();
  const std::vector<Award>& Awards() const { return awards_; }

 private:
  std::vector<Award> awards_;
  ScopedHook<int(uint16_t, uint8_t, int)> hook_;
};

// GameModeFlags, LevelRunFlags and CaveLevel, put back at the end of the scope.
class ScopedGameModes {
 public:
  ScopedGameModes();
  ~ScopedGameModes();
  ScopedGameModes(const ScopedGameModes&) = delete;
  ScopedGameModes& operator=(const ScopedGameModes&) = delete;

 private:
  uint8_t modes_[4];
  uint8_t runFlags_;
  uint8_t cave_;
};
