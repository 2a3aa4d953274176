// One in-game frame on a real window of a private X server: the border colour round a view of
// size 34, the 3D view, a web thread across it, the overlay's labels at x 320 and 10 and the
// flight pointer reach the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/shell/core/harness_flags.h"
#include "engine/ui/draw/game_frame_output.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/output/palette_output.h"
#include "tests/support/platform_session.h"
#include "tests/support/sprite_book.h"
#include "tests/support/xvfb_screen.h"
#include "tests/ui/draw_fixture.h"
#include "tests/ui/ingame_fixture.h"

#include "tests/support/sanitizer_build.h"
#if defined(VELKOR_ASAN_BUILD)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr uint8_t kBorder = 0x11;
constexpr uint8_t kView = 0x22;
constexpr uint8_t kThread = 0x33;

// Fills the view in one colour.
class FlatRenderer : public GameRenderInterface {
 public:
  void DrawWorld(uint16_t, uint16_t, uint16_t, uint16_t, int16_t, uint16_t, int16_t) override {
    for (int r = 0; r < ViewPort.ViewHeight; ++r) {
      std::memset(ViewPort.Row(r), kView, ViewPort.ViewWidth);
    }
  }
};

// A web piece with one thread across its middle row.
SpriteBitmap ThreadPiece() {
  SpriteBitmap piece{107, 120, std::vector<int>(107 * 120, SpriteBitmap::kClear)};
  for (int x = 0; x < 107; ++x) {
    piece.pixels[60 * 107 + x] = kThread;
  }
  return piece;
}

class FrameOnX : public InGameTest {
 protected:
  void SetUp() override { ASSERT_TRUE(screen_.ready()) << "Xvfb did not start"; }
  ~FrameOnX() override {
    SetFrameOutput({});
    std::memcpy(GamePalette, palette_, sizeof palette_);
    UnderHarness = harness_;
    PointerVisible = 0;
  }

  // The shown colour of `colour` (6-bit palette entries times 4).
  static uint32_t Shown(uint8_t colour) {
    const uint8_t* p = GamePalette + 3 * colour;
    return uint32_t(p[0] * 4) << 16 | uint32_t(p[1] * 4) << 8 | uint32_t(p[2] * 4);
  }
  // The X screen's pixel once it shows `expected` or ten seconds passed, presenting again.
  uint32_t PixelShown(int x, int y, uint32_t expected) {
    uint32_t seen = screen_.Pixel(x, y);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen != expected && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      PresentGameFrame();
      seen = screen_.Pixel(x, y);
    }
    return seen;
  }

  XvfbScreen screen_{640, 480};
  ScopedEnv display_{"DISPLAY", screen_.display().c_str()};
  ScopedEnv driver_{"SDL_VIDEODRIVER", "x11"};
  ScopedEnv renderer_{"SDL_RENDER_DRIVER", "software"};
  uint8_t palette_[768] = {};
  bool harness_ = UnderHarness;
};

TEST_F(FrameOnX, TheLayersOfAFlyingFrameReachTheWindow) {
  std::memcpy(palette_, GamePalette, sizeof palette_);
  for (int c = 0; c < 256; ++c) {
    GamePalette[3 * c] = uint8_t(c % 64);
    GamePalette[3 * c + 1] = uint8_t((c * 5) % 64);
    GamePalette[3 * c + 2] = uint8_t((c * 11) % 64);
  }
  std::unique_ptr<ScopedPlatform> platform;
  {
#if defined(VELKOR_ASAN_BUILD)
    __lsan::ScopedDisabler noLeakChecks;  // SDL's X11 start-up keeps allocations of its own
#endif
    platform = std::make_unique<ScopedPlatform>();
  }
  UnderHarness = false;
  ConfigGlobals.maxGameFps = 0;
  SetFrameOutput({});
  SetPalette(GamePalette);
  InstalledScreen frame(640, 480);
  ScreenMode = 8;

  SpriteBook webs(40);
  for (int i = 1; i <= 26; ++i) {
    webs.Put(i, ThreadPiece());
  }
  SpriteBook font(200);
  for (int c = 0; c <= 128; ++c) {  // descriptor 0 too: a font without it counts as unloaded
    font.Solid(c, 6, 10);
  }
  SpriteBook pointers(4);
  pointers.Solid(0, 16, 16);
  std::vector<uint8_t> colours(0x1000, 0x44);
  WebSprites = webs.data();
  // FONT1, which the overlay selects, and the in-game font (its second copy).
  SpriteDescriptor*& font1 = *FontTable[1].descriptors;
  SpriteDescriptor* const savedFont1 = font1;
  font1 = font.data();
  const uint32_t savedKind = FontSetKind;
  FontSetKind = 1;
  *SpriteSetTable[kMenuSpriteList].descriptors = pointers.data();
  ColourData = colours.data();
  BorderColour = kBorder;
  ActiveGameRender = std::make_unique<FlatRenderer>();
  D41A0_0.m_GameSettings.m_Graphics.m_wViewPortSize = 34;
  LocalWizard().mobilizeCounter_0x14E_334 = 1;
  Local().ShowDebugTextFlag_0x005_2BE0_11235 = 0x48;
  DebugSelectedThing = kWizardThing;
  ExternalControlMode = 7;
  SetPlayerMenuState(Local(), 0, false, 1);  // the flight pointer
  SetPointerPosition(400, 300);
  PointerVisible = 1;

  DrawGameFrame();
  DrawDebugScreen();
  PresentGameFrame();

  EXPECT_EQ(PixelShown(20, 240, Shown(kBorder)), Shown(kBorder)) << "the border left of the view";
  EXPECT_EQ(PixelShown(320, 400, Shown(kView)), Shown(kView)) << "the 3D view";
  EXPECT_EQ(PixelShown(200, 60, Shown(kThread)), Shown(kThread)) << "a web thread";
  EXPECT_NE(PixelShown(322, 4, Shown(kBorder)), Shown(kBorder)) << "a label at x 320";
  EXPECT_NE(PixelShown(12, 76, Shown(kBorder)), Shown(kBorder)) << "a label at x 10";
  const uint32_t pointer = Shown(SpriteSetWriter::IndexColour(0));
  EXPECT_EQ(PixelShown(404, 304, pointer), pointer) << "the flight pointer";
  font1 = savedFont1;
  FontSetKind = savedKind;
}

}  // namespace
