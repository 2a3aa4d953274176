// One in-level frame in layers: which layers the local player's menu state draws, in which
// order and with which arguments, at each screen size and scale; the webs, the separators and
// the view port of the map; the renderer comparison of --test_renderers.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/program_clock.h"
#include "engine/world/update_all_things.h"
#include "tests/support/log_capture.h"
#include "tests/support/sprite_book.h"
#include "tests/support/terrain_scene.h"
#include "tests/support/thing_scene.h"
#include "tests/ui/draw_fixture.h"
#include "tests/ui/ingame_fixture.h"

namespace {

// Joins the name and each number with single spaces, so Text("icon", {510, 2, 20, 1}) gives "icon
// 510 2 20 1"; the tests compare these strings with expected lists.
std::string Text(const std::string& name, std::initializer_list<long> args) {
  std::string s = name;
  for (long a : args) {
    s += " " + std::to_string(a);
  }
  return s;
}

// A renderer that logs its draws and paints chosen screen pixels in its colour.
class RecordingRenderer : public GameRenderInterface {
 public:
  // The log is held by reference and must outlive the renderer; the pixels are indices into
  // ScreenBuffer.
  RecordingRenderer(std::vector<std::string>& log, RendererKind kind, uint8_t colour,
                    std::vector<int> pixels)
      : log_(log), kind_(kind), colour_(colour), pixels_(std::move(pixels)) {}
  // Logs all seven view arguments, then paints each listed pixel in this renderer's colour; two
  // renderers with different lists leave different screens for the comparison to count.
  void DrawWorld(uint16_t x, uint16_t y, uint16_t yaw, uint16_t z, int16_t pitch, uint16_t roll,
                 int16_t fov) override {
    log_.push_back(Text("world", {x, y, yaw, z, pitch, roll, fov}));
    for (int p : pixels_) {
      ScreenBuffer[p] = colour_;
    }
  }
  // Read by the fixture's renderer-kind hook, which casts every active renderer to a
  // RecordingRenderer.
  RendererKind kind() const { return kind_; }

 private:
  std::vector<std::string>& log_;
  RendererKind kind_;
  uint8_t colour_;
  std::vector<int> pixels_;
};

// Installs a FrameCalls set whose entries each log one line instead of drawing, so a frame becomes
// a list of strings in call order; calls_ is declared last, so the log and the pixel lists its
// lambdas capture are built before it.
class GameFrameTest : public InGameTest {
 protected:
  GameFrameTest()
      : calls_(FrameCalls{
            [this](uint8_t size) { Log(Text("viewport", {size})); },
            [this](int16_t x, int16_t y, const SpriteDescriptor& s, uint8_t scale) {
              // Logs the descriptor's width, which the web test uses to tell the pieces apart.
              Log(Text("sprite", {x, y, s.width, scale}));
            },
            MapLayer("terrain"),
            MapLayer("terrain-stereo"),
            MapLayer("things"),
            MapLayer("things-stereo"),
            MapLayer("markers"),
            [this](int font) { Log(Text("font", {font})); },
            [this](int16_t x, int16_t y, Thing& spell, uint8_t scale) {
              // Logs the spell thing's word_0x1A_26; the constructor sets it to the thing's own
              // index, so "icon 510 2 20 1" names thing 20.
              Log(Text("icon", {x, y, spell.word_0x1A_26, scale}));
            },
            [this](Thing&, uint8_t scale) { Log(Text("topbar", {scale})); },
            [this] { Log("message-panel"); },
            [this](uint8_t scale) { Log(Text("pause", {scale})); },
            [this](uint8_t scale) { Log(Text("options", {scale})); },
            [this](uint8_t scale) { Log(Text("volume", {scale})); },
            [this](int16_t x, int16_t y, uint8_t scale) {
              Log(Text("confirm", {x, y, scale}));
            },
            [this](int16_t x, int16_t y, uint8_t scale) {
              Log(Text("lines", {x, y, scale}));
            },
            [this] { Log("spell-panel"); },
            [this](uint8_t scale) { Log(Text("scores", {scale})); },
            [this](uint8_t scale) { Log(Text("objective", {scale})); },
            [this](const char* text, int16_t x, int16_t y, uint8_t colour, uint8_t scale) {
              Log(Text(std::string("text ") + text, {x, y, colour, scale}));
            },
            [this](uint16_t x0, uint16_t, uint16_t y1, uint8_t colour) {
              Log(Text("separator", {x0, y1, colour}));
            },
            [this](uint16_t x0, uint16_t, uint16_t y1, uint8_t colour) {
              Log(Text("separator-low", {x0, y1, colour}));
            },
            [](const GameRenderInterface& r) {
              return static_cast<const RecordingRenderer&>(r).kind();
            },
            [this](const GameRenderInterface& active) -> std::unique_ptr<GameRenderInterface> {
              const RendererKind kind = static_cast<const RecordingRenderer&>(active).kind();
              return std::make_unique<RecordingRenderer>(
                  log_, kind == RendererKind::HD ? RendererKind::Original : RendererKind::HD,
                  kOtherColour, otherPixels_);
            },
            [this](RendererKind kind) -> std::unique_ptr<GameRenderInterface> {
              Log(std::string("rebuilt ") + (kind == RendererKind::HD   ? "HD"
                                             : kind == RendererKind::NG ? "NG"
                                                                        : "Original"));
              return std::make_unique<RecordingRenderer>(log_, kind, kActiveColour, activePixels_);
            },
            [this](int width, int height, const uint8_t*, const uint8_t* buffer,
                   const std::string& name) {
              Log(Text("dump " + name, {width, height, buffer == ScreenBuffer}));
            },
        }) {
    // Every colour entry is 0 except the first, which is 0xC5.
    colours_.fill(0);
    colours_[0] = 0xC5;
    ColourData = colours_.data();
    // The border colour 0x4B is the value the border-fill test counts.
    BorderColour = 0x4B;
    D41A0_0.m_GameSettings.m_Display.m_wMiniMap = 1;
    D41A0_0.m_GameSettings.m_Display.m_wTopBar = 1;
    D41A0_0.m_GameSettings.m_Graphics.m_wViewPortSize = 30;
    // View record 1 supplies kWorld's position and rotation.
    ViewRecord& view = Local().struct_0x1d1_2BDE_11695[1];
    view.axis_2BDE_11695 = {1000, 2000, 300};
    view.rotation__2BDE_11701 = {700, 5, 6, 90};
    // The left and right hands select spell slots 2 and 3, which hold things 20 and 21.
    SpellBook& book = LocalWizard().str_611;
    book.SpellIndexLeft_0x451_1105 = 2;
    book.SpellIndexRight_0x453_1107 = 3;
    book.array_0x333_819x.SpellEnabled[2] = 20;
    book.array_0x333_819x.SpellEnabled[3] = 21;
    ThingAt(20).word_0x1A_26 = 20;
    ThingAt(21).word_0x1A_26 = 21;
    Activate(RendererKind::Original);
  }

  static constexpr uint8_t kActiveColour = 0x10;
  static constexpr uint8_t kOtherColour = 0x20;

  void Activate(RendererKind kind) {
    ActiveGameRender =
        std::make_unique<RecordingRenderer>(log_, kind, kActiveColour, activePixels_);
  }
  void Log(const std::string& line) { log_.push_back(line); }

  // Builds the logger shared by the five map layers; each logs its name and all nine arguments in
  // order.
  MapLayerCall MapLayer(const std::string& name) {
    return [this, name](int16_t x0, int16_t y0, uint16_t cx, uint16_t cy, uint16_t w, uint16_t h,
                        uint16_t heading, uint16_t zoom, uint8_t last) {
      Log(Text(name, {x0, y0, cx, cy, w, h, heading, zoom, last}));
    };
  }

  // Each test clears log_ before the frame it checks.
  std::vector<std::string> log_;
  std::vector<int> activePixels_;
  std::vector<int> otherPixels_;
  std::array<uint8_t, 0x1000> colours_{};

 private:
  ScopedFrameCalls calls_;
};

// One frame to draw: the menu state, whether the wizard is dead, the screen size, ScreenMode, the
// UI scale, the view-port size and the exact lines expected.
struct FrameCase {
  const char* name;
  uint8_t state;
  bool dead;
  int width, height;
  uint8_t screenMode, uiScale;
  uint8_t viewSize;
  std::vector<std::string> calls;
};

// The fourth number is the stored height plus 128, modulo 65536: 300 gives 428 here, and 65500
// gives 92 in TheEyeHeightWrapsAt16Bits.
const char* const kWorld = "world 1000 2000 700 428 5 6 90";

// Concatenates the parts in the order given.
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) {
    all.insert(all.end(), p.begin(), p.end());
  }
  return all;
}

TEST_F(GameFrameTest, EachStateDrawsItsLayersInOrder) {
  const std::vector<std::string> view30 = {"viewport 30", kWorld};
  // The HUD: the mini-map's three layers at 128 x 128, then the font, the two hand icons at x 510
  // and 574, and the top bar; every dead case leaves all of these out.
  const std::vector<std::string> hud = {"terrain 0 0 1000 2000 128 128 700 256 0",
                                        "things 0 0 1000 2000 128 128 700 256 1",
                                        "markers 0 0 1000 2000 128 128 700 256 1",
                                        "font 3",
                                        "icon 510 2 20 1",
                                        "icon 574 2 21 1",
                                        "topbar 1"};
  const std::vector<std::string> lines = {"lines 132 50 1"};
  // In the map states the map's terrain and things come first at 382 x 400, then the world, two
  // separators in colour 197 and the view port, with the markers last.
  const std::vector<std::string> map640 = {"terrain 0 0 1000 2000 382 400 700 204 1",
                                           "things 0 0 1000 2000 382 400 700 204 1",
                                           kWorld,
                                           "separator 384 480 197",
                                           "separator 382 400 197",
                                           "viewport 30",
                                           "markers 0 0 1000 2000 382 400 700 204 1"};
  const std::vector<std::string> end = {"font 3"};
  // At 1280 x 960 with scale 2 every HUD place doubles: the icons move from 510 and 574 to 1020
  // and 1148, and the lines from 132 50 to 264 100; a dead frame at 640 x 480 with scale 2 set
  // still logs scale 1; states 1, 2, 4, 15 and 255 log only the closing font call.
  const std::vector<FrameCase> cases = {
      {"flying", 0, false, 640, 480, 8, 1, 30, Joined({view30, hud, {"pause 1"}, lines, end})},
      {"flying dead", 0, true, 640, 480, 8, 1, 30, Joined({view30, {"pause 1"}, end})},
      {"confirm dead moves to the corner", 13, true, 640, 480, 8, 1, 30,
       Joined({view30, {"confirm 6 6 1"}, end})},
      {"confirm", 13, false, 640, 480, 8, 1, 30,
       Joined({view30, hud, {"confirm 132 50 1"}, lines, end})},
      {"message panel", 3, false, 640, 480, 8, 1, 30,
       Joined({view30, hud, {"message-panel", "pause 1"}, lines, end})},
      {"message panel dead", 3, true, 640, 480, 8, 1, 30, Joined({view30, {"pause 1"}, end})},
      {"spell panel", 5, false, 640, 480, 8, 1, 30,
       Joined({view30, hud, {"pause 1"}, lines, {"spell-panel"}, end})},
      {"options dead", 9, true, 640, 480, 8, 1, 30, Joined({view30, {"options 1"}, end})},
      {"volume at 1280 x 960, scale 2",
       10,
       false,
       1280,
       960,
       8,
       2,
       40,
       {"viewport 40", kWorld, "terrain 0 0 1000 2000 256 256 700 128 0",
        "things 0 0 1000 2000 256 256 700 128 2", "markers 0 0 1000 2000 256 256 700 128 2",
        "font 3", "icon 1020 4 20 2", "icon 1148 4 21 2", "topbar 2", "volume 2", "pause 2",
        "lines 264 100 2", "font 3"}},
      {"volume dead at 640 x 480 with scale 2 set", 10, true, 640, 480, 8, 2, 30,
       Joined({view30, {"volume 1", "pause 1"}, end})},
      {"map", 6, false, 640, 480, 8, 1, 30, Joined({map640, {"pause 1", "lines 6 6 1"}, end})},
      {"map with scores", 7, false, 640, 480, 8, 1, 30,
       Joined({map640, {"scores 1", "lines 6 6 1"}, end})},
      {"map options", 11, false, 640, 480, 8, 1, 30,
       Joined({map640, {"options 1", "lines 6 6 1"}, end})},
      {"map volume", 12, false, 640, 480, 8, 1, 30,
       Joined({map640, {"volume 1", "pause 1", "lines 6 6 1"}, end})},
      {"map confirm, dead or not", 14, true, 640, 480, 8, 1, 30,
       Joined({map640, {"confirm 6 6 1", "lines 6 6 1"}, end})},
      {"map spell panel at 1920 x 1080, scale 2",
       8,
       false,
       1920,
       1080,
       8,
       2,
       30,
       {"terrain 0 0 1000 2000 766 800 700 102 1", "things 0 0 1000 2000 766 800 700 102 2", kWorld,
        "separator 768 1080 197", "separator 766 800 197", "viewport 30",
        "markers 0 0 1000 2000 766 800 700 102 2", "pause 2", "spell-panel", "lines 6 6 2",
        "font 3"}},
      {"map with scores in the 320 x 200 mode",
       7,
       false,
       320,
       200,
       1,
       1,
       30,
       {"terrain 0 0 1000 2000 382 400 700 204 1", "things 0 0 1000 2000 382 400 700 204 1", kWorld,
        "separator-low 384 480 197", "separator-low 382 400 197", "viewport 30",
        "markers 0 0 1000 2000 382 400 700 204 1", "scores 1", "lines 6 6 1", "font 3"}},
      {"state 1", 1, false, 640, 480, 8, 1, 30, end},
      {"state 2", 2, false, 640, 480, 8, 1, 30, end},
      {"state 4", 4, false, 640, 480, 8, 1, 30, end},
      {"state 15", 15, false, 640, 480, 8, 1, 30, end},
      {"state 255", 255, false, 640, 480, 8, 1, 30, end},
  };
  // Each case gets a fresh screen filled with 0x33 and sets the globals the frame reads; log_ is
  // cleared so that only this frame's lines are compared.
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    InstalledScreen screen(c.width, c.height, 0x33);
    ScreenMode = c.screenMode;
    ConfigGlobals.gameUiScale = c.uiScale;
    Local().MenuState_0x3DF_2BE4_12221 = c.state;
    // A negative dword_0x8 makes the wizard count as dead, and 100 as alive.
    Wizard().dword_0x8 = c.dead ? -1 : 100;
    D41A0_0.m_GameSettings.m_Graphics.m_wViewPortSize = c.viewSize;
    log_.clear();
    DrawGameFrame();
    EXPECT_EQ(log_, c.calls);
    EXPECT_TRUE(screen.target.GuardsIntact());
  }
}

TEST_F(GameFrameTest, TheViewSizeDecidesTheBorderFillAndTheMapAlwaysFills) {
  struct Case {
    uint8_t state, viewSize, screenMode;
    int width, height;
    uint8_t corner;      // the first pixel after the frame
    std::size_t filled;  // bytes from the start that hold the border colour
  };
  // With view size 30 the whole screen, 640 * 480 bytes, takes the border colour 0x4B; sizes 40
  // and 44 leave the first pixel at the fill value 0x33 and write no 0x4B; map state 6 fills the
  // screen even at size 40, and the 320 x 200 mode fills all 64000 bytes.
  for (const Case& c : std::vector<Case>{{0, 40, 8, 640, 480, 0x33, 0},
                                         {0, 30, 8, 640, 480, 0x4B, 640 * 480},
                                         {0, 44, 8, 640, 480, 0x33, 0},
                                         {6, 40, 8, 640, 480, 0x4B, 640 * 480},
                                         {0, 30, 1, 320, 200, 0x4B, 64000}}) {
    SCOPED_TRACE(int(c.viewSize));
    InstalledScreen screen(c.width, c.height, 0x33);
    ScreenMode = c.screenMode;
    Local().MenuState_0x3DF_2BE4_12221 = c.state;
    D41A0_0.m_GameSettings.m_Graphics.m_wViewPortSize = c.viewSize;
    DrawGameFrame();
    EXPECT_EQ(screen.target.at(0, 0), c.corner);
    EXPECT_EQ(std::size_t(std::count(screen.target.pixels(),
                                     screen.target.pixels() + screen.target.size(), 0x4B)),
              c.filled);
    EXPECT_TRUE(screen.target.GuardsIntact());
  }
}

TEST_F(GameFrameTest, TheMapsNarrowViewStandsRightOfTheMap) {
  struct Case {
    int width, height;
    uint8_t screenMode, uiScale;
    int offset, viewWidth, viewHeight;
  };
  // At 640 wide the offset of 384 leaves 640 - 384 = 256 for the view; at 1920 the offset is 384
  // at scale 1 and 768 at scale 2, leaving 1536 and 1152; the 320 x 200 mode uses 192 and 128; the
  // height and the pitch are the screen's.
  for (const Case& c : std::vector<Case>{{640, 480, 8, 1, 384, 256, 480},
                                         {1920, 1080, 8, 1, 384, 1536, 1080},
                                         {1920, 1080, 8, 2, 768, 1152, 1080},
                                         {320, 200, 1, 1, 192, 128, 200}}) {
    SCOPED_TRACE(c.width * 10 + c.uiScale);
    InstalledScreen screen(c.width, c.height);
    ScreenMode = c.screenMode;
    ConfigGlobals.gameUiScale = c.uiScale;
    Local().MenuState_0x3DF_2BE4_12221 = 6;
    DrawGameFrame();
    EXPECT_EQ(ViewPort.ViewOffset, c.offset);
    EXPECT_EQ(ViewPort.ViewPointer, ScreenBuffer + c.offset);
    EXPECT_EQ(ViewPort.ViewWidth, c.viewWidth);
    EXPECT_EQ(ViewPort.ViewHeight, c.viewHeight);
    EXPECT_EQ(ViewPort.ViewPitch, c.width);
  }
}

// With only the right hand's timer set, the map draws only that hand's icon, thing 21 at x 574.
TEST_F(GameFrameTest, TheMapShowsAHandsIconOnlyWhileItsNameTimerRuns) {
  InstalledScreen screen(640, 480);
  Local().MenuState_0x3DF_2BE4_12221 = 6;
  RightSpellNameTimer = 3;
  DrawGameFrame();
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "icon 574 2 21 1"), 1);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "icon 510 2 20 1"), 0);
}

// With the mini-map and top bar off, the frame logs no HUD layers or icons, and the objective box
// counter adds "objective 1" after the lines.
TEST_F(GameFrameTest, TheObjectiveBoxAndTheStereoMapsFollowTheirSwitches) {
  InstalledScreen screen(640, 480);
  D41A0_0.byte_counter_current_objective_box_0x36E04 = 2;
  D41A0_0.m_GameSettings.m_Display.m_wMiniMap = 0;
  D41A0_0.m_GameSettings.m_Display.m_wTopBar = 0;
  DrawGameFrame();
  EXPECT_EQ(log_, (std::vector<std::string>{"viewport 30", kWorld, "font 3", "pause 1",
                                            "lines 132 50 1", "objective 1", "font 3"}));
  log_.clear();
  Local().MenuState_0x3DF_2BE4_12221 = 6;
  // Stereo is reset right after the frame so that later frames draw without it; in the map its
  // terrain and things variants replace the plain ones.
  StereoMode() = 1;
  DrawGameFrame();
  StereoMode() = 0;
  EXPECT_EQ(log_.at(0), "terrain-stereo 0 0 1000 2000 382 400 700 204 1");
  EXPECT_EQ(log_.at(1), "things-stereo 0 0 1000 2000 382 400 700 204 1");
}

TEST_F(GameFrameTest, TheWebsTileTheViewPieceByPiece) {
  SpriteBook web(40);
  // Sprites 1 to 26 are 101 to 126 wide and 120 high, so each logged width names its piece.
  for (int i = 1; i <= 26; ++i) {
    web.Solid(i, 100 + i, 120);
  }
  WebSprites = web.data();
  struct Case {
    int width, height;
    uint8_t screenMode;
    int pieces;
    std::vector<std::string> firstRow;
    std::string lastPiece;
  };
  // Each piece starts one pixel after the previous one ends: 0, then 0 + 101 + 1 = 102, then 102 +
  // 102 + 1 = 205; at 1024 x 768 the same layout moves to 192, 144, which is (1024 - 640) / 2 and
  // (768 - 480) / 2.
  const std::vector<Case> cases = {
      {640,
       480,
       8,
       24,
       {"sprite 0 0 101 1", "sprite 102 0 102 1", "sprite 205 0 103 1", "sprite 309 0 104 1",
        "sprite 414 0 105 1", "sprite 520 0 106 1"},
       "sprite 610 360 124 1"},
      {320,
       200,
       1,
       8,
       {"sprite 0 0 101 1", "sprite 102 0 102 1", "sprite 205 0 103 1", "sprite 309 0 104 1"},
       "sprite 321 120 108 1"},
      {1024,
       768,
       8,
       24,
       {"sprite 192 144 101 1", "sprite 294 144 102 1", "sprite 397 144 103 1",
        "sprite 501 144 104 1", "sprite 606 144 105 1", "sprite 712 144 106 1"},
       "sprite 802 504 124 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    InstalledScreen screen(c.width, c.height);
    ScreenMode = c.screenMode;
    // A mobilizeCounter_0x14E_334 of 1 makes the frame draw the webs; with 0 it draws none.
    LocalWizard().mobilizeCounter_0x14E_334 = 1;
    log_.clear();
    DrawGameFrame();
    std::vector<std::string> sprites;
    std::copy_if(log_.begin(), log_.end(), std::back_inserter(sprites),
                 [](const std::string& l) { return l.rfind("sprite", 0) == 0; });
    ASSERT_EQ(int(sprites.size()), c.pieces);
    EXPECT_EQ(std::vector<std::string>(sprites.begin(), sprites.begin() + c.firstRow.size()),
              c.firstRow);
    EXPECT_EQ(sprites.back(), c.lastPiece);
  }
  log_.clear();
  LocalWizard().mobilizeCounter_0x14E_334 = 0;
  {
    InstalledScreen screen(640, 480);
    DrawGameFrame();
  }
  EXPECT_EQ(std::count_if(log_.begin(), log_.end(),
                          [](const std::string& l) { return l.rfind("sprite", 0) == 0; }),
            0);
  // Clearing sprite 1 leaves the other 25 in place, yet no piece is drawn.
  web.Clear(1);
  LocalWizard().mobilizeCounter_0x14E_334 = 1;
  log_.clear();
  {
    InstalledScreen screen(640, 480);
    DrawGameFrame();
  }
  EXPECT_EQ(std::count_if(log_.begin(), log_.end(),
                          [](const std::string& l) { return l.rfind("sprite", 0) == 0; }),
            0)
      << "a set without its first piece is not loaded";
}

TEST_F(GameFrameTest, TheHelpAndTooltipBoxesFollowTheScreen) {
  struct Case {
    int width, height;
    int16_t helpMaxX, helpMaxY, heightLimit, tipMaxX, tipMaxY;
  };
  // The 320 x 200 mode gets the same limits as 640 x 480; at 1024 x 768 the X limits grow by 384
  // and the Y limits by 288: 600 + 384 = 984, 260 + 288 = 548, 400 + 288 = 688.
  for (const Case& c : std::vector<Case>{{640, 480, 600, 260, 400, 610, 370},
                                         {320, 200, 600, 260, 400, 610, 370},
                                         {1024, 768, 984, 548, 688, 994, 658}}) {
    SCOPED_TRACE(c.width);
    InstalledScreen screen(c.width, c.height);
    ScreenMode = c.width == 320 ? 1 : 8;
    // The two boxes get different MinX values, so the tooltip's expected 7 shows that it was
    // copied from the help box.
    HelpState.HelpBox.MinX = 7;
    HelpState.TooltipBox.MinX = 9;
    DrawGameFrame();
    const TextBox& help = HelpState.HelpBox;
    const TextBox& tip = HelpState.TooltipBox;
    EXPECT_EQ(help.MaxX, c.helpMaxX);
    EXPECT_EQ(help.MaxY, c.helpMaxY);
    EXPECT_EQ(help.HeightLimit, c.heightLimit);
    EXPECT_EQ(tip.MaxX, c.tipMaxX);
    EXPECT_EQ(tip.MaxY, c.tipMaxY);
    EXPECT_EQ(tip.MinX, 7) << "kept: the tooltip box is the help box's copy";
    EXPECT_EQ(tip.HeightLimit, c.heightLimit);
  }
}

// With help on, the locked kind-2 entry keeps its target and its 0x80 bit while its low byte goes
// from 0xFF to 0xA7; the loose kind-8 entry becomes 0x00A0 and loses its target; the kind-1 entry
// is left alone, and HelpFlagsB drops from 0x03 to 0x01.
TEST_F(GameFrameTest, TheMapHoverEntriesAreRenewedWhileTheHelpIsOn) {
  InstalledScreen screen(640, 480);
  GameOptions.help = 1;
  HelpEntry& locked = HelpEntryTable[18];  // kind 2
  HelpEntry& loose = HelpEntryTable[81];   // kind 8
  HelpEntry& other = HelpEntryTable[1];    // kind 1
  locked.flags = 0x80FF;
  locked.target = &Wizard();
  loose.flags = 0x00F8;
  loose.target = &Wizard();
  other.flags = 0x00FF;
  HelpState.HelpFlagsB = 0x03;
  DrawGameFrame();
  // The unary plus promotes the flags to int, so they compare and print as numbers.
  EXPECT_EQ(+locked.flags, 0x80A7);
  EXPECT_EQ(static_cast<Thing*>(locked.target), &Wizard());
  EXPECT_EQ(+loose.flags, 0x00A0);
  EXPECT_EQ(static_cast<Thing*>(loose.target), nullptr);
  EXPECT_EQ(+other.flags, 0x00FF);
  EXPECT_EQ(HelpState.HelpFlagsB, 0x01);
}

// 65500 + 128 = 65628, which wraps to 92 in 16 bits.
TEST_F(GameFrameTest, TheEyeHeightWrapsAt16Bits) {
  InstalledScreen screen(640, 480);
  Local().struct_0x1d1_2BDE_11695[1].axis_2BDE_11695.z = 65500;
  DrawGameFrame();
  EXPECT_EQ(log_.at(1), "world 1000 2000 700 92 5 6 90");
}

// --- The renderer comparison

struct ComparisonCase {
  const char* name;
  RendererKind active;
  uint8_t state;
  // The number of pixels in which the comparison renderer differs; calls lists the world, dump and
  // rebuilt lines from the first world line on.
  int differences;
  std::vector<std::string> calls;  // from the first draw on
};

// With test_renderers on, each frame is drawn by the active renderer and then by the comparison
// renderer, both buffers are dumped with the comparison renderer's first, RenderTestFrame goes
// from 16 to 17, and the active kind is rebuilt at the end; level-named dumps appear only in the
// HD case.
TEST_F(GameFrameTest, TheComparisonCountsDumpsAndRestoresTheRenderer) {
  CommandLineOptions.test_renderers = 1;
  CommandLineOptions.set_level = 3;
  ScopedLogCapture capture;
  const std::vector<ComparisonCase> cases = {
      {"Original active, no differences",
       RendererKind::Original,
       0,
       0,
       {kWorld, kWorld, "dump ScreenBuffer_HD.bmp 640 480 1",
        "dump ScreenBuffer_Original.bmp 640 480 0", "rebuilt Original"}},
      {"HD active, 3 differences in the view",
       RendererKind::HD,
       0,
       3,
       {kWorld, kWorld, "dump ScreenBuffer_Original.bmp 640 480 1",
        "dump ScreenBuffer_HD.bmp 640 480 0",
        "dump Level-3-Frame-17-ScreenBuffer_Original.bmp 640 480 1",
        "dump Level-3-Frame-17-ScreenBuffer_HD.bmp 640 480 0", "rebuilt HD"}},
      {"NG active, 3 differences in the map",
       RendererKind::NG,
       6,
       3,
       {kWorld, kWorld, "dump ScreenBuffer_HD.bmp 640 480 1",
        "dump ScreenBuffer_Original.bmp 640 480 0", "rebuilt NG"}},
  };
  // The difference count for level 3 is not reset between cases, so the expected value is a
  // running total: 0, then 3, then 6.
  int32_t total = 0;
  for (const ComparisonCase& c : cases) {
    SCOPED_TRACE(c.name);
    InstalledScreen screen(640, 480);
    Activate(c.active);
    activePixels_ = {0, 1, 2, 3};
    // The other renderer paints nothing, or pixels 1..3 in its own colour: 3 differ.
    otherPixels_ = c.differences == 0 ? std::vector<int>{} : std::vector<int>{1, 2, 3};
    Local().MenuState_0x3DF_2BE4_12221 = c.state;
    RenderTestFrame = 16;
    log_.clear();
    DrawGameFrame();
    EXPECT_EQ(RenderTestFrame, 17u);
    EXPECT_EQ(DrawnFrameCount(), 17);
    // Lines before the first world line, and every line that is not a world, dump or rebuilt line,
    // are dropped before comparing.
    std::vector<std::string> fromDraw(std::find(log_.begin(), log_.end(), kWorld), log_.end());
    fromDraw.erase(std::remove_if(fromDraw.begin(), fromDraw.end(),
                                  [](const std::string& l) {
                                    return l.rfind("world", 0) != 0 && l.rfind("dump", 0) != 0 &&
                                           l.rfind("rebuilt", 0) != 0;
                                  }),
                   fromDraw.end());
    EXPECT_EQ(fromDraw, c.calls);
    total += c.differences;
    EXPECT_EQ(RenderTestTable[3].Differences, total);
    // The active renderer has the same kind after the frame as before it.
    EXPECT_EQ(static_cast<RecordingRenderer&>(*ActiveGameRender).kind(), c.active);
    // The difference line is logged only in cases that have differences.
    EXPECT_EQ(capture.sink().Contains("Differences between HD and Original renderer in frame 17: " +
                                      std::to_string(c.differences)),
              c.differences > 0);
  }
}

// A player wizard's life bar lies on a background that the HD renderer takes from the first
// byte of its palette and the 1995 renderer from the level's CLR data: the comparison counts
// the background pixels the bar leaves showing, with the real renderers in a real scene.
TEST_F(GameFrameTest, TheComparisonCountsTheLifeBarBackground) {
  struct Case {
    const char* name;
    bool samePalette;
    int32_t maxLife, life;
    // Expected counts: 2 * (42 - 25) = 34 background pixels at 60 of 100 life, none at full life,
    // 2 * 42 = 84 with no maximum life, and none when the palette's first byte equals
    // ColourData[0].
    int32_t differences;
  };
  // "Oswin": a box 44 wide, a bar of 42 x 2 of which 60 of 100 life cover 25 columns.
  const std::vector<Case> cases = {
      {"first bytes differ, 60 of 100 life", false, 100, 60, 2 * (42 - 25)},
      {"first bytes differ, full life", false, 100, 100, 0},
      {"first bytes differ, no maximum life: no bar", false, 0, 60, 2 * 42},
      {"first bytes equal", true, 100, 60, 0},
  };
  // The palette byte, the screen mode and the name switch are saved here and restored after the
  // loop.
  const uint8_t savedPalette = GamePalette[0];
  const uint16_t savedMode = ScreenMode;
  const auto savedNamesOff = WizardNamesOff;
  SpriteBook glyphs;
  // Glyph sprites 1 to 256 are all 8 x 10, one per character code.
  for (int c = 0; c < 256; ++c) {
    glyphs.Solid(c + 1, 8, 10);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThingScene scene(LevelKind::Day, 640, 480);
    TerrainScene terrain(32, SceneSettings{true, false, false, true});
    // Gives either real renderer type the scene's cache as Tmaps; any other renderer passes
    // through unchanged.
    const auto withTmaps = [&](std::unique_ptr<GameRenderInterface> r) {
      if (auto* hd = dynamic_cast<GameRenderHD*>(r.get())) {
        hd->Tmaps = &scene.cache();
      } else if (auto* original = dynamic_cast<GameRenderOriginal*>(r.get())) {
        original->Tmaps = &scene.cache();
      }
      return r;
    };
    // Real calls replace the fixture's loggers: the kind is found by dynamic type, the comparison
    // and rebuilt renderers come from the real factories, and the dump hook only counts
    // level-named dumps.
    FrameCalls real;
    real.rendererKind = [](const GameRenderInterface& r) {
      return dynamic_cast<const GameRenderHD*>(&r) != nullptr ? RendererKind::HD
                                                              : RendererKind::Original;
    };
    real.comparisonRenderer = [&](const GameRenderInterface& active) {
      return withTmaps(CreateComparisonRender(active));
    };
    real.rebuiltRenderer = [&](RendererKind kind) {
      return withTmaps(MakeGameRender(kind, ConfiguredHdSettings()));
    };
    int namedDumps = 0;
    real.dumpBufferBmp = [&](int, int, const uint8_t*, const uint8_t*, const std::string& name) {
      namedDumps += name.rfind("Level-3-Frame-", 0) == 0 ? 1 : 0;
    };
    ScopedFrameCalls comparison(std::move(real));
    ActiveGameRender = withTmaps(std::make_unique<GameRenderOriginal>());

    // The local player flies wizard 1, outside every cell; the labelled wizard stands four
    // cells ahead of the eye.
    Local().playerIndex_0x00a_2BE4_11240 = kWizardThing;
    Wizard().dword_0x8 = 100;
    Wizard().dword_0xA4_164x = &LocalWizard();
    D41A0_0.m_GameSettings.m_Graphics.m_wViewPortSize = 40;
    ViewRecord& view = Local().struct_0x1d1_2BDE_11695[1];
    view.axis_2BDE_11695 = {0x8080, 0x8080, 500};
    view.rotation__2BDE_11701 = {0, 0, 0, 146};
    ScreenMode = 8;
    CurrentFont = glyphs.data();
    WizardNamesOff = 0;
    std::strcpy(D41A0_0.array_0x2BDE[2].WizardName_0x39f_2BFA_12157, "Oswin");
    WizardRecord owner{};
    owner.playerColorIndex_0x38_56 = 2;
    scene.SetRecord(1, 20, 0, 160);
    Thing& wizard = ThingAt(2);
    wizard = Thing{};
    wizard.array_0x4C_76 = {0x8080, 0x8080 - 0x400, 0};
    wizard.word_0x5A_90 = 1;
    wizard.type_0x3F_63 = 3;
    wizard.dword_0xA4_164x = &owner;
    wizard.dword_0x4 = c.maxLife;
    wizard.dword_0x8 = c.life;
    terrain.PlaceThing(0x80, 0x80 - 4, 2);
    // The palette's first byte differs from ColourData[0] by one unless samePalette is set, and
    // this decides whether the bar's background counts as a difference.
    GamePalette[0] = static_cast<uint8_t>(ColourData[0] + (c.samePalette ? 0 : 1));
    // The scene's screen starts with the renderer test off.
    CommandLineOptions.test_renderers = 1;
    CommandLineOptions.set_level = 3;
    RenderTestTable[3].Differences = 0;

    DrawGameFrame();

    if (std::getenv("VELKOR_THING_PNG") != nullptr) {
      WriteViewPng(std::string("comparison_label_") + std::to_string(c.life));
    }
    EXPECT_EQ(RenderTestTable[3].Differences, c.differences);
    // The two level-named dumps come only from frames that have differences.
    EXPECT_EQ(namedDumps, c.differences > 0 ? 2 : 0);
    // After the frame the active renderer is still the Original type; it is released so that the
    // next case starts without one.
    ASSERT_NE(dynamic_cast<GameRenderOriginal*>(ActiveGameRender.get()), nullptr);
    ActiveGameRender.reset();
  }
  GamePalette[0] = savedPalette;
  ScreenMode = savedMode;
  WizardNamesOff = savedNamesOff;
}

TEST_F(GameFrameTest, WithoutTheRendererTestTheFrameCountStays) {
  InstalledScreen screen(640, 480);
  RenderTestFrame = 5;
  DrawGameFrame();
  EXPECT_EQ(RenderTestFrame, 5u);
  // Without the renderer test the world is drawn only once.
  EXPECT_EQ(std::count(log_.begin(), log_.end(), kWorld), 1);
}

// --- The debug overlay

class DebugOverlayTest : public GameFrameTest {
 protected:
  // Saves FontSetKind and the level number for the destructor; colour entries 3840, 15 and 255 are
  // set so that the text colours read 161 (0xA1), 15 and 255 in the log.
  DebugOverlayTest() : fontKind_(FontSetKind), level_(CurrentLevelNumber) {
    font_.Solid(34, 8, 12);
    CurrentFont = font_.data();
    FontSetKind = 1;
    colours_[3840] = 0xA1;
    colours_[15] = 0x0F;
    colours_[255] = 0xFF;
    CurrentLevelNumber = 7;
    D41A0_0.dword_0x35 = 990;
  }
  ~DebugOverlayTest() override {
    FontSetKind = fontKind_;
    CurrentLevelNumber = level_;
  }
  // Keeps only the text lines, in their order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    std::copy_if(log_.begin(), log_.end(), std::back_inserter(texts),
                 [](const std::string& l) { return l.rfind("text ", 0) == 0; });
    return texts;
  }

 private:
  SpriteBook font_{100};
  uint32_t fontKind_;
  int16_t level_;
};

// Bit 0x08 draws the panel and 0x40 the inspector, which needs a selected thing; both together
// give 25 + 14 = 39 lines, and a multiplayer game adds two transfer-rate lines to the panel.
TEST_F(DebugOverlayTest, TheBitsChooseThePanelAndTheInspector) {
  Thing& t = ThingAt(5);
  t.type_0x3F_63 = 3;
  t.subtype_0x40_64 = 0xFE;
  t.byte_0x45_69 = 4;
  t.dword_0x8 = 50;
  t.dword_0x4 = 60;
  t.array_0x4C_76 = {100, 200, 300};
  t.word_0x1A_26 = 5;
  t.word_0x28_40 = 9;
  // The inspector's first value line shows the thing's byte offset inside D41A0_0.
  const long at = reinterpret_cast<const char*>(&t) - reinterpret_cast<const char*>(&D41A0_0);
  struct Case {
    const char* name;
    uint8_t bits;
    uint16_t selected;
    bool multiplayer;
    std::size_t lines;
    std::vector<std::pair<std::size_t, std::string>> some;  // line index, text
  };
  const std::vector<Case> cases = {
      {"neither", 0, 5, false, 0, {}},
      {"inspector without a thing", 0x40, 0, false, 0, {}},
      {"panel",
       0x08,
       0,
       false,
       25,
       {{0, "text Product name 320 0 161 1"},
        {1, "text Tarnmoor 2 (Gloamreach) 320 12 15 1"},
        {5, "text 03:42:13 Sep 06 1995 320 60 15 1"},
        {11, "text 7 320 132 15 1"},
        {12, "text FPS 320 144 161 1"},
        {19, "text Thing 168, Active 9 320 228 15 1"},
        {24, "text 0/0 320 288 15 1"}}},
      {"panel in a multiplayer game",
       0x08,
       0,
       true,
       27,
       {{12, "text Transfer rate: 320 144 161 1"}, {13, "text 0 320 156 15 1"}}},
      {"inspector",
       0x40,
       5,
       false,
       14,
       {{0, "text THING 10 72 161 1"},
        {1, "text " + std::to_string(at) + " / 5 10 84 255 1"},
        {3, "text 3 / -2 / 4 10 108 255 1"},
        {5, "text 50 / 60 10 132 255 1"},
        {9, "text 100 / 200 / 300 10 180 255 1"},
        {11, "text 5 / 9 10 204 255 1"}}},
      {"both",
       0x48,
       5,
       false,
       39,
       {{0, "text Product name 320 0 161 1"}, {25, "text THING 10 72 161 1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Local().ShowDebugTextFlag_0x005_2BE0_11235 = c.bits;
    DebugSelectedThing = c.selected;
    GameModeFlags[kMultiplayerFlagByte] = c.multiplayer ? kMultiplayerFlag : 0;
    log_.clear();
    InstalledScreen screen(640, 480);
    DrawDebugScreen();
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), c.lines);
    for (const auto& [index, text] : c.some) {
      EXPECT_EQ(texts.at(index), text);
    }
    // The panel sets font 1 before anything else is logged.
    if (c.bits & 0x08) {
      EXPECT_EQ(log_.front(), "font 1");
    }
  }
}

TEST_F(DebugOverlayTest, TheRateIsTheTurnsOfTheLastWholeSecond) {
  InstalledScreen screen(640, 480);
  Local().ShowDebugTextFlag_0x005_2BE0_11235 = 0x08;
  const auto rate = [this](uint32_t turn) {
    Local().Turn_2BE0_11248 = turn;
    log_.clear();
    DrawDebugScreen();
    return Texts().at(13);
  };
  const uint64_t saved = StartClock;
  // Turns 130 and 150 fall in the same second and must give the same text; after the clock moves
  // back another 1000 ms, turn 160 shows 60, which is 160 - 100, the turn seen in second 5.
  StartClock = ProgramMillis() - 5500;  // second 5 for half a second
  rate(100);
  EXPECT_EQ(rate(130), rate(150)) << "within one second the rate stays";
  StartClock -= 1000;
  EXPECT_EQ(rate(160), "text 60 320 156 15 1");
  StartClock = saved;
}

TEST_F(DebugOverlayTest, TheDumpsGoToTheFolderTheWritersAreGiven) {
  std::vector<std::string> written;
  ScopedHook<bool(const std::string&, int, int, const uint8_t*, const uint8_t*)> buffer(
      ShellServices.writeBufferBmp,
      [&](const std::string& path, int w, int h, const uint8_t*, const uint8_t*) {
        written.push_back(Text(path, {w, h}));
        return true;
      });
  ScopedHook<bool(const std::string&, const uint8_t*)> palette(
      ShellServices.writePaletteBmp, [&](const std::string& path, const uint8_t*) {
        written.push_back(path);
        return true;
      });
  // The folder beside the executable is removed afterwards only if it did not exist before the
  // dump.
  const std::filesystem::path beside = GetExeDirectory() + "/BufferOut";
  const bool existed = std::filesystem::exists(beside);
  const uint8_t pixels[4] = {};
  DumpBufferBmp(2, 2, GamePalette, pixels, "a.bmp");
  if (!existed) {
    std::filesystem::remove(beside);
  }
  ASSERT_EQ(written.size(), 2u);
  EXPECT_NE(written[0].find("BufferOut/PaletteOut.bmp"), std::string::npos);
  EXPECT_NE(written[1].find("BufferOut/a.bmp 2 2"), std::string::npos);
}

// --- Values from saves, packets and options that pointed outside a record or table

TEST_F(GameFrameTest, DamagedValuesStayInsideTheirTables) {
  // Each case restores the game block, help state, options and ScreenMode from a clean state, then
  // damages one value, runs an action and checks the result.
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::function<void()> action;
    std::function<void()> check;
  };
  // Frames are drawn at 1920 x 1080 with scale 2, so the scaled places are the ones under check.
  const auto frame = [] {
    InstalledScreen screen(1920, 1080);
    ConfigGlobals.gameUiScale = 2;
    DrawGameFrame();
  };
  const auto count = [this](const std::string& prefix) {
    return std::count_if(log_.begin(), log_.end(),
                         [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  SpellBook& book = LocalWizard().str_611;
  const std::vector<Case> cases = {
      {"left hand -1, right hand 26: no icons",
       [&] {
         // Both hand indices lie outside the spell slots, so no icon is drawn.
         book.SpellIndexLeft_0x451_1105 = -1;
         book.SpellIndexRight_0x453_1107 = 26;
       },
       frame, [&] { EXPECT_EQ(count("icon"), 0); }},
      {"a spell thing index of 1,000: no icon",
       [&] { book.array_0x333_819x.SpellEnabled[2] = 1000; }, frame,
       [&] { EXPECT_EQ(count("icon"), 1); }},
      {"a wizard index of 1,000 is thing 0",
       [&] {
         // Index 1000 reads thing 0, which is made dead here, so the frame has no top bar.
         Local().playerIndex_0x00a_2BE4_11240 = 1000;
         ThingAt(0).dword_0x8 = -5;
         ThingAt(0).dword_0xA4_164x = nullptr;
       },
       frame, [&] { EXPECT_EQ(count("topbar"), 0) << "thing 0 is dead: the dead frame"; }},
      {"a view record index of 40 reads record 32",
       [&] {
         Local().ActPlayerIndex_0x00e_2BDE_11244 = 40;
         // Record 32 gets position 1, 2, 3, logged as "world 1 2 0 131": the height is 3 + 128.
         Local().struct_0x1d1_2BDE_11695[32].axis_2BDE_11695 = {1, 2, 3};
       },
       frame, [&] { EXPECT_EQ(count("world 1 2 0 131"), 1); }},
      {"a local slot of 9 is slot 0", [&] { D41A0_0.LevelIndex_0xc = 9; }, frame,
       [&] { EXPECT_EQ(count("topbar"), 1); }},
      {"menu state 255 draws nothing and reports nothing",
       [&] { Local().MenuState_0x3DF_2BE4_12221 = 255; }, frame,
       [&] { EXPECT_EQ(log_, std::vector<std::string>{"font 3"}); }},
      {"a current objective of 8 arms nothing",
       [&] {
         // With help on and entry 72 current, closing the panel with objective 8 leaves both help
         // fields at 0.
         GameOptions.help = 1;
         HelpState.HelpCurrentEntry = 72;
         D41A0_0.struct_0x3659C[0].substr_3659C.ObjectiveText_1 = 8;
       },
       [] { CloseGamePanel(); },
       [&] {
         EXPECT_EQ(HelpState.HelpFlagsA, 0);
         EXPECT_EQ(HelpState.HelpCurrentEntry, 0);
       }},
      {"a --set_level of 30 adds no difference",
       [&] {
         CommandLineOptions.test_renderers = 1;
         CommandLineOptions.set_level = 30;
         // Both renderers paint pixel 0 in different colours, so the buffers differ, yet no table
         // entry counts it while two Level-30 dumps are still written.
         activePixels_ = {0};
         otherPixels_ = {0};
       },
       [] {
         InstalledScreen screen(640, 480);
         DrawGameFrame();
       },
       [&] {
         for (const RenderTestRecord& r : RenderTestTable) {
           EXPECT_EQ(r.Differences, 0);
         }
         EXPECT_EQ(count("dump Level-30"), 2);
       }},
      {"the dead frame's slider is scaled as its drag",
       [&] {
         // The dead volume frame at scale 2 logs "volume 2", as the map's volume state does.
         Local().MenuState_0x3DF_2BE4_12221 = 10;
         Wizard().dword_0x8 = -1;
       },
       frame, [&] { EXPECT_EQ(count("volume 2"), 1); }},
      {"the map's slider is scaled as its drag", [&] { Local().MenuState_0x3DF_2BE4_12221 = 12; },
       frame, [&] { EXPECT_EQ(count("volume 2"), 1); }},
  };
  // The clean copy is taken once, before any case changes the block.
  const std::unique_ptr<GameStateBlock> clean = std::make_unique<GameStateBlock>(D41A0_0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D41A0_0 = *clean;
    HelpState = {};
    CommandLineOptions = {};
    ScreenMode = 8;
    log_.clear();
    c.damage();
    c.action();
    c.check();
  }
}

}  // namespace
