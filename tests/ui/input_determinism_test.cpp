// 2,000 scripted frames of SDL events (keys, pointer motion, buttons) through PumpEvents, the
// controller poll and HandleInGameInput, the menu changes the packet asks for carried out:
// the packet and the options hash the same frame by frame in a second run and in a child
// process.
#include <SDL.h>

#include <cstring>
#include <set>
#include <vector>

#include "engine/platform/input_events.h"
#include "engine/platform/platform_state.h"
#include "engine/shell/core/game_options.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/pointer_events.h"
#include "engine/ui/ingame/external_control.h"
#include "engine/ui/ingame/in_game_input.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/in_game_options.h"
#include "engine/ui/ingame/options_list.h"
#include "engine/ui/ingame/pause_menu.h"
#include "tests/support/child_digests.h"
#include "tests/support/platform_session.h"
#include "tests/support/sdl_events.h"
#include "tests/support/sprite_book.h"
#include "tests/support/state_digest.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ingame_fixture.h"

namespace {

// Keys the script presses: the flight keys, the option keys F1-F8, the number keys, D, V, M,
// Escape, Enter, Space, P and the cursor keys of the language check.
constexpr SDL_Scancode kKeys[] = {
    SDL_SCANCODE_UP,    SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT,   SDL_SCANCODE_RIGHT,
    SDL_SCANCODE_F1,    SDL_SCANCODE_F2,   SDL_SCANCODE_F5,     SDL_SCANCODE_F6,
    SDL_SCANCODE_F7,    SDL_SCANCODE_F8,   SDL_SCANCODE_2,      SDL_SCANCODE_D,
    SDL_SCANCODE_V,     SDL_SCANCODE_M,    SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN,
    SDL_SCANCODE_SPACE, SDL_SCANCODE_P,    SDL_SCANCODE_LCTRL,  SDL_SCANCODE_LSHIFT};

// Installs four HUD sprites and the ten option keys, and points the game folder at a fresh
// temporary directory. The destructor resets the menu globals that the base fixture does not save.
class InputDeterminismTest : public InGameTest {
 protected:
  InputDeterminismTest() {
    hud_.Solid(178, 100, 20);
    hud_.Solid(88, 20, 40);
    hud_.Solid(89, 30, 40);
    hud_.Solid(163, 16, 16);
    *SpriteSetTable[kMapTypeSpriteSet].descriptors = hud_.data();
    // The option keys are saved before the defaults replace them. These are the same ten codes the
    // key screen tests use as defaults.
    std::memcpy(keys_, GameOptionKeys, sizeof keys_);
    const uint8_t defaults[10] = {72, 80, 75, 77, 28, 29, 56, 54, 54, 56};
    std::memcpy(GameOptionKeys, defaults, sizeof defaults);
    // game_ is a member, so its directory already exists when the body runs.
    ConfigGlobals.gameFolder = game_.str();
  }
  // These globals are set to fixed values rather than their earlier ones, because the base fixture
  // keeps no copy of them.
  ~InputDeterminismTest() override {
    std::memcpy(GameOptionKeys, keys_, sizeof keys_);
    ConfirmKind = kConfirmNone;
    VolumeSliderKind = kSliderNone;
    PauseMenuHidden = 0;
    MessageLinesHidden = 0;
    SaveSlotValid = 0;
    MenuWidth = 0;
    OptionFlags = {};
    ConfigDirty = 0;
    WizardNamesOff = 0;
  }

  // The hash of the packet and of the options after each frame.
  std::vector<uint64_t> PlayScriptedFrames() {
    // Each call opens its own platform session, so event queues and key state do not carry over
    // from the first run into the second.
    ScopedPlatform platform;
    // The base constructor's player setup is repeated after this memset, because the memset wipes
    // it.
    std::memset(&D41A0_0, 0, sizeof D41A0_0);
    std::memset(GameModeFlags, 0, sizeof GameModeFlags);
    PlayerRecord& local = Local();
    local.playerIndex_0x00a_2BE4_11240 = kWizardThing;
    Wizard().dword_0x8 = 100;
    Wizard().dword_0xA4_164x = &local.dword_0x3E6_2BE4_12228;
    // A value of -1 on both hands means no spell is chosen when the script starts.
    local.dword_0x3E6_2BE4_12228.str_611.SpellIndexLeft_0x451_1105 = -1;
    local.dword_0x3E6_2BE4_12228.str_611.SpellIndexRight_0x453_1107 = -1;
    D41A0_0.str_0x21B6.clights_0x21B6 = 1;
    GameOptions = GameOptionsRecord{0, 64, 64, 0};
    FrontEndData = {};
    FrontEndData.musicDevice = 0;  // no music files to start
    ConfirmKind = kConfirmNone;
    VolumeSliderKind = kSliderNone;
    PauseMenuHidden = 0;
    PreviousMenuState = PauseStereoCount = SavedStereoMode = 0;
    ConfigDirty = 0;
    OptionFlags = {};
    WizardNamesOff = 0;
    MenuWidth = 0;
    SaveSlotValid = 0;
    MessageLinesHidden = 0;
    TurnKeyLatch = 0;
    LastKeyScan = 0;
    HelpState = {};
    ExternalControlState = {};
    ExternalPollReady = 0;
    PointerState2D = PointerStateRecord{};
    PointerButtons = {};
    // External control is initialized and the menu buffers allocated before any frame, because the
    // loop polls and uses them from frame 1.
    InitExternalControl(7);
    AllocMenuBuffers();
    uint32_t seed = 0x1A9D7;
    std::vector<uint64_t> hashes;
    for (int frame = 1; frame <= 2000; ++frame) {
      // Each frame queues from 0 to 4 SDL events. pick % 3 chooses a key, a motion or a button.
      const int events = int(NextScriptNumber(seed) % 5);
      for (int e = 0; e < events; ++e) {
        const uint32_t pick = NextScriptNumber(seed);
        switch (pick % 3) {
          case 0:
            // The first argument is true for two of the three values of the draw, and the key is
            // taken uniformly from the 20 codes in kKeys.
            PushKey(NextScriptNumber(seed) % 3 != 0,
                    kKeys[NextScriptNumber(seed) % std::size(kKeys)]);
            break;
          case 1:
            PushMouseMotion(int(NextScriptNumber(seed) % 700) - 30,
                            int(NextScriptNumber(seed) % 520) - 20);
            break;
          default:
            // Button events stay inside 640 x 480, while motion events can leave it.
            PushMouseButton(NextScriptNumber(seed) % 2 == 0,
                            NextScriptNumber(seed) % 2 == 0 ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT,
                            int(NextScriptNumber(seed) % 640), int(NextScriptNumber(seed) % 480));
            break;
        }
      }
      // The order matches a frame: queued SDL events are drained, then the controller is polled,
      // then the handler turns the state into the packet.
      PumpEvents();
      PollExternalControl();
      HandleInGameInput(uint16_t(frame));
      PlayerInput& packet = Packet();
      // The hash chains the packet, seven option words, OptionFlags, FrontEndData and five state
      // bytes. That gives one hash per frame, 2000 in all.
      uint64_t hash = DigestBytes(&packet, sizeof packet);
      const GameOptionsRecord& o = GameOptions;
      const uint16_t options[] = {o.wordBeforeVolumes, o.soundVolume,    o.musicVolume,    o.help,
                                  o.dayBrightness,     o.caveBrightness, o.nightBrightness};
      hash = DigestBytes(options, sizeof options, hash);
      hash = DigestBytes(&OptionFlags, sizeof OptionFlags, hash);
      hash = DigestBytes(&FrontEndData, sizeof FrontEndData, hash);
      const uint8_t state[] = {ConfigDirty, ConfirmKind, VolumeSliderKind, GameModeFlags[2],
                               local.MenuState_0x3DF_2BE4_12221};
      hashes.push_back(DigestBytes(state, sizeof state, hash));
      // The turn carries out the menu changes; the rest of the packet is spent.
      if (packet.PlayerAction_byte0 == 20) {
        SetPlayerMenuState(local, packet.str_0x6E3E_byte1, false, UiScale());
      }
      // Clearing the packet means the next frame's hash reflects only that frame's input.
      packet = {};
      // The turn is set after hashing, so HandleInGameInput(frame) runs while Turn still holds
      // frame - 1.
      local.Turn_2BE0_11248 = uint32_t(frame);
    }
    return hashes;
  }

 private:
  SpriteBook hud_;
  TempDir game_;
  uint8_t keys_[10] = {};
};

// Names the environment variable used to pass the digest file between this process and the child.
constexpr const char* kDigestFileVariable = "VELKOR_TEST_INPUT_DIGEST_FILE";

// Besides matching across runs, more than 100 distinct hashes among the 2000 show that the script
// keeps reaching new packets and options.
TEST_F(InputDeterminismTest, TheSameEventsGiveTheSamePacketsAndOptionsInEveryRunAndProcess) {
  if (WriteDigestsIfChild(kDigestFileVariable, [this] { return PlayScriptedFrames(); })) {
    return;
  }
  const std::vector<uint64_t> first = PlayScriptedFrames();
  ASSERT_EQ(first.size(), 2000u);
  EXPECT_GT(std::set<uint64_t>(first.begin(), first.end()).size(), 100u)
      << "the script reaches many packets and options";
  EXPECT_EQ(PlayScriptedFrames(), first);
  EXPECT_EQ(DigestsFromChild(kDigestFileVariable, "InputDeterminismTest.*"), first);
}

}  // namespace
