// The window and its picture on SDL's dummy video driver: the start-up, the frame's way
// through the palette to the RGB surface, letterboxing and the display choice, size changes,
// the debug text on the screen and in a buffer, and the start-up failures.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/platform/window.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/ui/ui.h"
#include "regression/harness.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/log_capture.h"
#include "tests/support/platform_session.h"
#include "tests/support/process_hooks.h"
#include "tests/support/temp_dir.h"

namespace {

// RGB888 keeps each pixel in 32 bits with an unused top byte, so the mask keeps only red, green
// and blue. Rows are stepped by pitch, not by width.
uint32_t RgbAt(int x, int y) {
  const SDL_Surface* rgb = PlatformState.rgbSurface;
  const auto* row = static_cast<const uint8_t*>(rgb->pixels) + static_cast<size_t>(y) * rgb->pitch;
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

// An indexed surface holds one byte per pixel, but its rows may be padded, so the row is found by
// pitch.
uint8_t ScreenAt(int x, int y) {
  const SDL_Surface* s = PlatformState.screenSurface;
  return static_cast<const uint8_t*>(s->pixels)[static_cast<size_t>(y) * s->pitch + x];
}

// The frame is packed tightly in rows of exactly w bytes, unlike the padded surface rows.
std::vector<uint8_t> Frame(int w, int h, uint8_t (*pixel)(int x, int y)) {
  std::vector<uint8_t> frame(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      frame[static_cast<size_t>(y) * w + x] = pixel(x, y);
    }
  }
  return frame;
}

// A palette whose entry i is (i mod 64, i / 4, 63 - i mod 64).
std::vector<uint8_t> RampPalette() {
  // The palette has 256 entries of three 6-bit channels each, every channel in the range 0 to 63.
  std::vector<uint8_t> p(768);
  for (int i = 0; i < 256; ++i) {
    p[i * 3] = static_cast<uint8_t>(i % 64);
    p[i * 3 + 1] = static_cast<uint8_t>(i / 4);
    p[i * 3 + 2] = static_cast<uint8_t>(63 - i % 64);
  }
  return p;
}

// Each 6-bit channel is multiplied by 4 to give 8 bits. For i = 200: red is 8 × 4 = 0x20, green is
// 50 × 4 = 0xC8, blue is 55 × 4 = 0xDC, so the result is 0x20C8DC.
uint32_t RampRgb(int i) {
  return static_cast<uint32_t>((i % 64) * 4) << 16 | static_cast<uint32_t>((i / 4) * 4) << 8 |
         static_cast<uint32_t>((63 - i % 64) * 4);
}

// Each test runs on the dummy drivers, and the platform globals are reset after it.
class PresentationTest : public ::testing::Test {
 protected:
  void SetUp() override { DefaultToDummyDrivers(); }
  void TearDown() override { ResetPlatformGlobals(); }
};

TEST_F(PresentationTest, StartUpOpensWindowRendererSurfacesAndTheStartPalette) {
  ScopedPlatform platform(
      {.windowWidth = 800, .windowHeight = 600, .gameWidth = 320, .gameHeight = 200});
  ASSERT_TRUE(PlatformStarted());
  ASSERT_NE(PlatformState.window, nullptr);
  ASSERT_NE(PlatformState.renderer, nullptr);
  EXPECT_EQ(std::string(SDL_GetWindowTitle(PlatformState.window)), "Tarnmoor 2 HD - (Kindlefork)");
  EXPECT_EQ(PlatformState.screenSurface->format->format, SDL_PIXELFORMAT_INDEX8);
  EXPECT_EQ(PlatformState.rgbSurface->format->format, SDL_PIXELFORMAT_RGB888);
  EXPECT_EQ(PlatformState.screenSurface->w, 320);
  EXPECT_EQ(PlatformState.screenSurface->h, 200);
  EXPECT_EQ(WindowWidth, 800);
  // Entry 0 white, the rest black; the screen filled with 1 and shown.
  EXPECT_EQ(PlatformState.paletteCopy[0], 63);
  EXPECT_EQ(PlatformState.sdlColours[0].g, 255);
  EXPECT_EQ(PlatformState.paletteCopy[3], 0);
  EXPECT_EQ(ScreenAt(319, 199), 1);
  EXPECT_EQ(RgbAt(0, 0), 0u);
  // The atlases hold the first byte of every font pixel.
  EXPECT_EQ(PlatformState.font16Pixels[('A' / 16 * 16) * 256 + 'A' % 16 * 16], 'A');
  EXPECT_EQ(PlatformState.font8Pixels[127 * 128 + 127], 255);
  // A second start does nothing.
  SDL_Window* window = PlatformState.window;
  // A second InitPlatform keeps the existing window.
  InitPlatform();
  EXPECT_EQ(PlatformState.window, window);
}

TEST_F(PresentationTest, TheOverloadWithoutArgumentsTakesTheConfiguredValues) {
  // The start loads fonts from the working folder, so coded fonts are written into a temporary
  // folder that serves as the working folder.
  TempDir dir;
  WriteCodedDebugFonts(dir.str());
  ScopedCwd cwd(dir.path());
  ConfigGlobals.windowResWidth = 1024;
  ConfigGlobals.windowResHeight = 768;
  ConfigGlobals.gameResWidth = 320;
  ConfigGlobals.gameResHeight = 200;
  ConfigGlobals.maintainAspectRatio = true;
  ConfigGlobals.displayIndex = 3;  // no such display: the first that holds the window
  InitPlatform();
  EXPECT_EQ(WindowWidth, 1024);
  EXPECT_EQ(WindowHeight, 768);
  EXPECT_EQ(PlatformState.screenSurface->w, 320);
  EXPECT_EQ(PlatformState.screenSurface->h, 200);
  EXPECT_TRUE(PresenterKeepAspectRatio);
  ShutdownPlatform();
  EXPECT_FALSE(PlatformStarted());
  EXPECT_EQ(PlatformState.window, nullptr);
}

TEST_F(PresentationTest, UnderTheHarnessSdlNeverStarts) {
  // SDL_WasInit(0) reports zero subsystems both before and after. Every call returns without
  // starting SDL, and frame[0] still being 3 shows that the buffer text wrote nothing.
  ASSERT_EQ(SDL_WasInit(0), 0u);
  UnderHarness = true;
  std::vector<uint8_t> frame(640 * 480, 3);
  PresentFrame(frame.data());
  PresentFrame(nullptr);
  DebugTextToScreen("text");
  DebugTextToBuffer("text", frame.data());
  WarpPointer(10, 10);
  ShutdownPlatform();
  EXPECT_EQ(SDL_WasInit(0), 0u);
  EXPECT_EQ(frame[0], 3);
}

TEST_F(PresentationTest, AFrameReachesTheRgbSurfaceThroughThePaletteTimesFour) {
  ScopedPlatform platform;
  std::vector<uint8_t> palette(768, 0);
  struct Entry {
    int index;
    uint8_t r, g, b;
    uint32_t rgb;
  };
  // Each 6-bit channel comes out times 4. For example, (32, 0, 16) becomes 0x80, 0x00, 0x40, and
  // 63 becomes 0xFC.
  const Entry table[] = {{0, 63, 63, 63, 0xFCFCFC},
                         {1, 1, 2, 3, 0x04080C},
                         {128, 32, 0, 16, 0x800040},
                         {255, 0, 63, 0, 0x00FC00}};
  for (const Entry& e : table) {
    palette[e.index * 3] = e.r;
    palette[e.index * 3 + 1] = e.g;
    palette[e.index * 3 + 2] = e.b;
  }
  SetTestPalette(palette.data());
  std::vector<uint8_t> frame(640 * 480);
  for (size_t i = 0; i < std::size(table); ++i) {
    // The pixel for table row i goes at (i, i), which in a 640-wide frame is index i × 640 + i.
    frame[i * 640 + i] = static_cast<uint8_t>(table[i].index);  // one pixel each on the diagonal
  }
  PresentFrame(frame.data());
  for (size_t i = 0; i < std::size(table); ++i) {
    EXPECT_EQ(RgbAt(static_cast<int>(i), static_cast<int>(i)), table[i].rgb) << table[i].index;
  }
  // A null buffer shows the surface unchanged.
  std::memset(PlatformState.rgbSurface->pixels, 0x55, 4);
  PresentFrame(nullptr);
  // The scribbled pixel is back to 0xFCFCFC. So a null frame converts the indexed surface, which
  // still holds the last frame, again.
  EXPECT_EQ(RgbAt(0, 0), 0xFCFCFCu);
  EXPECT_EQ(PlatformState.presentedWidth, 640);
}

TEST(PresentRectTest, LetterboxOrStretch) {
  struct Case {
    int ww, wh, dw, dh;
    bool keep;
    SDL_Rect rect;
  };
  // When keeping the ratio, the scale is the smaller of the two window-to-picture ratios, and the
  // picture is centred. For 1280×720 showing 640×480 the scale is 1.5, giving 960×720 at x (1280 −
  // 960) / 2 = 160. For 1920×1080 showing 320×200 the scale is 5.4, giving 1728×1080 at x 96.
  // Without keeping the ratio, the picture fills the window.
  const Case cases[] = {
      {1280, 720, 640, 480, true, {160, 0, 960, 720}},
      {800, 1000, 640, 480, true, {0, 200, 800, 600}},
      {640, 480, 640, 480, true, {0, 0, 640, 480}},
      {1920, 1080, 320, 200, true, {96, 0, 1728, 1080}},
      {1280, 720, 640, 480, false, {0, 0, 1280, 720}},
      {800, 1000, 320, 200, false, {0, 0, 800, 1000}},
  };
  for (const Case& c : cases) {
    const SDL_Rect r = PresentRect(c.ww, c.wh, c.dw, c.dh, c.keep);
    EXPECT_EQ(std::vector<int>({r.x, r.y, r.w, r.h}),
              std::vector<int>({c.rect.x, c.rect.y, c.rect.w, c.rect.h}))
        << c.ww << "x" << c.wh << " showing " << c.dw << "x" << c.dh << " keep " << c.keep;
  }
}

TEST(ChooseDisplayRectTest, ConfiguredDisplayElseFirstLargeEnoughElseTheWindowAlone) {
  // The second display starts at x 1024. A window too big for every display gets a rectangle of
  // its own size at the origin.
  const std::vector<SDL_Rect> two = {{0, 0, 1024, 768}, {1024, 0, 1920, 1080}};
  struct Case {
    std::vector<SDL_Rect> bounds;
    int index, w, h;
    SDL_Rect expected;
  };
  const Case cases[] = {
      {two, 1, 1280, 720, {1024, 0, 1920, 1080}},  // the configured one holds it
      {two, 0, 1280, 720, {1024, 0, 1920, 1080}},  // too small: the first that holds it
      {two, 0, 800, 600, {0, 0, 1024, 768}},
      {two, 5, 800, 600, {0, 0, 1024, 768}},  // beyond the count
      {two, -1, 800, 600, {0, 0, 1024, 768}},
      {two, 1, 2560, 1440, {0, 0, 2560, 1440}},  // none large enough
      {{}, 0, 640, 480, {0, 0, 640, 480}},       // no displays
  };
  for (const Case& c : cases) {
    const SDL_Rect r = ChooseDisplayRect(c.bounds, c.index, c.w, c.h);
    EXPECT_EQ(std::vector<int>({r.x, r.y, r.w, r.h}),
              std::vector<int>({c.expected.x, c.expected.y, c.expected.w, c.expected.h}))
        << "index " << c.index << " window " << c.w << "x" << c.h;
  }
}

TEST_F(PresentationTest, ADisplaySizeChangeRecreatesTheSurfacesAndKeepsThePalette) {
  ScopedPlatform platform;
  const std::vector<uint8_t> palette = RampPalette();
  SetTestPalette(palette.data());
  // Setting the display size to 320×200 differs from the 640×480 start, so the next frame
  // recreates both surfaces at the new size.
  DisplaySize = {320, 200};
  const std::vector<uint8_t> small =
      Frame(320, 200, [](int x, int y) { return static_cast<uint8_t>(x + y); });
  PresentFrame(small.data());
  EXPECT_EQ(PlatformState.screenSurface->w, 320);
  EXPECT_EQ(PlatformState.rgbSurface->h, 200);
  for (const auto& [x, y] : {std::pair{0, 0}, {319, 199}, {100, 50}}) {
    // The ramp colours after the size change show that the palette set before it was kept.
    EXPECT_EQ(RgbAt(x, y), RampRgb((x + y) & 255)) << x << "," << y;
  }
  // The surface recorded as presented is the one met on entry; a width change makes the
  // debug text wait.
  EXPECT_EQ(PlatformState.presentedWidth, 640);
}

TEST_F(PresentationTest, A1366WideFrameLandsRowByRow) {
  ScopedPlatform platform(
      {.windowWidth = 1366, .windowHeight = 768, .gameWidth = 1366, .gameHeight = 768});
  // The rows of a 1366-wide indexed surface are longer than 1366 bytes, while the frame is packed.
  // A single block copy would shift every row after the first.
  ASSERT_NE(PlatformState.screenSurface->pitch, 1366);  // rows padded to 4 bytes
  const std::vector<uint8_t> palette = RampPalette();
  SetTestPalette(palette.data());
  DisplaySize = {1366, 768};
  const std::vector<uint8_t> frame =
      Frame(1366, 768, [](int x, int y) { return static_cast<uint8_t>(x == y ? 200 : 7); });
  PresentFrame(frame.data());
  for (int i : {0, 1, 383, 767}) {
    EXPECT_EQ(ScreenAt(i, i), 200) << i;
    EXPECT_EQ(RgbAt(i, i), RampRgb(200)) << i;
    // The pixel right of each diagonal point must hold 7, which shows that no row was shifted.
    EXPECT_EQ(ScreenAt(i + 1, i), 7) << i;
  }
  EXPECT_EQ(ScreenAt(1365, 767), 7);
}

TEST_F(PresentationTest, HarnessAndHiddenGraphicsTouchNothing) {
  ScopedPlatform platform;
  std::vector<uint8_t> frame(640 * 480, 9);
  SDL_Event quit{};
  quit.type = SDL_KEYDOWN;
  quit.key.keysym.scancode = SDL_SCANCODE_A;
  // Mode 0 runs under the harness and mode 1 with hidden graphics. In neither does the frame reach
  // the screen, which keeps the 1 the start filled it with.
  for (int mode = 0; mode < 2; ++mode) {
    UnderHarness = mode == 0;
    CommandLineOptions.hide_graphics = mode == 1;
    SDL_PushEvent(&quit);
    PresentFrame(frame.data());
    EXPECT_EQ(ScreenAt(5, 5), 1) << mode;
    // hidden graphics return before the pump: the key stays queued
    EXPECT_EQ(PlatformState.keyState[0x1E], 0) << mode;
    EXPECT_EQ(SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 1) << mode;
    SDL_FlushEvent(SDL_KEYDOWN);
  }
  UnderHarness = true;
  PlatformState.presentedWidth = 640;
  // Even with a settled width and a full wait count, the buffer text draws nothing under the
  // harness.
  PlatformState.textBufferWaitCount = 20;
  DebugTextToBuffer("A", frame.data());
  EXPECT_EQ(frame[0], 9);
}

TEST_F(PresentationTest, DebugTextCutsAfterCell1200AndContinuesWhereItStopped) {
  // 32 rows of 40 cells: cell 1200 (row 30) is still on the screen.
  ScopedPlatform platform({.gameWidth = 640, .gameHeight = 512, .codedFonts = false, .glyph = 'X'});
  auto drawn = [](int cell) {
    return ScreenAt(cell % 40 * 16 + 8, cell / 40 * 16 + 8) == 0;
  };  // white
  DebugTextToScreen("XX\nX");
  EXPECT_TRUE(drawn(0));
  EXPECT_TRUE(drawn(1));
  EXPECT_FALSE(drawn(2));
  EXPECT_TRUE(drawn(40));
  // The newline moves to the start of the next 40-cell row, so the cursor sits at 41 after
  // "XX\nX".
  EXPECT_EQ(PlatformState.debugTextCursor, 41);
  DebugTextToScreen("X");
  EXPECT_TRUE(drawn(41));
  PlatformState.debugTextCursor = 1190;
  DebugTextToScreen(std::string(20, 'X').c_str());
  EXPECT_TRUE(drawn(1199));
  EXPECT_TRUE(drawn(1200));
  EXPECT_FALSE(drawn(1201));
  // Starting at 1190, the 20 glyphs draw through cell 1200 only, but the cursor still advances by
  // all 20 to 1210.
  EXPECT_EQ(PlatformState.debugTextCursor, 1210);
  // Saving and restoring the cursor lets a figure overwrite itself.
  SaveDebugTextCursor();
  DebugTextToScreen("XX");
  RestoreDebugTextCursor();
  EXPECT_EQ(PlatformState.debugTextCursor, 1210);
}

TEST_F(PresentationTest, DebugTextToBufferWaitsTwentyCallsAfterAWidthChangeAndStaysInside) {
  ScopedPlatform platform({.gameWidth = 320, .gameHeight = 200});
  DisplaySize = {320, 200};
  std::vector<uint8_t> buffer(320 * 200 + 64, 0xEE);  // 64 guard bytes after the buffer
  PresentFrame(nullptr);                              // records width 320 as presented
  PlatformState.textBufferWaitCount = 0;
  int calls = 0;
  while (buffer[0] == 0xEE && calls < 100) {
    DebugTextToBuffer("A", buffer.data());
    ++calls;
  }
  // Starting from a wait count of 0, twenty calls draw nothing and the 21st draws.
  EXPECT_EQ(calls, 21);
  EXPECT_EQ(buffer[15 * 320 + 15], 'A');
  // The glyph fills cell 0, columns 0 to 15, so byte 16 stays untouched.
  EXPECT_EQ(buffer[16], 0xEE);
  // A width change starts the wait again.
  PlatformState.presentedWidth = 640;
  std::fill(buffer.begin(), buffer.end(), 0xEE);
  // This call sees the width differ from the one it last met, which starts the wait again.
  // Together with the next 19 calls that makes 20 calls without drawing.
  DebugTextToBuffer("B", buffer.data());
  PlatformState.presentedWidth = 320;
  for (int i = 0; i < 19; ++i) {
    DebugTextToBuffer("B", buffer.data());
  }
  EXPECT_EQ(buffer[0], 0xEE);
  DebugTextToBuffer("B", buffer.data());
  EXPECT_EQ(buffer[0], 'B');

  // Text far longer than 20 columns x 12 rows, with bytes above 127: whole glyphs inside
  // only, every byte after the buffer untouched.
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    // Every byte is 128 or above, and a newline follows the first byte and every 97th after it.
    text += static_cast<char>(128 + i % 128);
    if (i % 97 == 0) {
      text += '\n';
    }
  }
  std::fill(buffer.begin(), buffer.end(), 0xEE);
  DebugTextToBuffer(text.c_str(), buffer.data());
  EXPECT_EQ(buffer[0], 128);               // the first glyph, unsigned
  // A 320×200 buffer holds 20 columns and 12 rows of whole glyphs, 192 pixels high.
  EXPECT_EQ(buffer[320 * 200 - 1], 0xEE);  // rows 192-199 hold no whole glyph
  for (size_t i = 320 * 200; i < buffer.size(); ++i) {
    ASSERT_EQ(buffer[i], 0xEE) << i;
  }
}

TEST_F(PresentationTest, AScreenWidthNotAMultipleOf16DrawsOnlyWholeGlyphs) {
  // A 600-wide buffer fits 37 whole cells, 0 to 36, because 600 / 16 is 37.5.
  ScopedPlatform platform({.gameWidth = 600, .gameHeight = 40});
  DisplaySize = {600, 40};
  PresentFrame(nullptr);
  PresentFrame(nullptr);
  // A wait count of 20 lets the next call draw at once.
  PlatformState.textBufferWaitCount = 20;
  std::vector<uint8_t> buffer(600 * 40, 0);
  DebugTextToBuffer(std::string(40, 'C').c_str(), buffer.data());
  EXPECT_EQ(buffer[36 * 16 + 15], 'C');  // cell 36 ends at x 591
  EXPECT_EQ(buffer[37 * 16], 0);         // cell 37 would run past 600
  EXPECT_EQ(buffer[16 * 600], 0);        // the next row starts nowhere near
}

// The fixture's temporary folder holds no fonts, for the tests that start from it.
class StartFailureTest : public PresentationTest {
 protected:
  TempDir dir_;
};

TEST_F(StartFailureTest, FontsMissingWronglySizedOrEightBitEndTheStartWith255) {
  struct Case {
    const char* name;
    std::vector<uint8_t> big, small;
    const char* failing;
  };
  auto coded = [](int x, int y) { return GlyphCodeAt(x, y, 16); };
  // The cases are a missing 16-pixel font, one of 256×128 instead of 256×256, and an 8-bit 8-pixel
  // font. Each should name the file that failed.
  const Case cases[] = {
      {"missing", {}, Bmp24(128, 128, coded), "16x16-font.bmp"},
      {"wrong size", Bmp24(256, 128, coded), Bmp24(128, 128, coded), "16x16-font.bmp"},
      {"8-bit", Bmp24(256, 256, coded), Bmp8(128, 128, coded), "8x8-font.bmp"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (!c.big.empty()) {
      dir.Write("font/16x16-font.bmp", c.big);
    }
    dir.Write("font/8x8-font.bmp", c.small);
    ScopedCwd cwd(dir.path());
    ScopedProcessHooks hooks;
    ScopedLogCapture capture;
    // With the hooks in place, the exit is recorded and thrown as FatalStop instead of ending the
    // process. Exit code −1 shows as 255 in a real process.
    EXPECT_THROW(InitPlatform(640, 480, 640, 480, false, 0), FatalStop) << c.name;
    EXPECT_EQ(hooks.ExitCodes(), std::vector<int>{-1}) << c.name;
    bool named = false;
    for (const std::string& line : capture.sink().Lines()) {
      named = named || line.rfind(std::string("Unable to load image ") + c.failing + "!", 0) == 0;
    }
    EXPECT_TRUE(named) << c.name;
    EXPECT_TRUE(capture.sink().Contains("Failed to load font!")) << c.name;
    // Shutting down after each case clears whatever the failed start left open.
    ShutdownPlatform();
  }
}

TEST_F(StartFailureTest, TheRealProcessExitsWith255WithoutFontsAnd1WithoutAVideoDriver) {
  // The threadsafe style runs each death test in a fresh process, so the real exits can be
  // observed.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScopedCwd cwd(dir_.path());
  // With no fonts in the empty working folder the exit is −1, which the process reports as 255.
  EXPECT_EXIT(InitPlatform(640, 480, 640, 480, false, 0), ::testing::ExitedWithCode(255), "");
  ScopedEnv driver("SDL_VIDEODRIVER", "nosuch");
  // A video driver that does not exist ends the start with exit code 1.
  EXPECT_EXIT(InitPlatform(640, 480, 640, 480, false, 0), ::testing::ExitedWithCode(1), "");
}

TEST_F(PresentationTest, TheShippedFontsLoadAndHoldTheirGlyphs) {
  ScopedCwd cwd(VELKOR_PROGRAM_FOLDER);
  ASSERT_TRUE(LoadDebugFonts());
  // 'A' has white pixels in its cell, the space none; both atlases.
  auto lit = [](const uint8_t* atlas, int size, int cell, int code) {
    int count = 0;
    for (int y = 0; y < cell; ++y) {
      for (int x = 0; x < cell; ++x) {
        count += atlas[(code / 16 * cell + y) * size + code % 16 * cell + x] == 255;
      }
    }
    return count;
  };
  EXPECT_GT(lit(PlatformState.font16Pixels, 256, 16, 'A'), 10);
  EXPECT_EQ(lit(PlatformState.font16Pixels, 256, 16, ' '), 0);
  EXPECT_GT(lit(PlatformState.font8Pixels, 128, 8, 'A'), 5);
  EXPECT_EQ(lit(PlatformState.font8Pixels, 128, 8, 200), 0);
  // Only the fonts were loaded, without a platform start, so the test frees the surfaces itself
  // and nulls them for the reset.
  SDL_FreeSurface(PlatformState.font16Surface);
  SDL_FreeSurface(PlatformState.font8Surface);
  PlatformState.font16Surface = PlatformState.font8Surface = nullptr;
}

TEST_F(PresentationTest, NoFontInTheWorkingFolderOrBesideTheProgramLoadsNothing) {
  TempDir empty;
  ScopedCwd cwd(empty.path());
  ScopedLogCapture capture;
  // With no fonts in either place the load fails and leaves the surface null. The log capture
  // catches the error it logs.
  EXPECT_FALSE(LoadDebugFonts());
  EXPECT_EQ(PlatformState.font16Surface, nullptr);
}

TEST_F(PresentationTest, MouseConfinementFollowsTheResolutionAndTheLevelEnd) {
  TestPlatformBus bus;
  ScopedPlatform platform;
  ASSERT_EQ(bus.resolution.size(), 1u);
  ASSERT_EQ(bus.scene.size(), 1u);
  auto rect = [] {
    const SDL_Rect* r = SDL_GetWindowMouseRect(PlatformState.window);
    return r ? std::vector<int>{r->x, r->y, r->w, r->h} : std::vector<int>{};
  };
  EXPECT_EQ(rect(), std::vector<int>({0, 0, 640, 480}));
  Screen2DSize = {1920, 1080};
  ConfigGlobals.mouseScaleX = 2.0f;
  // A mouse scale of 0 counts as 1. So 1920×1080 with scales 2 and 1 confines the mouse to 640 × 2
  // by 480 × 1, which is 1280×480.
  ConfigGlobals.mouseScaleY = 0.0f;  // unusable: 1.0
  bus.PublishResolution(1920, 1080);
  EXPECT_EQ(rect(), std::vector<int>({0, 0, 1280, 480}));
  bus.PublishGameState(0);
  EXPECT_EQ(rect(), std::vector<int>({0, 0, 1280, 480}));
  // Game state 0 keeps the scaled rectangle, while state 3 puts back the plain 640×480.
  bus.PublishGameState(3);
  EXPECT_EQ(rect(), std::vector<int>({0, 0, 640, 480}));
  bus.PublishScene(4);
  EXPECT_EQ(PlatformState.scene, 4);
}

}  // namespace
