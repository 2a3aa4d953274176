// The message panel of a match: its keys and clicks queue the commands of the area under the
// pointer (and only those), three machines given the commands one of them queued make the
// same edits to the sender's record and show a sent message only to its recipients, and the
// panel draws inside the screen at 320 x 200, 640 x 480 and a large screen with the sender's
// choices on its buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/net.h"
#include "engine/platform/platform_state.h"
#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/draw/pointer_events.h"
#include "engine/ui/ingame/command_posting.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/ingame/help_entries.h"
#include "engine/ui/ingame/in_game_input.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/ingame/message_panel.h"
#include "tests/support/sprite_book.h"
#include "tests/support/thing_world.h"
#include "tests/support/turn_level.h"
#include "tests/ui/draw_fixture.h"
#include "tests/ui/ingame_fixture.h"

namespace {

// The screen's fill. The drawing tests count any pixel that differs from it as painted, and no
// colour taken from colours_ is ever 0.
constexpr uint8_t kBackground = 0;
constexpr uint8_t kKeyLeftShift = 42;
constexpr uint8_t kKeyRightShift = 54;

// Every test builds a fresh fixture. The constructor installs the 640 x 480 sprite set, a colour
// table and three players. The destructor puts back the globals that the panel's input and drawing
// change, so no case sees state left by another.
class MessagePanelTest : public InGameTest {
 protected:
  MessagePanelTest() {
    // The same boxes twice: full size for 640 x 480, and bitmaps halved with a scale of 2 for the
    // set that LowResolution swaps in.
    PutPanelSprites(hud_, 1);
    PutPanelSprites(lowResolutionHud_, 2);
    *SpriteSetTable[kMapTypeSpriteSet].descriptors = hud_.data();
    for (std::size_t i = 0; i < colours_.size(); ++i) {
      // Entry i holds 1 + i % 250, so no entry is 0. Worked: colours_[4095] is 96, colours_[3840]
      // is 91, colours_[240] is 241 and colours_[0] is 1.
      colours_[i] = uint8_t(1 + i % 250);
    }
    // The panel reads its colours through ColourData, so the table must live as long as the
    // fixture, which owns it.
    ColourData = colours_.data();
    // The default match size. Tests that draw player buttons or hit-test them raise it to 4 or 8.
    D41A0_0.NumberOfPlayers_0xe = 3;
    // Clears held keys, so a Shift left by another test can't turn a plain key into Shift+key.
    std::memset(PlatformState.keyState, 0, sizeof PlatformState.keyState);
  }
  ~MessagePanelTest() override {
    std::memset(PlatformState.keyState, 0, sizeof PlatformState.keyState);
    // The turn counter drives the cursor's blink, so it is zeroed to keep that test's first frame
    // known.
    std::fill(std::begin(LevelTurnState), std::end(LevelTurnState), 0);
    PointerButtons = {};
    // The help tooltip entry is written by clicks while help is on. Resetting it keeps the
    // expectation of a later test from seeing an old area.
    HelpState.PanelTooltipEntry = 0;
    ConfigDirty = 0;
  }

  // Marks a scan code as held, as the panel does when it reads modifiers such as Shift.
  static void Hold(uint8_t scan) { PlatformState.keyState[scan] = 1; }
  // Pointer positions are always given in 640 x 480 units, even after LowResolution. The click
  // test hits the same areas at both sizes with the same x and dy.
  static void At(int x, int y) {
    ExternalControlState.pointerX = x;
    ExternalControlState.pointerY = y;
  }
  // After this call MessagePanelTop() moves from 408 to 328, and the halved sprite set is the one
  // the descriptors point at.
  void LowResolution() {
    ScreenMode = 1;
    ScreenWidth = 320;
    ScreenHeight = 200;
    *SpriteSetTable[kMapTypeSpriteSet].descriptors = lowResolutionHud_.data();
  }
  // The panel's sprites, solid boxes of their sizes in 640 x 480 units; a 320 x 200 set holds
  // bitmaps of half their size.
  static void PutPanelSprites(SpriteBook& book, int sizeScale) {
    // Divides each size by the scale. For example, a 28 x 18 badge becomes a 14 x 9 bitmap in the
    // set with scale 2. The scale goes to Put as well.
    const auto put = [&](int index, int width, int height) {
      book.Put(index, SpriteSetWriter::IndexBitmap(index, width / sizeScale, height / sizeScale),
               sizeScale);
    };
    // Badges 74 to 81, one per player; the drawing test expects badge 74 + player on each player's
    // button.
    for (int player = 0; player < 8; ++player) {
      put(74 + player, 28, 18);
    }
    // Icons 151 to 154; the drawing test expects mode m to use icon 154 - m.
    for (int mode = 0; mode < 4; ++mode) {
      put(151 + mode, 28, 18);
    }
    // The 64 x 22 frames: message slots use 155 for the current slot and 158 for others, and modes
    // use 156 for the current mode and 159 for others.
    for (int button : {155, 156, 158, 159}) {
      put(button, 64, 22);
    }
    // The 32 x 22 player frames: 157 marks a chosen player and 160 one that isn't chosen.
    put(157, 32, 22);
    put(160, 32, 22);
    // The three 56 x 18 buttons, drawn at x 384 (259), 474 (261) and 564 (260). The click test
    // finds send, clear and cancel at those x values.
    for (int button : {259, 260, 261}) {
      put(button, 56, 18);
    }
  }

  SpriteBook hud_;
  SpriteBook lowResolutionHud_;
  std::array<uint8_t, 0x1000> colours_{};
};

// Each case starts from an empty packet and no held keys, with help on, so a changed help flag can
// only come from the key itself.
TEST_F(MessagePanelTest, KeysQueueTheirCommandsAndOnlyLettersDigitsSpaceAndBackspaceAreTyped) {
  struct Case {
    const char* name;
    uint8_t key;
    uint8_t held;  // a key held with it, 0 for none
    uint8_t modeBefore;
    uint8_t wantCommand, wantArg;
    // The handler writes the new mode to the local record at once, as well as queuing it.
    uint8_t wantMode;  // the sender's recipient mode after
    bool helpToggled;
  };
  const std::vector<Case> cases = {
      {"Escape cancels", 1, 0, 0, 18, 0, 0, false},
      {"Enter sends", 28, 0, 0, 19, 0, 0, false},
      {"Shift+F3 chooses message 3", 61, kKeyLeftShift, 0, 35, 2, 0, false},
      {"right Shift+F8 chooses message 8", 66, kKeyRightShift, 0, 35, 7, 0, false},
      {"F1 alone switches the help", 59, 0, 0, 0, 0, 0, true},
      {"F5 alone does nothing", 63, 0, 0, 0, 0, 0, false},
      {"F9 steps the mode", 67, 0, 1, 36, 2, 2, false},
      {"F9 wraps from 3 to 0", 67, 0, 3, 36, 0, 0, false},
      {"F9 from a damaged mode starts at 0", 67, 0, 200, 36, 0, 0, false},
      {"a letter", 16, 0, 0, 17, 'Q', 0, false},
      {"a letter with Shift is the same letter", 30, kKeyLeftShift, 0, 17, 'A', 0, false},
      {"a digit", 8, 0, 0, 17, '7', 0, false},
      {"space", 57, 0, 0, 17, ' ', 0, false},
      {"Backspace", 14, 0, 0, 17, 8, 0, false},
      {"a comma is consumed without a command", 51, 0, 0, 0, 0, 0, false},
      {"a full stop is consumed without a command", 52, 0, 0, 0, 0, 0, false},
      {"Tab is consumed without a command", 15, 0, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Packet() = {};
    std::memset(PlatformState.keyState, 0, sizeof PlatformState.keyState);
    if (c.held != 0) {
      Hold(c.held);
    }
    // The recipient mode that F9 steps from. For example, 1 gives command 36 with 2 and leaves 2
    // in the record; 3 wraps to 0; an out-of-range 200 also restarts at 0.
    Local().byte_0x3E1_2BE4_12223 = c.modeBefore;
    GameOptions.help = 1;
    LastKeyScan = c.key;
    HandleMessagePanelInput();
    // Every key in the table is consumed, including the comma, full stop and Tab, which queue
    // nothing.
    EXPECT_EQ(LastKeyScan, 0) << "the key is consumed";
    EXPECT_EQ(Packet().PlayerAction_byte0, c.wantCommand);
    // The argument byte holds the message index from 0 (Shift+F3 gives 2), the typed character
    // ('Q', '7', ' '), or 8 for Backspace.
    EXPECT_EQ(Packet().str_0x6E3E_byte1, c.wantArg);
    EXPECT_EQ(Local().byte_0x3E1_2BE4_12223, c.wantMode);
    EXPECT_EQ(GameOptions.help, c.helpToggled ? 0 : 1);
  }
  // Codes of 128 and more are no keys here: left for others.
  Packet() = {};
  // A code of 128 or more goes through untouched: LastKeyScan keeps 130 and no command is queued.
  LastKeyScan = 130;
  HandleMessagePanelInput();
  EXPECT_EQ(LastKeyScan, 130);
  EXPECT_EQ(Packet().PlayerAction_byte0, 0);
}

TEST_F(MessagePanelTest, ALeftClickQueuesTheCommandOfTheAreaUnderThePointer) {
  struct Case {
    const char* name;
    int x, dy;  // dy below the panel's top
    uint8_t wantCommand, wantArg;
    int8_t wantTooltip;
  };
  // The local player is player 2: the third button belongs to player 3.
  const std::vector<Case> cases = {
      {"first message", 4, 28, 35, 0, 97},
      {"last message, bottom right corner", 65, 65, 35, 7, 97},
      {"message 6", 20, 48, 35, 5, 97},
      {"left of the messages: the first mode's span", 3, 40, 36, 0, 98},
      {"right of the messages: the first mode", 70, 40, 36, 0, 98},
      {"the second mode", 152, 32, 36, 1, 99},
      {"the third mode's right end", 289, 59, 36, 2, 100},
      {"the fourth mode", 310, 40, 36, 3, 101},
      {"the fourth mode's right end", 377, 40, 36, 3, 101},
      {"between the first and second mode", 150, 40, 0, 0, 0},
      {"between the first and second mode", 151, 40, 0, 0, 0},
      {"between the second and third mode", 220, 40, 0, 0, 0},
      {"between the second and third mode", 221, 40, 0, 0, 0},
      {"between the third and fourth mode", 290, 40, 0, 0, 0},
      {"between the third and fourth mode", 309, 40, 0, 0, 0},
      {"right of the fourth mode", 378, 50, 0, 0, 0},
      {"below the modes", 160, 60, 0, 0, 0},
      {"first player button: player 0", 384, 26, 37, 0, 102},
      {"second player button: player 1", 418, 30, 37, 1, 102},
      {"third player button: player 3", 452, 47, 37, 3, 102},
      {"past the players' buttons", 653, 30, 37, 8, 102},
      {"below the players' buttons", 400, 48, 0, 0, 0},
      {"send", 384, 4, 19, 0, 0},
      {"send's far corner", 439, 21, 19, 0, 0},
      {"between send and clear", 440, 10, 0, 0, 0},
      {"clear", 474, 10, 44, 0, 0},
      {"cancel", 619, 10, 18, 0, 0},
      {"right of cancel", 620, 10, 0, 0, 0},
      {"above the buttons", 400, 3, 0, 0, 0},
  };
  // The local player is 2 of 4. The player buttons skip the local one, so the third button is
  // player 3.
  D41A0_0.LevelIndex_0xc = 2;
  D41A0_0.NumberOfPlayers_0xe = 4;
  GameOptions.help = 1;
  for (const bool lowResolution : {false, true}) {
    if (lowResolution) {
      LowResolution();
    }
    // The panel's top at each resolution in pointer units. The dy values below are offsets from
    // it, so the same table checks both layouts.
    const int top = lowResolution ? 328 : 408;
    EXPECT_EQ(MessagePanelTop(), top);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (lowResolution ? " at 320 x 200" : ""));
      LocalPlayerPacket() = {};
      At(c.x, top + c.dy);
      // Both clicks are set, so the test can check that a left click over the panel clears the
      // right click too.
      ExternalControlState.InputFlags = kLeftClick | kRightClick;
      HandleMessagePanelInput();
      EXPECT_EQ(LocalPlayerPacket().PlayerAction_byte0, c.wantCommand);
      EXPECT_EQ(LocalPlayerPacket().str_0x6E3E_byte1, c.wantArg);
      // With help on, each click rewrites the tooltip entry: 97 for messages, 98 + m for mode m,
      // 102 for players, and 0 where nothing or a send, clear or cancel button lies.
      EXPECT_EQ(HelpState.PanelTooltipEntry, c.wantTooltip);
      EXPECT_EQ(ExternalControlState.InputFlags & (kLeftClick | kRightClick), 0u)
          << "both clicks are used";
    }
  }
}

TEST_F(MessagePanelTest, WithoutALeftClickNothingIsQueuedAndWithoutHelpNoTooltipIsSet) {
  // Over a message button at 640 x 480, where a left click would queue 35.
  At(20, 408 + 30);
  for (const uint32_t flags : {0u, kRightClick, kLeftHeld}) {
    SCOPED_TRACE(flags);
    Packet() = {};
    // A sentinel that any write would change. Help isn't switched on here, so even the hit-tested
    // area must leave it alone.
    HelpState.PanelTooltipEntry = -3;
    ExternalControlState.InputFlags = flags;
    HandleMessagePanelInput();
    EXPECT_EQ(Packet().PlayerAction_byte0, 0);
    EXPECT_EQ(HelpState.PanelTooltipEntry, -3) << "the help is off";
  }
}

// --- Three machines of a match --------------------------------------------------------------

// What a machine knows of the sender's panel.
struct SenderPanel {
  // The sender's eight message texts, read as strings bounded by their 48-byte fields.
  std::array<std::string, 8> messages;
  int slot, mode, typed, chosen, menuState;
  // Defaulted equality lets whole runs of snapshots from two machines be compared in one
  // EXPECT_EQ.
  bool operator==(const SenderPanel&) const = default;
};

// Simulates three machines one after another over the same globals. Each restarts from the start_
// snapshot, and only slot 0's packet travels between them.
class MessagePanelMatchTest : public MessagePanelTest {
 protected:
  MessagePanelMatchTest() {
    PlacePlayers(world_, 3, false);
    GameModeFlags[0] |= 0x10;  // a multiplayer match
    // Known text in every slot, so the test can tell which edits reached which slot and that the
    // others stayed.
    for (int slot = 0; slot < 8; ++slot) {
      std::snprintf(Sender().names_81[slot], 48, "stored %d", slot + 1);
    }
    // Taken after all setup, so each StartMachine restores the same match, differing only in the
    // local player.
    start_ = std::make_unique<GameStateBlock>(D41A0_0);
  }
  ~MessagePanelMatchTest() override { PointerButtons = {}; }

  static PlayerRecord& Sender() { return D41A0_0.array_0x2BDE[0]; }
  static SenderPanel PanelOf(const PlayerRecord& r) {
    SenderPanel p{};
    for (int i = 0; i < 8; ++i) {
      p.messages[std::size_t(i)] = std::string(r.names_81[i], strnlen(r.names_81[i], 48));
    }
    p.slot = r.byte_0x3E0_2BE4_12222;
    p.mode = r.byte_0x3E1_2BE4_12223;
    p.typed = r.byte_0x3E2_2BE4_12224;
    p.chosen = r.byte_0x3E3_2BE4_12225;
    p.menuState = r.MenuState_0x3DF_2BE4_12221;
    return p;
  }
  // The machine whose player is `local` from the match's start.
  void StartMachine(int local) {
    // The whole game state is restored and only the local index changes. Pointer, buttons and keys
    // are cleared so machine 0's last input can't reach the next machine.
    D41A0_0 = *start_;
    D41A0_0.LevelIndex_0xc = uint16_t(local);
    ExternalControlState = {};
    PointerButtons = {};
    std::memset(PlatformState.keyState, 0, sizeof PlatformState.keyState);
  }

  ScopedTurnState turnState_;
  ThingWorld world_;
  std::unique_ptr<GameStateBlock> start_;
  // The sender's packet reaches the other machines through the exchange.
  std::optional<PlayerInput> arriving_;
  // Slot-state updates are stubbed out, so only the packet exchange below affects the players.
  ScopedHook<void()> slots_{NetSessionOverrides.updateSlotStates, [] {}};
  ScopedHook<void(uint8_t*, uint32_t)> exchange_{
      NetSessionOverrides.exchangePlayerPackets, [this](uint8_t* records, uint32_t size) {
        // Writes only when a packet is waiting and the exchange is one record long. On machine 0,
        // arriving_ is empty and its own queued packet is kept.
        if (arriving_ && size == sizeof(PlayerInput)) {
          std::memcpy(records, &*arriving_, size);  // slot 0's packet
        }
      }};
};

TEST_F(MessagePanelMatchTest, TheSendersCommandsMakeTheSameEditsOnEveryMachine) {
  const int top = MessagePanelTop();
  // Builds a step that holds an optional modifier and sets the scan code. HandleInGameInput reads
  // both on the next call.
  const auto key = [](uint8_t scan, uint8_t held = 0) {
    return [=] {
      if (held != 0) {
        Hold(held);
      }
      LastKeyScan = scan;
    };
  };
  // A left click only. Unlike the click test, no right click is set here.
  const auto click = [](int x, int y) {
    return [=] {
      At(x, y);
      ExternalControlState.InputFlags = kLeftClick;
    };
  };
  struct Step {
    const char* name;
    std::function<void()> input;
    uint8_t wantCommand;
  };
  const std::vector<Step> steps = {
      {"I opens the panel", key(23), 16},
      {"Shift+F3 chooses message 3", key(61, kKeyLeftShift), 35},
      {"H replaces the stored text", key(35), 17},
      {"I is typed in the panel", key(23), 17},
      {"a comma travels as nothing", key(51), 0},
      {"space", key(57), 17},
      {"7", key(8), 17},
      {"Backspace", key(14), 17},
      {"8", key(9), 17},
      {"the second mode's button", click(160, top + 40), 36},
      {"F9 steps to everyone", key(67), 36},
      {"F9 steps to the chosen players", key(67), 36},
      {"player 2's button", click(384 + 34 + 5, top + 30), 37},
      {"Enter sends", key(28), 19},
      {"I opens the panel again", key(23), 16},
      {"Q", key(16), 17},
      {"the clear button", click(480, top + 10), 44},
      {"W", key(17), 17},
      {"the cancel button", click(570, top + 10), 18},
  };
  // Machine 0 is the sender's: its keys and clicks become the packets that travel.
  std::vector<PlayerInput> packets;
  std::array<std::vector<SenderPanel>, 3> seen;
  std::array<std::string, 3> sentLine;
  // Machine 0 runs first, so all its packets exist before machines 1 and 2 replay them in the same
  // order.
  for (int machine = 0; machine < 3; ++machine) {
    StartMachine(machine);
    for (std::size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "machine " << machine << ": " << steps[i].name);
      if (machine == 0) {
        // Cleared before each step, so the Shift held for Shift+F3 isn't still down when H is
        // typed.
        std::memset(PlatformState.keyState, 0, sizeof PlatformState.keyState);
        steps[i].input();
        HandleInGameInput(0);
        // The packet is recorded for the other machines whether or not the step queued anything.
        // The comma step sends a packet with command 0.
        packets.push_back(Packet());
        EXPECT_EQ(Packet().PlayerAction_byte0, steps[i].wantCommand);
      } else {
        arriving_ = packets[i];
      }
      // Every machine applies slot 0's packet here, machine 0 included, so the sender's record
      // changes only through this path.
      ProcessPlayerInputs();
      seen[std::size_t(machine)].push_back(PanelOf(Sender()));
      if (std::string(steps[i].name) == "Enter sends") {
        const PlayerRecord& s = Sender();
        // The text counts as shown only when word_0x04f holds 2. Otherwise the machine is recorded
        // as showing nothing.
        sentLine[std::size_t(machine)] =
            s.word_0x04f_2C2D_11309 == 2 ? s.CurrentNotificationText_0x01c_2BFA_11258 : "";
      }
    }
    arriving_.reset();
  }
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(seen[2], seen[0]);

  const std::vector<SenderPanel>& panel = seen[0];
  // Opening empties the current slot, which starts at 0. Later, after Shift+F3 chose slot 2,
  // reopening empties slot 2 (panel[14]).
  EXPECT_EQ(panel[0].messages[0], "") << "opening empties the message being edited";
  EXPECT_EQ(panel[0].menuState, kMenuMessagePanel);
  EXPECT_EQ(panel[1].slot, 2);
  EXPECT_EQ(panel[1].messages[2], "stored 3");
  EXPECT_EQ(panel[2].messages[2], "H");
  EXPECT_EQ(panel[8].messages[2], "HI 8");
  EXPECT_EQ(panel[9].mode, 1);
  EXPECT_EQ(panel[11].mode, 3);
  // Local player 0 clicked the second player button, which skips the local player and so is player
  // 2: bit 2 is set.
  EXPECT_EQ(panel[12].chosen, 1 << 2);
  EXPECT_EQ(panel[13].menuState, kMenuFlying) << "sending closes the panel";
  EXPECT_EQ(panel[13].messages[2], "HI 8") << "the sent message stays stored";
  EXPECT_EQ(panel[14].messages[2], "");
  EXPECT_EQ(panel[16].messages[2], "") << "cleared";
  EXPECT_EQ(panel[17].messages[2], "W");
  EXPECT_EQ(panel[18].menuState, kMenuFlying) << "cancelled";
  EXPECT_EQ(panel[18].messages[2], "W") << "a cancelled message stays stored";
  // Slot 0 was emptied by the first opening and slot 2 holds "W", so only those two differ from
  // their stored text.
  for (int i = 0; i < 8; ++i) {
    if (i != 0 && i != 2) {
      EXPECT_EQ(panel.back().messages[std::size_t(i)], "stored " + std::to_string(i + 1));
    }
  }
  // The sender sees its message, player 2 was chosen, player 1 was not.
  EXPECT_EQ(sentLine[0], "HI 8");
  // Mode 3 with only bit 2 set reaches player 2 but not player 1, while the sender sees its own
  // message.
  EXPECT_EQ(sentLine[1], "");
  EXPECT_EQ(sentLine[2], "HI 8");
}

// --- Drawing --------------------------------------------------------------------------------

TEST_F(MessagePanelTest, DrawsItsStripAlongTheBottomAndNothingElse) {
  struct Screen {
    uint16_t mode;
    int width, height;
    int top, bottom, right;  // the strip's rows and columns on the screen
  };
  // The strip's rows: at 320 x 200 the last 36 rows; at 640 x 480 and 1920 x 1080 the last 72. The
  // strip stays 640 wide on the large screen.
  const std::vector<Screen> screens = {
      {1, 320, 200, 164, 200, 320}, {8, 640, 480, 408, 480, 640}, {8, 1920, 1080, 1008, 1080, 640}};
  // The real sprite routine paints the screen, while strings are dropped, so every painted pixel
  // comes from sprites or fills.
  HudSpriteRoutine = DrawSprite;
  ScopedFrameCalls texts(
      FrameCalls{.drawString = [](const char*, int16_t, int16_t, uint8_t, uint8_t) {}});
  // Eight players, the fourth mode and every player chosen, so the most buttons are drawn.
  D41A0_0.NumberOfPlayers_0xe = 8;
  Local().byte_0x3E1_2BE4_12223 = 3;
  Local().byte_0x3E3_2BE4_12225 = 0xFF;
  for (const Screen& s : screens) {
    SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
    ScreenMode = s.mode;
    *SpriteSetTable[kMapTypeSpriteSet].descriptors =
        s.mode == 1 ? lowResolutionHud_.data() : hud_.data();
    InstalledScreen screen(s.width, s.height, kBackground);
    DrawMessagePanel();
    // The guard bytes round the buffer must be unchanged: nothing was written past the screen's
    // edges.
    EXPECT_TRUE(screen.target.GuardsIntact());
    int outside = 0;
    int unpainted = 0;
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        const bool inStrip = y >= s.top && y < s.bottom && x < s.right;
        const bool painted = screen.target.at(x, y) != kBackground;
        outside += !inStrip && painted;
        unpainted += inStrip && !painted;
      }
    }
    EXPECT_EQ(outside, 0);
    // Both counts must be 0: the panel fills its whole strip and touches nothing outside it.
    EXPECT_EQ(unpainted, 0);
  }
}

struct Drawn {
  // Sprite entries hold an x, y and colour 0; text entries hold the colour passed to drawString.
  std::string what;  // "hud <sprite>" or "text <text>"
  int x, y, colour;
  bool operator==(const Drawn&) const = default;
};

class MessagePanelDrawingTest : public MessagePanelTest {
 protected:
  MessagePanelDrawingTest()
      : calls_(
            FrameCalls{.drawString =
                           [this](const char* text, int16_t x, int16_t y, uint8_t colour, uint8_t) {
                             drawn_.push_back({std::string("text ") + text, x, y, colour});
                           }}),
        scene_(ShellServices.publishScene, [this](int scene) { scenes_.push_back(scene); }) {
    // The sprite routine is given a lambda without captures, so it reaches the running fixture
    // through this static pointer. The destructor clears it.
    current_ = this;
    HudSpriteRoutine = [](int16_t x, int16_t y, const SpriteDescriptor& sprite, uint8_t) {
      current_->drawn_.push_back({"hud " + std::to_string(current_->HudIndex(sprite)), x, y, 0});
    };
  }
  ~MessagePanelDrawingTest() override { current_ = nullptr; }

  // Matches by bitmap pointer against the 640 x 480 set, so a sprite from any other set gives -1.
  int HudIndex(const SpriteDescriptor& sprite) const {
    for (int i = 0; i < int(kSpriteSetCapacity); ++i) {
      if (hud_[i].data != nullptr && hud_[i].data == sprite.data) {
        return i;
      }
    }
    return -1;
  }
  bool Has(const Drawn& d) const {
    return std::find(drawn_.begin(), drawn_.end(), d) != drawn_.end();
  }
  // The text drawn at (x, y); "what" is empty when none was.
  Drawn Text(int x, int y) const {
    for (const Drawn& d : drawn_) {
      // rfind from position 0 is a prefix test: only text entries match.
      if (d.what.rfind("text ", 0) == 0 && d.x == x && d.y == y) {
        return d;
      }
    }
    return {};
  }

  std::vector<Drawn> drawn_;
  std::vector<int> scenes_;

 private:
  static inline MessagePanelDrawingTest* current_ = nullptr;
  ScopedFrameCalls calls_;
  ScopedHook<void(int)> scene_;
};

TEST_F(MessagePanelDrawingTest, TheButtonsShowTheSendersChoicesAndTheFieldTheMessage) {
  const int t = 408;
  InstalledScreen screen(640, 480, kBackground);
  D41A0_0.LevelIndex_0xc = 1;
  D41A0_0.NumberOfPlayers_0xe = 4;
  // The local player is 1, so the sender whose choices are drawn is slot 1's record.
  PlayerRecord& sender = D41A0_0.array_0x2BDE[1];
  sender.byte_0x3E0_2BE4_12222 = 5;
  sender.byte_0x3E1_2BE4_12223 = 3;
  // 0x09 sets bits 0 and 3.
  sender.byte_0x3E3_2BE4_12225 = 0x09;  // players 0 and 3
  std::strcpy(sender.names_81[5], "FIVE");
  std::strcpy(sender.names_81[2], "TWO");
  // A name that fills its field to the end is cut there.
  std::memset(D41A0_0.array_0x2BDE[2].WizardName_0x39f_2BFA_12157, 'N', 32);
  const std::string name(32, 'N');

  // A point over no area, so the field shows the current slot and no player's name is drawn.
  At(0, 0);
  DrawMessagePanel();
  // One draw publishes scene 2 exactly once.
  EXPECT_EQ(scenes_, std::vector<int>{2});
  for (int slot = 0; slot < 8; ++slot) {
    SCOPED_TRACE(slot);
    const int x = 4 + 16 * (slot % 4);
    const int y = t + 28 + 20 * (slot / 4);
    // Slot buttons step 16 across and 20 down from (4, t + 28). Only the current slot 5 gets frame
    // 155.
    EXPECT_TRUE(Has({"hud " + std::to_string(slot == 5 ? 155 : 158), x, y, 0}));
    EXPECT_TRUE(Has({"text " + std::to_string(slot + 1), x + 4, y + 2, colours_[0]}));
  }
  const int modeX[4] = {82, 152, 222, 310};
  for (int mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(mode);
    EXPECT_TRUE(Has({"hud " + std::to_string(mode == 3 ? 156 : 159), modeX[mode], t + 32, 0}));
    // The icon sits 2 right of and 2 below its frame: mode 0 shows 154 and mode 3 shows 151.
    EXPECT_TRUE(Has({"hud " + std::to_string(154 - mode), modeX[mode] + 2, t + 34, 0}));
  }
  // No button for the local player 1: players 0, 2 and 3, the chosen ones marked.
  const int players[3] = {0, 2, 3};
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const int x = 384 + 34 * n;
    // Of the drawn players 0, 2 and 3, bits 0 and 3 are set, so only player 2 is unchosen.
    const bool chosen = players[n] != 2;
    EXPECT_TRUE(Has({"hud " + std::to_string(chosen ? 157 : 160), x, t + 26, 0}));
    EXPECT_TRUE(Has({"hud " + std::to_string(74 + players[n]), x + 2, t + 28, 0}));
  }
  // Four players minus the local one leave three buttons: nothing is drawn at the fourth place.
  EXPECT_FALSE(Has({"hud 160", 384 + 34 * 3, t + 26, 0}));
  EXPECT_FALSE(Has({"hud 157", 384 + 34 * 3, t + 26, 0}));
  EXPECT_TRUE(Has({"hud 259", 384, t + 4, 0}));
  EXPECT_TRUE(Has({"hud 261", 474, t + 4, 0}));
  EXPECT_TRUE(Has({"hud 260", 564, t + 4, 0}));
  // The field shows the current slot's text, with the last colour entry.
  EXPECT_EQ(Text(10, t + 6), (Drawn{"text FIVE", 10, t + 6, colours_[4095]}));
  EXPECT_EQ(Text(390, t + 52).what, "") << "no player hovered";

  // The pointer over message 3 shows it; over player 2's button, that player's name.
  drawn_.clear();
  // Hovering slot 2 (x 39 is in the third column) shows its text in the field, though the current
  // slot is still 5.
  At(36 + 3, t + 30);
  DrawMessagePanel();
  EXPECT_EQ(Text(10, t + 6).what, "text TWO");
  drawn_.clear();
  // x 449 is the last column of the second button, which is player 2 since local player 1 is
  // skipped. The field goes back to the current slot's text.
  At(384 + 34 + 31, t + 47);
  DrawMessagePanel();
  EXPECT_EQ(Text(10, t + 6).what, "text FIVE");
  EXPECT_EQ(Text(390, t + 52), (Drawn{"text " + name, 390, t + 52, colours_[240]}));
  drawn_.clear();
  // Buttons are 32 wide and 34 apart, so x 450 and 451 belong to no player.
  At(384 + 34 + 32, t + 47);  // the gap after the button
  DrawMessagePanel();
  EXPECT_EQ(Text(390, t + 52).what, "");
}

TEST_F(MessagePanelDrawingTest, TheCursorBlinksAfterTheTextAndADamagedSlotShowsNoText) {
  const int t = 408;
  InstalledScreen screen(640, 480, kBackground);
  const PanelColourSet c = PanelColours();
  std::strcpy(Local().names_81[0], "ABC");
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    LevelTurnState[7] = on ? 1 : 0;  // bit 3 of the turn counter
    DrawMessagePanel();
    // On, the cursor uses colours_[3840]. Off, it is the field's second fill, so it vanishes into
    // the background.
    const uint8_t want = on ? colours_[3840] : c.secondFill;
    for (int y = t + 8; y < t + 20; ++y) {
      // The cursor stands 24 pixels after the field's left edge of 10: one 8-pixel step for each
      // of the three letters.
      for (int x = 10 + 24; x < 10 + 24 + 6; ++x) {
        ASSERT_EQ(screen.target.at(x, y), want) << x << ", " << y;
      }
    }
  }
  // A slot number past the eight messages (a peer's or a save's record) shows an empty text.
  drawn_.clear();
  // Any slot number past 7 draws an empty string, without reading past the eight fields, and the
  // guards stay intact.
  Local().byte_0x3E0_2BE4_12222 = 200;
  DrawMessagePanel();
  EXPECT_EQ(Text(10, t + 6).what, "text ");
  EXPECT_TRUE(screen.target.GuardsIntact());
}

}  // namespace
