/*
 * Each test starts from the same known state and leaves the globals as it found them. Default
 * member initializers copy each global before the constructor body runs, so what they hold are the
 * values from before the test, even though the body then clears several of those globals. The game
 * state block and the help table are copied to the heap, and the installed renderer is moved out,
 * so a test begins with none. The destructor writes every saved value back. A derived fixture may
 * change these globals in its own constructor, because this constructor has already saved them.
 */
#pragma once
// The state the in-game screens' tests start from and leave behind: the 2D state of UiTest,
// a zeroed game state whose local player (slot 0) flies wizard thing 1 with 100 life, and
// every global the menu states, the pointer, the frame and the overlay change, put back
// after each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "engine/platform/game_sound.h"
#include "engine/platform/platform.h"
#include "engine/render/game_render.h"
#include "engine/render/render.h"
#include "engine/render/view_port.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/resource_table.h"
#include "engine/ui/ingame/debug_overlay.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/ingame/help_entries.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/output/level_palette.h"
#include "engine/ui/ui.h"
#include "tests/ui/ui_test_fixture.h"

class InGameTest : public UiTest {
 protected:
  // The thing slot the local player flies. Every helper and derived fixture links this slot to
  // player slot 0.
  static constexpr uint16_t kWizardThing = 1;

  // Members initialize in declaration order, so state_, help_ and render_ take their copies first.
  // Moving ActiveGameRender out leaves the global null until a test installs its own renderer.
  InGameTest()
      : state_(std::make_unique<GameStateBlock>(D41A0_0)),
        help_(std::make_unique<HelpSaved>(HelpSaved{HelpEntryTable, HelpState})),
        render_(std::move(ActiveGameRender)) {
    // GameModeFlags and SoundRequests are saved before they are zeroed. They are arrays, so they
    // are copied here and not by member initializers.
    std::memcpy(gameModeFlags_, GameModeFlags, sizeof gameModeFlags_);
    std::memcpy(soundRequests_, SoundRequests, sizeof soundRequests_);
    std::memset(&D41A0_0, 0, sizeof D41A0_0);
    std::fill(std::begin(SoundRequests), std::end(SoundRequests), SoundRequest{});
    std::memset(GameModeFlags, 0, sizeof GameModeFlags);
    // The whole block was just zeroed, so the player's thing index and the wizard's link back to
    // the player's wizard record must be set again after the memset.
    PlayerRecord& local = Local();
    local.playerIndex_0x00a_2BE4_11240 = kWizardThing;
    Thing& wizard = ThingAt(kWizardThing);
    wizard.dword_0x8 = 100;
    wizard.dword_0xA4_164x = &local.dword_0x3E6_2BE4_12228;
    // These globals were already captured by member initializers, so resetting them here does not
    // lose the values from before the test.
    ExternalControlMode = 0;
    ExternalControlState = {};
    GameOptions = {};
    FrontEndData = {};
    CommandLineOptions = {};
  }
  // Restores globals that this constructor never changes but that tests do, such as ViewPort, the
  // render test table and the sprite descriptors.
  ~InGameTest() override {
    D41A0_0 = *state_;
    HelpEntryTable = help_->entries;
    HelpState = help_->state;
    // Putting the saved renderer back destroys whatever renderer the test left installed.
    ActiveGameRender = std::move(render_);
    std::memcpy(GameModeFlags, gameModeFlags_, sizeof gameModeFlags_);
    std::memcpy(SoundRequests, soundRequests_, sizeof soundRequests_);
    CommandLineOptions = options_;
    GameOptions = gameOptions_;
    FrontEndData = frontEnd_;
    ExternalControlMode = controlMode_;
    ExternalControlState = control_;
    ViewPort = viewPort_;
    RenderTestTable = renderTests_;
    RenderTestFrame = renderTestFrame_;
    PreviousMenuState = previousState_;
    OptionsMenuOpen = optionsOpen_;
    MenuWidth = menuWidth_;
    PauseStereoCount = stereoCount_;
    SavedStereoMode = savedStereo_;
    MenuKeyLatch = keyLatch_;
    LeftSpellNameTimer = leftTimer_;
    RightSpellNameTimer = rightTimer_;
    DebugSelectedThing = selected_;
    PointerIdleCallCount = idleCalls_;
    LastKeyScan = lastKey_;
    *SpriteSetTable[kMenuSpriteList].descriptors = pointerSprites_;
    *SpriteSetTable[kMapTypeSpriteSet].descriptors = hudSprites_;
    WebSprites = webSprites_;
    ColourData = colourData_;
    BorderColour = borderColour_;
    HudSpriteRoutine = hudRoutine_;
    CurrentFont = currentFont_;
  }

  // Accessors into D41A0_0 for the local player, its wizard record, its input packet and the
  // wizard thing. They return references, so a memset of D41A0_0 inside a test also clears what
  // they return.
  static PlayerRecord& Local() { return D41A0_0.array_0x2BDE[0]; }
  static WizardRecord& LocalWizard() { return Local().dword_0x3E6_2BE4_12228; }
  static PlayerInput& Packet() { return D41A0_0.playerInputs_0x6E3E[0]; }
  static Thing& Wizard() { return ThingAt(kWizardThing); }

 private:
  // Keeps the help entry table and the help state together so that one heap copy holds both.
  struct HelpSaved {
    std::array<HelpEntry, kHelpEntries> entries;
    HelpStateRecord state;
  };
  std::unique_ptr<GameStateBlock> state_;
  std::unique_ptr<HelpSaved> help_;
  std::unique_ptr<GameRenderInterface> render_;
  // Zero-initialized here and filled in the constructor body, because an array member cannot be
  // copy-initialized from a global array.
  uint8_t gameModeFlags_[sizeof GameModeFlags] = {};
  SoundRequest soundRequests_[kSoundRequests] = {};
  CommandLineOptionSet options_ = CommandLineOptions;
  GameOptionsRecord gameOptions_ = GameOptions;
  FrontEndDataRecord frontEnd_ = FrontEndData;
  uint16_t controlMode_ = ExternalControlMode;
  ExternalControlStateRecord control_ = ExternalControlState;
  ViewPortRecord viewPort_ = ViewPort;
  std::array<RenderTestRecord, kRenderTestLevels> renderTests_ = RenderTestTable;
  uint32_t renderTestFrame_ = RenderTestFrame;
  uint8_t previousState_ = PreviousMenuState;
  uint8_t optionsOpen_ = OptionsMenuOpen;
  uint16_t menuWidth_ = MenuWidth;
  uint8_t stereoCount_ = PauseStereoCount;
  uint8_t savedStereo_ = SavedStereoMode;
  MenuKeyLatchRecord keyLatch_ = MenuKeyLatch;
  uint8_t leftTimer_ = LeftSpellNameTimer;
  uint8_t rightTimer_ = RightSpellNameTimer;
  uint16_t selected_ = DebugSelectedThing;
  int32_t idleCalls_ = PointerIdleCallCount;
  uint8_t lastKey_ = LastKeyScan;
  SpriteDescriptor* pointerSprites_ = *SpriteSetTable[kMenuSpriteList].descriptors;
  SpriteDescriptor* hudSprites_ = *SpriteSetTable[kMapTypeSpriteSet].descriptors;
  SpriteDescriptor* webSprites_ = WebSprites;
  uint8_t* colourData_ = ColourData;
  uint8_t borderColour_ = BorderColour;
  HudSpriteDrawer hudRoutine_ = HudSpriteRoutine;
  SpriteDescriptor* currentFont_ = CurrentFont;
};
