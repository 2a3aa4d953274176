/*
 * Gives the spell tests one fixture. Member initializers capture the palette globals and install
 * scoped game modes, a world, spell table, sprites, sound recording and two UI hooks before the
 * constructor body resets the spell table, spell flags and terrain. The destructor writes the
 * captured palette back. Give builds a spell object that its wizard holds, so tests can start from
 * a wizard that already owns a kind.
 */
#pragma once
// The scene of the spell tests: a flat ThingWorld, the built-in spell table (restored after),
// sprite shapes, recorded sounds and messages, the game modes put back, and a wizard helper.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/actors/spells/spells.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"
#include "tests/actors/creature_fixture.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_table_writer.h"
#include "tests/support/spell_wizards.h"
#include "tests/support/thing_world.h"

class SpellScene : public testing::Test {
 protected:
  // Members are initialized before this body runs, so the palette is already captured and the
  // scoped members exist when the table is restored and the terrain filled.
  SpellScene() {
    RestoreBuiltInSpellTable();
    ResetSpellFlags();
    world_.FillTerrain(4, 1);
  }
  // Writes back the three palette globals read by palette_ and paletteAmount_ when the fixture was
  // built, so palette changes made by a test do not reach the next test.
  ~SpellScene() override {
    PaletteEffect = palette_[0];
    PaletteEffectRefresh = palette_[1];
    PaletteEffectAmount = paletteAmount_;
  }

  Thing* Wizard(WizardSetup setup = {}) { return SpawnWizard(world_, setup); }
  // A spell object of `kind` held by `wizard` at level `level`.
  Thing* Give(Thing* wizard, int kind, int level = 0) {
    // The object starts at the wizard's position in state 3 x kind. It is then marked as owned by
    // the wizard, gets flag bit 1, and goes into the book's enabled slot for its kind, which is
    // where HeldSpellObject looks.
    Thing* object = CreateSpellObject(wizard->array_0x4C_76, static_cast<uint8_t>(kind),
                                      static_cast<uint8_t>(3 * kind));
    object->word_0x28_40 = IndexOf(wizard);
    object->struct_byte_0xc_12_15 |= 1;
    BookOf(wizard).array_0x333_819x.SpellEnabled[kind] = IndexOf(object);
    SetSpellThingLevel(object, level);
    return object;
  }

  // Initialized from the globals at construction, before the constructor body, and read back by
  // the destructor.
  uint8_t palette_[2] = {PaletteEffect, PaletteEffectRefresh};
  uint16_t paletteAmount_ = PaletteEffectAmount;
  ScopedGameModes modes_;
  ThingWorld world_;
  ScopedSpellTable table_;
  ScopedThingSprites sprites_;
  ScopedSoundRecording sounds_;
  std::vector<std::string> messages_;
  // Each message is stored as one string, text|kind|turns, so tests can compare a whole message at
  // once.
  ScopedHook<void(const char*, uint8_t, uint16_t)> messageHook_{
      UiServices.showPlayerMessage, [this](const char* text, uint8_t kind, uint16_t turns) {
        messages_.push_back(std::string(text) + "|" + std::to_string(kind) + "|" +
                            std::to_string(turns));
      }};
  // Index 159 returns a format with one string argument. Any other index returns S plus index
  // minus 160, so 165 gives S5. Because the string is static, each call overwrites the text that
  // the last call returned.
  ScopedHook<const char*(int)> textHook_{UiServices.gameText, [](int index) -> const char* {
                                           if (index == 159) {
                                             return "%s up 100%%";
                                           }
                                           static std::string name;
                                           name = "S" + std::to_string(index - 160);
                                           return name.c_str();
                                         }};
};
