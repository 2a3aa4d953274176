// 2,000 scripted frames of the in-game screens (menu changes, pointer moves, posted commands,
// the idle check, the spell placement, the frame with webs and the overlay, over a renderer
// that paints from its view): the state digest and the screen's hash every 100 frames are
// the same in a second run and in a child process.
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/ui/ingame/game_pointer.h"
#include "tests/support/child_digests.h"
#include "tests/support/sprite_book.h"
#include "tests/support/state_digest.h"
#include "tests/ui/draw_fixture.h"
#include "tests/ui/ingame_fixture.h"

namespace {

// Paints a band of the view whose place and colour follow the view's position and angles.
class ViewPainter : public GameRenderInterface {
 public:
  // Folds the seven view values into mix with small weights, then fills the left half of every
  // seventh row, starting at row mix % 7, with the low byte of mix. For example, x = 3 and yaw = 5
  // with all else 0 gives mix = 93 + 35 = 128, so the rows filled are 2, 9, 16 and so on, all with
  // colour 128.
  void DrawWorld(uint16_t x, uint16_t y, uint16_t yaw, uint16_t z, int16_t pitch, uint16_t roll,
                 int16_t fov) override {
    // Casting pitch and fov through uint16_t turns negative values into large unsigned ones, so -1
    // adds 65535.
    const uint32_t mix = x * 31u + y * 17u + yaw * 7u + z + uint16_t(pitch) + roll + uint16_t(fov);
    const int rows = ViewPort.ViewHeight;
    // If ViewHeight is 0, no rows are painted.
    for (int r = mix % 7; r < rows; r += 7) {
      std::memset(ViewPort.Row(r), int(mix & 0xFF), ViewPort.ViewWidth / 2);
    }
  }
};

class InGameDeterminismTest : public InGameTest {
 protected:
  // Builds sprite books for the webs (slots 1 to 26), a 6 x 10 glyph for each of 128 characters,
  // three HUD sprites and one pointer, and points the globals at them. The base fixture saved the
  // old pointers before this body runs, and its destructor restores them.
  InGameDeterminismTest() {
    for (int i = 1; i <= 26; ++i) {
      webs_.Solid(i, 80 + i, 60);
    }
    for (int c = 0; c < 128; ++c) {
      font_.Solid(c + 1, 6, 10);
    }
    hud_.Solid(88, 20, 40);
    hud_.Solid(89, 30, 40);
    hud_.Solid(163, 40, 12);
    pointers_.Solid(0, 16, 16);
    // 4096 colour entries of i * 7, truncated to a byte. For example, entry 40 holds 280 - 256 =
    // 24.
    colours_.assign(0x1000, 0);
    for (std::size_t i = 0; i < colours_.size(); ++i) {
      colours_[i] = uint8_t(i * 7);
    }
    WebSprites = webs_.data();
    *SpriteSetTable[kMapTypeSpriteSet].descriptors = hud_.data();
    *SpriteSetTable[kMenuSpriteList].descriptors = pointers_.data();
    CurrentFont = font_.data();
    ColourData = colours_.data();
  }
  // PlayScriptedFrames sets FontSetKind to 1. The base fixture does not save it, so this class
  // puts it back.
  ~InGameDeterminismTest() override { FontSetKind = fontKind_; }

  // Digests of the state and the screen every 100 frames.
  std::vector<uint64_t> PlayScriptedFrames() {
    // Everything the frames read is reset here, so the second run and the child start from
    // identical state. The memset wipes the player and wizard setup made by the base constructor,
    // so the following lines redo it.
    std::memset(&D41A0_0, 0, sizeof D41A0_0);
    // startingHelp_ was copied when the fixture was built, before any frame edited the help table.
    HelpEntryTable = startingHelp_;
    HelpState = {};
    PreviousMenuState = PauseStereoCount = SavedStereoMode = 0;
    ExternalControlState = {};
    PointerState2D = PointerStateRecord{};
    FontSetKind = 1;
    ExternalControlMode = 7;
    GameOptions.help = 1;
    D41A0_0.byte_0x36DEA_fly_asistant = 1;
    PlayerRecord& local = Local();
    local.playerIndex_0x00a_2BE4_11240 = kWizardThing;
    // The inspector only: the panel shows the wall-clock rate and the tick count.
    local.ShowDebugTextFlag_0x005_2BE0_11235 = 0x40;
    Wizard().dword_0x8 = 100;
    Wizard().dword_0xA4_164x = &local.dword_0x3E6_2BE4_12228;
    DebugSelectedThing = kWizardThing;
    ActiveGameRender = std::make_unique<ViewPainter>();
    // The screen is installed only for this call. Its pixels are what the digests hash.
    InstalledScreen screen(640, 480);
    ScreenMode = 8;
    // A fixed seed makes the run, the rerun and the child read the same script numbers. The number
    // of draws per frame depends on roll, so one extra call would shift every later frame.
    uint32_t seed = 0x5EED;
    std::vector<uint64_t> digests;
    for (int frame = 1; frame <= 2000; ++frame) {
      // A single roll can trigger several events: every 5th moves the pointer, every 37th opens a
      // menu state, and every 11th posts a random command.
      const uint32_t roll = NextScriptNumber(seed);
      if (roll % 5 == 0) {
        // The ranges are -30 to 669 and -20 to 499, so some moves put the pointer off the 640 x
        // 480 screen.
        SetPointerPosition(int(NextScriptNumber(seed) % 700) - 30,
                           int(NextScriptNumber(seed) % 520) - 20);
      }
      if (roll % 37 == 0) {
        // Command 20 with a menu state from 0 to 15 is applied at once through SetPlayerMenuState,
        // as a turn would apply it.
        PostPlayerCommand(20, uint8_t(NextScriptNumber(seed) % 16));
        SetPlayerMenuState(local, Packet().str_0x6E3E_byte1, true, UiScale());
      }
      if (roll % 11 == 0) {
        PostPlayerCommand(int16_t(NextScriptNumber(seed) % 46), uint8_t(NextScriptNumber(seed)));
      }
      // View 1 drifts 3 units a frame in x, wrapping at 65536, and turns 5 units a frame in yaw.
      ViewRecord& view = local.struct_0x1d1_2BDE_11695[1];
      view.axis_2BDE_11695.x = uint16_t(view.axis_2BDE_11695.x + 3);
      view.rotation__2BDE_11701.yaw = uint16_t(frame * 5);
      // The counter is 0 for frames 1 to 49, 1 for frames 50 to 99, 0 again at 100, and so on.
      local.dword_0x3E6_2BE4_12228.mobilizeCounter_0x14E_334 = (frame / 50) % 2;
      local.dword_0x3E6_2BE4_12228.str_611.spellIndex_0x458_1112 =
          uint8_t(NextScriptNumber(seed) % 26);
      local.Turn_2BE0_11248 = uint32_t(frame);
      // The view port size cycles through 30 to 40.
      D41A0_0.m_GameSettings.m_Graphics.m_wViewPortSize = uint8_t(30 + frame % 11);
      CheckPointerIdle();
      PlacePointerOnSpell(local);
      DrawGameFrame();
      DrawDebugScreen();
      // Clearing the packet after drawing makes a posted command last exactly one frame.
      Packet() = {};
      // Every 100th frame, the screen and pointer image hash is chained and XORed with the level
      // state digest. That gives 2000 / 100 = 20 entries.
      if (frame % 100 == 0) {
        uint64_t hash = DigestBytes(screen.target.pixels(), screen.target.size());
        hash = DigestBytes(PointerState2D.image, sizeof PointerState2D.image, hash);
        digests.push_back(LevelStateDigest() ^ hash);
      }
    }
    EXPECT_TRUE(screen.target.GuardsIntact());
    // Drops the ViewPainter before the base destructor puts the saved renderer back.
    ActiveGameRender.reset();
    return digests;
  }

 private:
  SpriteBook webs_{kMenuSpriteCapacity};
  SpriteBook font_{kSpriteSetCapacity};
  SpriteBook hud_{kSpriteSetCapacity};
  SpriteBook pointers_{kMenuSpriteCapacity};
  std::vector<uint8_t> colours_;
  // startingHelp_ and fontKind_ read their globals once, at construction.
  std::array<HelpEntry, kHelpEntries> startingHelp_ = HelpEntryTable;
  uint32_t fontKind_ = FontSetKind;
};

// Names the environment variable used to pass the digest file between this process and the child.
constexpr const char* kDigestFileVariable = "VELKOR_TEST_INGAME_DIGEST_FILE";

// When WriteDigestsIfChild returns true, this process only writes its digests for the parent and
// the test ends there.
TEST_F(InGameDeterminismTest, TheSameScriptGivesTheSameStateAndScreenInEveryRunAndProcess) {
  if (WriteDigestsIfChild(kDigestFileVariable, [this] { return PlayScriptedFrames(); })) {
    return;
  }
  const std::vector<uint64_t> first = PlayScriptedFrames();
  ASSERT_EQ(first.size(), 20u);
  // The first and last digests must differ, so the script is known to change state or screen.
  EXPECT_NE(first[0], first[19]);
  EXPECT_EQ(PlayScriptedFrames(), first);

  // The child runs only this fixture's tests, which the filter pattern selects.
  EXPECT_EQ(DigestsFromChild(kDigestFileVariable, "InGameDeterminismTest.*"), first);
}

}  // namespace
