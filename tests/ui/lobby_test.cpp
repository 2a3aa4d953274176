// The multiplayer lobby on the network level's scripted NetBIOS: what the lobby's buttons
// tell the layer, start and leave, the host's refused leave, the level bounds, the session
// number typed on the multiplayer button, a refused join, and the automated run from the
// main menu to the started match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/net.h"
#include "engine/net/roster.h"
#include "engine/platform/platform_state.h"
#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/game_state.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/menus/lobby.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"
#include "tests/support/net_requests.h"
#include "tests/support/scripted_netbios.h"
#include "tests/ui/menu_fixture.h"

namespace {

// Positions in LobbyButtonList as these tests click them; reordering the enum changes which button
// every ClickAt presses.
enum LobbyButtonIndex { kPreviousColour, kNextColour, kLeave, kPreviousLevel, kNextLevel, kStart };

// One exchange's request and value, read from the own record before the script runs; the defaulted
// equality lets whole vectors be compared.
struct Sent {
  uint8_t request;
  uint8_t value;
  bool operator==(const Sent&) const = default;
};
// Widens the uint8_t fields with int{} so a failing comparison prints numbers rather than raw
// characters.
void PrintTo(const Sent& s, std::ostream* out) {
  *out << "{" << int{s.request} << ", " << int{s.value} << "}";
}

class LobbyTest : public MenuTest {
 protected:
  // The lobby's start writes the level and the multiplayer bit, so both globals are cleared before
  // and after each test to keep them out of the next one.
  LobbyTest() {
    CurrentLevelNumber = 0;
    GameModeFlags[0] = 0;
  }
  ~LobbyTest() override {
    CurrentLevelNumber = 0;
    GameModeFlags[0] = 0;
  }

  LobbyData& lobby() { return net_.lobby; }
  // The & 7 keeps the index within the eight records even when a refused join leaves LobbySlot at
  // -1 (-1 & 7 = 7).
  LobbyRecord& Own() { return net_.lobby.records[net_.lobby.LobbySlot & 7]; }

  // Each exchange notes what the own record tells the layer, then lets the script act on the
  // frame (numbered from 1); the exchange itself stays local.
  std::vector<Sent> sent_;
  // Counts exchanges; the script sees the first as frame 1.
  int frames_ = 0;
  std::function<void(int frame, LobbyRecord* records)> script_;
  ScriptedNetbios net_;
  // The own record is noted before the script acts, so sent_ holds what the lobby itself wrote
  // that frame. An input given in frame n shows in frame n + 2, e.g. an escape in frame 2 gives
  // the leave in frame 4.
  ScopedHook<void(uint8_t*, uint32_t)> exchange_{
      NetSessionOverrides.exchangePlayerPackets, [this](uint8_t* bytes, uint32_t) {
        auto* records = reinterpret_cast<LobbyRecord*>(bytes);
        const LobbyRecord& own = records[net_.lobby.LobbySlot & 7];
        sent_.push_back({own.request, own.value});
        ++frames_;
        if (script_) {
          script_(frames_, records);
        }
        // Writes a leave into the own record so that a lobby which never ends fails the test
        // instead of hanging it.
        if (frames_ > 1000) {
          ADD_FAILURE() << "the lobby did not end";
          records[net_.lobby.LobbySlot & 7].request = kLobbyLeave;
        }
      }};
};

TEST_F(LobbyTest, ButtonsBecomeRequestsAndStartEndsTheLobbyWithTheMatch) {
  std::vector<uint16_t> colours;
  // The colour is read before any click of the frame, so colours[1] is what the holder handed out
  // by frame 2.
  script_ = [&](int frame, LobbyRecord*) {
    colours.push_back(lobby().LobbyColour);
    const LobbyButtonIndex clicks[] = {kNextLevel, kNextColour, kStart};
    // Frames 1, 3 and 5 click clicks[0], [1] and [2] (frame / 2 = 0, 1, 2); the even frames
    // between them report request 0, as the expected list shows.
    if (frame % 2 == 1 && frame / 2 < static_cast<int>(std::size(clicks))) {
      ClickAt(LobbyButtonList[clicks[frame / 2]]);
    }
  };
  EXPECT_TRUE(LobbyScreen());
  const std::vector<Sent> expected = {
      {kLobbyJoin, 50},       {0, 50}, {kLobbySetValue, 51}, {0, 51},
      {kLobbyNextColour, 51}, {0, 51}, {kLobbyStart, 51}};
  EXPECT_EQ(sent_, expected);
  EXPECT_EQ(colours[1], 7) << "the holder gave the joining slot a free colour";
  EXPECT_EQ(colours.back(), 0) << "next colour from 7";
  EXPECT_EQ(CurrentLevelNumber, 51);
  EXPECT_EQ(GameModeFlags[0] & 0x10, 0x10);
  EXPECT_EQ(FrontEndDone, 1) << "the started match ends the front end";
  EXPECT_EQ(pictureSets_, (std::vector<std::pair<int, int>>{{8, 7}}));
}

TEST_F(LobbyTest, TheHostLeavesOnlyWhenAlone) {
  bool peer = true;
  std::vector<int16_t> counts;
  // records[1] stays present until frame 5 ends, so the leave at frame 2 meets a host with a guest
  // and the one at frame 6 a host alone.
  script_ = [&](int frame, LobbyRecord* records) {
    records[1].present = peer ? 1 : 0;
    counts.push_back(lobby().LobbyPlayerCount);
    if (frame == 2 || frame == 6) {
      ClickAt(LobbyButtonList[kLeave]);
    }
    if (frame == 5) {
      peer = false;
    }
  };
  EXPECT_TRUE(LobbyScreen());
  // Eight exchanges: the refused click sends nothing, and the click of frame 6 gives the leave in
  // frame 8, after which the lobby ends.
  ASSERT_EQ(sent_.size(), 8u);
  for (int frame = 0; frame < 7; ++frame) {
    EXPECT_NE(sent_[frame].request, kLobbyLeave) << "frame " << frame + 1;
  }
  EXPECT_EQ(sent_[7].request, kLobbyLeave);
  EXPECT_EQ(FrontEndDone, 0) << "leaving is no start";
  EXPECT_EQ(CurrentLevelNumber, 0);
}

TEST_F(LobbyTest, EscapeLeavesTheLobby) {
  script_ = [&](int frame, LobbyRecord*) {
    if (frame == 2) {
      Input(0, 0, 0, kScanEscape);
    }
  };
  EXPECT_TRUE(LobbyScreen());
  EXPECT_EQ(sent_.back().request, kLobbyLeave);
  EXPECT_EQ(sent_.size(), 4u);
}

TEST_F(LobbyTest, LevelsStayWithinTheNetworkLevelsAndTheHostKeepsItsLobby) {
  struct Case {
    const char* name;
    uint32_t action;
    uint8_t value;
    int16_t holder, players;
    uint8_t request, valueAfter;
    bool windowClosed = false;
  };
  const Case cases[] = {
      {"previous at the first level", kActionLobbyPreviousLevel, 50, 0, 1, 0, 50},
      {"next at the last level", kActionLobbyNextLevel, 59, 0, 1, 0, 59},
      {"previous", kActionLobbyPreviousLevel, 55, 0, 1, kLobbySetValue, 54},
      {"next", kActionLobbyNextLevel, 55, 0, 1, kLobbySetValue, 56},
      {"host alone leaves", kActionLobbyLeave, 50, 0, 1, kLobbyLeave, 50},
      {"host with a guest stays", kActionLobbyLeave, 50, 0, 2, 0, 50},
      {"a guest leaves", kActionLobbyLeave, 50, 1, 3, kLobbyLeave, 50},
      {"host with a guest leaves on the close box", kActionLobbyLeave, 50, 0, 2, kLobbyLeave, 50,
       true},
      {"start", kActionLobbyStart, 52, 0, 2, kLobbyStart, 52},
  };
  // Slot 0 makes Own() records[0]; a case's holder of 0 then makes this node the host.
  lobby().LobbySlot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty record so that a request left by the case before cannot pass
    // for this one's.
    Own() = LobbyRecord{};
    Own().value = c.value;
    NetSlotTable.tokenHolder = c.holder;
    lobby().LobbyPlayerCount = c.players;
    WindowCloseRequested = c.windowClosed ? 1 : 0;
    RunLobbyAction(c.action);
    // Cleared at once so that only the close-box case sees it.
    WindowCloseRequested = 0;
    EXPECT_EQ(Own().request, c.request);
    EXPECT_EQ(Own().value, c.valueAfter);
  }
  EXPECT_STREQ(LobbyLevelName(50), "Thrull");
  EXPECT_STREQ(LobbyLevelName(54), "Hibren Zhor");
  EXPECT_STREQ(LobbyLevelName(60), "0");
  EXPECT_STREQ(LobbyLevelName(61), "");
  // The line numbers the network levels from 1: level 50 is "1." and 59 is "10.".
  EXPECT_EQ(LobbyLevelLine(50), "1. Thrull");
  EXPECT_EQ(LobbyLevelLine(59), "10. Verune");
}

TEST_F(LobbyTest, TheSessionNumberTypedOnTheButtonNamesTheNodes) {
  lobby().LobbySession = 1;
  MenuButton& button = MainMenuButtonList[2];
  // A key before the field is half open is dropped, so the session stays 1.
  Input(0, 0, 0, 0, '4');
  EXPECT_EQ(JoinSession(button), 0);
  EXPECT_EQ(lobby().LobbySession, 1) << "nothing is typed before the field is half open";
  while (button.panel.slide <= button.panel.size / 2) {
    Input(0, 0);
    EXPECT_EQ(JoinSession(button), 0);
  }
  // Only the digit is taken: 'x' and '-' leave the session at 7.
  for (uint8_t c : {uint8_t{'x'}, uint8_t{'7'}, uint8_t{'-'}}) {
    Input(0, 0, 0, 0, c);
    EXPECT_EQ(JoinSession(button), 0);
  }
  EXPECT_EQ(lobby().LobbySession, 7);
  while (button.panel.slide < button.panel.size) {
    Input(0, 0);
    JoinSession(button);
  }
  script_ = [&](int frame, LobbyRecord*) {
    if (frame == 1) {
      ClickAt(LobbyButtonList[kLeave]);
    }
  };
  // Enter joins session 7; the script leaves on the lobby's first frame, and up to ten more frames
  // let the button finish.
  Input(0, 0, 0, kScanEnter);
  int finished = JoinSession(button);
  for (int frame = 0; frame < 10 && finished == 0; ++frame) {
    Input(0, 0);
    finished = JoinSession(button);
  }
  EXPECT_EQ(finished, 1);
  // The session digit ends the node name's prefix: session 7 gives "GLOA27", and session 0 gives
  // "GLOA20" in the automated run.
  EXPECT_EQ(NodeNamePrefix, "GLOA27");
  EXPECT_EQ(button.result, 1) << "back to the menu";
  EXPECT_EQ(net_.CallsOf("ADD").size(), 1u);
}

// The multiplayer button's panel, open: the session number with its cursor, and the two
// buttons' words, so that the player can tell joining from going back.
TEST_F(LobbyTest, TheSessionPanelShowsTheNumberAndWhatEachButtonDoes) {
  lobby().LobbySession = 3;
  MenuButton& button = MainMenuButtonList[2];
  std::vector<std::string> drawn;
  ScopedHook<void(const char*)> texts(TextDrawHooks.drawn,
                                      [&](const char* text) { drawn.emplace_back(text); });
  while (button.panel.slide < button.panel.size) {
    // Cleared every frame, so only the texts of the fully open panel are checked.
    drawn.clear();
    Input(0, 0);
    EXPECT_EQ(JoinSession(button), 0);
  }
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "OK"), drawn.end());
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "CANCEL"), drawn.end());
  // Either form is accepted, since the frame may be drawn with or without the cursor.
  EXPECT_TRUE(std::find(drawn.begin(), drawn.end(), "3_") != drawn.end() ||
              std::find(drawn.begin(), drawn.end(), "3") != drawn.end());
}

TEST_F(LobbyTest, ARefusedJoinReturnsAtOnce) {
  // With all eight names taken the join is refused: no lobby frame, no picture set, and the slot
  // stays -1.
  net_.namesTaken = {0, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_FALSE(LobbyScreen());
  EXPECT_TRUE(pictureSets_.empty());
  EXPECT_EQ(frames_, 0);
  EXPECT_EQ(lobby().LobbySlot, -1);
}

TEST_F(LobbyTest, AnAutomatedRunGoesFromTheMainMenuToTheStartedMatch) {
  CommandLineOptions.auto_test = 1;
  CommandLineOptions.auto_test_players = 1;
  // Level 3 of the network levels is 52, counting 50 as the first.
  CommandLineOptions.auto_test_mp_level = 3;
  FrontEndMatchNumber = 4;
  // The roster is put back afterwards so later tests see the one they had.
  const std::vector<RosterEntry> previous =
      InstallRoster(RosterBuilder().Add("GLOA200", "127.0.0.1", 4000).entries());
  EXPECT_EQ(MainMenuButtons(), 1) << "the pressed multiplayer button runs in the same frame";
  InstallRoster(previous);
  EXPECT_EQ(FrontEndDone, 1);
  EXPECT_EQ(CurrentLevelNumber, 52);
  EXPECT_EQ(sent_.back(), (Sent{kLobbyStart, 52}));
  // The exchange count falls between 182 and 189 because the host waits before it starts.
  EXPECT_GT(frames_, 181) << "the host waits for a settled lobby";
  EXPECT_LT(frames_, 190);
  EXPECT_EQ(NodeNamePrefix, "GLOA20") << "the automated run takes session 0";
}

class LobbyFrameTest : public LobbyTest {
 protected:
  LobbyFrameTest() {
    // The menu and the lobby both draw into palette_, so palette changes can be read from it.
    MenuPalette = palette_;
    lobby().menuPalette = palette_;
    lobby().LobbySlot = 0;
    lobby().records[0].value = 50;
  }
  ~LobbyFrameTest() override {
    MenuPalette = savedPalette_;
    PortraitState = kPortraitReset;
    PortraitFade = 0;
  }
  uint8_t palette_[768] = {};
  // Members are set before the constructor body runs, so this keeps the palette pointer found on
  // entry, which the destructor puts back.
  uint8_t* savedPalette_ = MenuPalette;
};

TEST_F(LobbyFrameTest, AColourChangeFadesThePortraitOutAndClearsItsArea) {
  std::memset(palette_, 40, sizeof palette_);
  // Rows 111 to 479, columns 208 to 407, alternate between 200 and 100 so the test can tell a
  // cleared portrait pixel from a kept one.
  for (int row = 111; row < 480; ++row) {
    std::memset(ScreenBuffer + row * 640 + 208, row % 2 ? 200 : 100, 200);
  }
  ScreenBuffer[110 * 640 + 208] = 200;  // above the area
  ScreenBuffer[479 * 640 + 408] = 200;  // right of it
  PortraitState = kPortraitFadeOut;
  PortraitFade = 0;
  int frames = 0;
  // The cap of 40 steps ends the loop should the fade never leave its state.
  while (PortraitState == kPortraitFadeOut && frames < 40) {
    StepPortrait(lobby());
    ++frames;
  }
  EXPECT_EQ(frames, 16) << "16 steps of 16 reach 255";
  EXPECT_EQ(PortraitState, kPortraitLoad);
  EXPECT_EQ(ScreenBuffer[111 * 640 + 208], 0) << "row 111 held 200: above 158";
  EXPECT_EQ(ScreenBuffer[112 * 640 + 208], 100) << "100 is not the portrait's";
  EXPECT_EQ(ScreenBuffer[479 * 640 + 407], 0);
  EXPECT_EQ(ScreenBuffer[479 * 640 + 408], 200) << "right of the area untouched";
  EXPECT_EQ(ScreenBuffer[110 * 640 + 208], 200) << "above the area untouched";
  // The dimming rounds c x k / 256 down, so it stops at 1.
  EXPECT_EQ(palette_[200 * 3], 1) << "portrait entries dimmed";
  EXPECT_EQ(palette_[148 * 3], 1);
  EXPECT_EQ(palette_[150 * 3], 40) << "other entries keep their colour";
  EXPECT_EQ(palette_[255 * 3], 40);
}

TEST_F(LobbyFrameTest, RestoringMovesDimmedEntriesTowardTheSavedPalette) {
  std::memset(palette_, 40, sizeof palette_);
  PortraitState = kPortraitLoad;
  StepPortrait(lobby());  // saves the palette the portrait fades in toward
  EXPECT_EQ(PortraitState, kPortraitFadeIn);
  std::memset(palette_, 0, sizeof palette_);
  RestorePortraitPalette(128);
  EXPECT_EQ(palette_[200 * 3], 20) << "below the saved 40: 40 x 128 / 256";
  EXPECT_EQ(palette_[100 * 3], 0) << "outside the portrait entries";
  // 40 x 255 / 256 is 39.84, rounded down to 39.
  RestorePortraitPalette(300);
  EXPECT_EQ(palette_[200 * 3], 39) << "k is capped at 255";
  palette_[201 * 3] = 63;
  RestorePortraitPalette(16);
  EXPECT_EQ(palette_[201 * 3], 40) << "at or above the saved value it becomes the saved value";
}

// The players' list shows every present player in its colour, the one at this machine too
// (the host did not see itself); an empty slot keeps the picture's colours.
TEST_F(LobbyFrameTest, EveryPresentPlayersColourGoesToItsPaletteEntries) {
  script_ = [&](int, LobbyRecord* records) {
    records[2].present = 1;
    // Slot 2 is present in every exchange and asks to join only in the first, so the second frame
    // shows the holder's answer.
    records[2].request = frames_ == 1 ? kLobbyJoin : 0;
  };
  EXPECT_FALSE(LobbyFrame());
  EXPECT_FALSE(LobbyFrame());
  const auto entries = [&](int slot) {
    // Each slot owns two palette entries from 134 on: slot 0 takes 134 and 135, and slot 2 takes
    // 138 and 139. palette_ starts at zero, so any non-zero byte was written by the frame.
    const uint8_t* light = palette_ + (134 + 2 * slot) * 3;
    return std::vector<uint8_t>(light, light + 6);
  };
  EXPECT_NE(entries(0), std::vector<uint8_t>(6, 0)) << "the own slot";
  EXPECT_NE(entries(2), std::vector<uint8_t>(6, 0));
  EXPECT_EQ(entries(1), std::vector<uint8_t>(6, 0)) << "nobody in slot 1";
  EXPECT_NE(lobby().LobbyColourTable[2], lobby().LobbyColourTable[0]) << "a free colour";
  EXPECT_NE(entries(0), entries(2)) << "each in its own colour";
}

}  // namespace
