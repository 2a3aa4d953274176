#pragma once
// The scene of the computer-wizard tests: a flat ThingWorld with the built-in spell table,
// sprite shapes, recorded sounds, the game modes and the computer wizards' seed put back, and
// the wizards' flight step faked still. One scene at a time (the world is global state);
// tables of cases make one per case.
#include <gtest/gtest.h>

#include "engine/actors/actors.h"
#include "engine/actors/ai/computer_wizards.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/actors/spells/spells.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "tests/support/computer_wizards.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_table_writer.h"
#include "tests/support/thing_world.h"

class AiScene {
 public:
  AiScene() {
    RestoreBuiltInSpellTable();
    ResetSpellFlags();
    world.FillTerrain(4, 1);
  }

  Thing* Computer(ComputerWizardSetup setup = {}) { return SpawnComputerWizard(world, setup); }
  // A wizard of another slot (model 0 human, 1 computer) at `at`, its own owner.
  Thing* Rival(int slot, Axis3D at, uint8_t model = 0) {
    Thing* rival = SpawnWizard(world, {slot, model, at});
    rival->word_0x1A_26 = static_cast<uint16_t>(ThingIndex(rival));
    return rival;
  }
  // A thing of `thingClass` and `model` owned by `owner` (index) at `at`, with a box.
  Thing* Put(uint8_t thingClass, uint8_t model, Axis3D at, uint16_t owner = 0) {
    Thing* thing = world.Spawn(thingClass, model, 0, at);
    thing->word_0x1A_26 = owner;
    thing->array_0x52_82.pitch = thing->array_0x52_82.roll = thing->array_0x52_82.fov = 64;
    return thing;
  }
  void Lists() { RebuildPerTurnThingLists(); }

  ScopedGameModes modes;
  ThingWorld world;
  ScopedSpellTable table;
  ScopedThingSprites sprites;
  ScopedSoundRecording sounds;
  ScopedAiRandom random{1};
};

inline WizardRecord& Rec(Thing* wizard) { return *wizard->dword_0xA4_164x; }
inline uint16_t Index(const Thing* thing) { return static_cast<uint16_t>(ThingIndex(thing)); }
inline Axis3D At(int x, int y, int z = 0x400) {
  return {static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z)};
}
inline int16_t CoolDown(Thing* wizard, int kind) {
  return static_cast<int16_t>(Rec(wizard).str_611.array_0x367_871x.SpellEnabled[kind]);
}
