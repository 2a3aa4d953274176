#pragma once
// Computer players for the tests: a computer wizard (class 3, model 1, state 1) of a player
// slot in a ThingWorld with its skills, goal, hostility at rest, an optional castle and held
// spells at chosen levels; spell objects handed to any wizard; and the computer wizards'
// random seed, put back at the end of its scope.
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/support/spell_wizards.h"

struct ComputerWizardSetup {
  int slot = 1;
  Axis3D at{0x8000, 0x8000, 0x400};
  int32_t life = 1000;
  int32_t mana = 10000;
  int32_t maxMana = 1000000;
  uint16_t aggression = 128;
  uint16_t perception = 128;
  uint16_t reflexes = 128;
  uint8_t goal = 0;
  uint16_t speedUnit = 64;
  // A castle (class 3, model 2, state 4) this far east of the wizard, when set.
  bool castle = false;
  int castleOffset = 0x400;
  // Held spells: (kind, level); the level is also the book's current level of the kind.
  std::vector<std::pair<int, int>> spells;
};

Thing* SpawnComputerWizard(ThingWorld& world, const ComputerWizardSetup& setup);
// A castle of `owner` (its owner id and the owner's castle link) at `at`.
Thing* SpawnCastle(ThingWorld& world, Thing* owner, Axis3D at);
// A class-15 spell object of `kind` held by `wizard` at level `level`, in its book's slot.
Thing* GiveHeldSpell(Thing* wizard, int kind, int level = 0);

// Sets the computer wizards' seed for its scope and puts the previous one back.
class ScopedAiRandom {
 public:
  explicit ScopedAiRandom(uint32_t seed);
  ~ScopedAiRandom();
  ScopedAiRandom(const ScopedAiRandom&) = delete;
  ScopedAiRandom& operator=(const ScopedAiRandom&) = delete;

 private:
  uint32_t previous_;
};
