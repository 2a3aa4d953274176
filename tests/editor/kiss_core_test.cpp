// The widget kit's core: texts cut into fixed buffers, the resource list, text measure, the
// start on a display too small, with resources missing and on a real X server, and the
// drawing primitives' end when SDL fails them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "editor/kit/kiss.h"
#include "editor/kit/kiss_hooks.h"
#include "editor/kit/kiss_widgets.h"
#include "tests/editor/kiss_canvas.h"
#include "tests/support/kiss_folder.h"
#include "tests/support/process_hooks.h"
#include "tests/support/sanitizer_build.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_screen.h"

#if defined(VELKOR_ASAN_BUILD)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

const std::string kSmile = "\xF0\x9F\x98\x80";  // a 4-byte character
const std::string kEuro = "\xE2\x82\xAC";       // 3 bytes
const std::string kEAcute = "\xC3\xA9";         // 2 bytes

// This builds texts of an exact byte length, count copies of c with 'a' by default, for the cut
// cases below.
std::string As(int count, char c = 'a') { return std::string(static_cast<size_t>(count), c); }

std::vector<std::string> Lines(const std::string& text) { return SplitLines(text); }

TEST(KissText, CopiesAreCutWithoutLeavingAnIncompleteCharacter) {
  struct Case {
    const char* name;
    std::string text;
    std::string more;
    std::size_t size;
    std::string expected;
  };
  // Each cut keeps one byte for the terminator: 300 bytes become 199. 197 a's plus a 4-byte
  // character need 201 bytes, so the character is dropped whole; 195 plus 4 is exactly 199 and
  // fits. Joining "abc" and "def" into 5 bytes keeps "abcd".
  const Case cases[] = {
      {"300 bytes into a widget text", As(300), "", kKissTextBytes, As(199)},
      {"a 4-byte character across the limit", As(197) + kSmile, "", kKissTextBytes, As(197)},
      {"its first byte alone at the limit", As(198) + kSmile, "", kKissTextBytes, As(198)},
      {"a 4-byte character just fitting", As(195) + kSmile, "", kKissTextBytes, As(195) + kSmile},
      {"a 3-byte character across the limit", As(197) + kEuro, "", kKissTextBytes, As(197)},
      {"a 3-byte character just fitting", As(196) + kEuro, "", kKissTextBytes, As(196) + kEuro},
      {"a 2-byte character across the limit", As(198) + kEAcute, "", kKissTextBytes, As(198)},
      {"a 2-byte character just fitting", As(197) + kEAcute, "", kKissTextBytes, As(197) + kEAcute},
      {"a label's 499 bytes", As(600), "", kKissLabelBytes, As(499)},
      {"an incomplete character at the end of a short text", "ab\xE2\x82", "", 200, "ab"},
      {"a lone lead byte at the end", "ab\xF0", "", 200, "ab"},
      {"lead bytes bared by the cut", "ab\xC3\xC3", "", 200, "ab"},
      {"a 3-byte lead before a cut 2-byte lead", "ab\xE2\x82\xC3", "", 200, "ab"},
      {"two texts joined", "abc", "def", 5, "abcd"},
      {"the second text's character across the limit", "ab", kEuro + "x", 5, "ab"},
      {"complete characters stay", kSmile + kEuro + kEAcute, "", 200, kSmile + kEuro + kEAcute},
  };
  for (const Case& c : cases) {
    // The buffer starts full of 'X', so a missing terminator or a byte written past the cut would
    // show up as trailing X's in the string read back.
    std::vector<char> buffer(c.size, 'X');
    KissStringCopy(buffer.data(), buffer.size(), c.text.c_str(),
                   c.more.empty() ? nullptr : c.more.c_str());
    EXPECT_EQ(std::string(buffer.data()), c.expected) << c.name;
  }
  char untouched[4] = "xyz";
  // A size of zero writes nothing and returns the buffer it was given.
  EXPECT_EQ(KissStringCopy(untouched, 0, "abc", nullptr), untouched);
  EXPECT_STREQ(untouched, "xyz") << "a buffer of no bytes is left alone";
}

TEST(KissText, MaxLengthCountsWholeCharactersByTheFontsAdvance) {
  KissFont font;
  // Every character costs one advance of 9 pixels, however many bytes it has.
  font.advance = 9;
  struct Case {
    std::string text;
    int width;
    int expected;  // bytes of the prefix + 1
  };
  // The expected values are worked like this. A width of 27 holds three characters, giving 3 + 1 =
  // 4. A width of 26 holds two, giving 3. For é, é, € a width of 18 holds the two 2-byte
  // characters, 4 bytes, giving 5, and 27 holds all 7 bytes, giving 8. A width of zero or less
  // holds nothing, giving 1.
  const Case cases[] = {
      {"abcdef", 27, 4},
      {"abcdef", 26, 3},
      {"abcdef", 1000, 7},
      {"abcdef", 0, 1},
      {"abcdef", -5, 1},
      {kEAcute + kEAcute + kEuro, 18, 5},
      {kEAcute + kEAcute + kEuro, 27, 8},
      {kSmile + "a", 9, 5},
      {"", 100, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KissMaxLength(&font, c.width, c.text.c_str()), c.expected)
        << "\"" << c.text << "\" in " << c.width;
  }
}

TEST(KissArrays, GrowKeepTheirItemsAndFreeWithTheLastHolder) {
  KissArray lines;
  ASSERT_EQ(KissArrayNew(&lines), 0);
  // A new array starts with room for 10 items and one holder.
  EXPECT_EQ(lines.size, 10);
  EXPECT_EQ(lines.ref, 1);
  for (int i = 0; i < 25; ++i) {
    ASSERT_EQ(KissArrayAppendString(&lines, std::to_string(i).c_str()), 0);
  }
  EXPECT_EQ(lines.length, 25);
  // After 25 appends the room is 40, and the slots past the length are null.
  EXPECT_EQ(lines.size, 40);
  for (int i = 0; i < 25; ++i) {
    EXPECT_STREQ(static_cast<const char*>(KissArrayData(&lines, i)), std::to_string(i).c_str());
    EXPECT_EQ(lines.id[i], kKissPlainMemory);
  }
  for (int i = 25; i < 40; ++i) {
    EXPECT_EQ(lines.data[i], nullptr) << "grown slots start empty";
  }
  EXPECT_EQ(KissArrayData(&lines, 25), nullptr);
  EXPECT_EQ(KissArrayData(&lines, -1), nullptr);

  ASSERT_EQ(KissArrayAppendString(&lines, As(300).c_str()), 0);
  // A string appended to an array is cut like a widget text, 300 bytes to 199.
  EXPECT_EQ(std::strlen(static_cast<const char*>(KissArrayData(&lines, 25))), 199u);

  // A nested array goes with its holder; a second holder keeps the storage alive.
  KissArray nested;
  KissArrayNew(&nested);
  KissArrayAppendString(&nested, "inner");
  KissArrayAppend(&lines, kKissArrayItem, &nested);
  // With two holders, the first free only drops the count and keeps all 27 items: the 25 numbers,
  // the long string and the nested array. The second free releases everything, the nested array's
  // storage included.
  lines.ref = 2;
  KissArrayFree(&lines);
  EXPECT_EQ(lines.ref, 1);
  EXPECT_EQ(lines.length, 27);
  KissArrayFree(&lines);
  EXPECT_EQ(lines.data, nullptr);
  EXPECT_EQ(lines.length, 0);
  EXPECT_EQ(nested.data, nullptr) << "the nested array was released with it";
}

TEST(KissText, WidthsAreOfBothTextsJoinedAndCut) {
  KissCanvas canvas;
  // The fonts are loaded only by a started kit, so the measures need the canvas.
  ASSERT_TRUE(canvas.started());
  const int joined = KissTextWidth(&KissTextFont, "abcd", nullptr);
  EXPECT_GT(joined, 0);
  EXPECT_EQ(KissTextWidth(&KissTextFont, "ab", "cd"), joined);
  // 300 W's measure the same as 199, so the text is cut to a widget buffer before it is measured.
  EXPECT_EQ(KissTextWidth(&KissTextFont, As(300, 'W').c_str(), nullptr),
            KissTextWidth(&KissTextFont, As(199, 'W').c_str(), nullptr));
  EXPECT_EQ(KissTextWidth(nullptr, "ab", nullptr), -1);
  EXPECT_EQ(KissTextFont.magic, kKissLoaded);
  EXPECT_EQ(KissTextFont.lineheight, KissTextFont.fontheight);
  EXPECT_GT(KissButtonFont.fontheight, KissTextFont.fontheight) << "20 point over 15";
}

// The kit's start from a folder with some files left out.
class KissStartTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary folder. The cases of the missing-file test use numbered
  // subfolders so that no round sees another's files.
  TempDir dir_;
};

TEST_F(KissStartTest, NamesEveryMissingFileOnALineOfItsOwn) {
  struct Case {
    std::vector<std::string> leftOut;
    bool withFont;
    std::vector<std::string> named;  // file names the lines name, in order
  };
  const Case cases[] = {
      {{}, false, {"kiss_font.ttf"}},
      {{"kiss_left_sel", "kiss_unselected"}, true, {"kiss_left_sel.png", "kiss_unselected.png"}},
      {{"kiss_normal"}, false, {"kiss_font.ttf", "kiss_normal.png"}},
  };
  int round = 0;
  for (const Case& c : cases) {
    const std::string root = dir_.str() + "/" + std::to_string(round++);
    std::vector<KissFolderImage> images;
    for (const KissFolderImage& image : KissFolderImages()) {
      if (std::find(c.leftOut.begin(), c.leftOut.end(), image.name) == c.leftOut.end()) {
        images.push_back(image);
      }
    }
    // withFont false leaves the font file out as well.
    WriteKissFolder(root, images, c.withFont);
    ScopedKissHooks hooks({{}, {}, root});
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    KissArray resources;
    testing::internal::CaptureStderr();
    EXPECT_EQ(KissStartOnRenderer(renderer, &resources), -1);
    const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
    // A failed start may have loaded part of the resources, so they are cleaned here as after a
    // success.
    KissClean(&resources);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    ASSERT_EQ(lines.size(), c.named.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string path = root + "/kiss/" + c.named[i];
      EXPECT_TRUE(lines[i] == "Cannot load image " + path || lines[i] == "Cannot load font " + path)
          << lines[i];
    }
    EXPECT_EQ(KissTextFont.magic, 0) << "the kit's records are emptied";
    EXPECT_EQ(KissLeft.image, nullptr);
  }
}

TEST_F(KissStartTest, ADisplayTooSmallIsRefusedBeforeAnyWindow) {
  // SDL's dummy display is 1,024 x 768.
  WriteKissFolder(dir_.str(), KissFolderImages());
  ScopedKissHooks hooks({{}, {}, dir_.str()});
  KissArray resources;
  testing::internal::CaptureStderr();
  // The refusal comes before SDL makes any window: nothing is recorded in the resources, and SDL
  // is shut down again.
  EXPECT_EQ(KissInit("editor", &resources), nullptr);
  const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Display 0 is 1024x768, smaller than the editor's 1100x800");
  EXPECT_EQ(resources.length, 0) << "no window, renderer or resource was made";
  EXPECT_EQ(SDL_WasInit(0), 0u) << "SDL is quit again";
}

// mend: the path of a resource is used whole, so a program folder deeper than 199 bytes
// still starts the kit.
TEST_F(KissStartTest, AProgramFolderDeeperThanATextBufferStillLoads) {
  std::string root = dir_.str();
  // Segments are appended until the path is at least 260 bytes, longer than the 199 bytes a widget
  // text keeps.
  while (root.size() < 260) {
    root += "/a-rather-long-folder-name";
  }
  WriteKissFolder(root, KissFolderImages());
  ScopedKissHooks hooks({{}, {}, root});
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  KissArray resources;
  EXPECT_EQ(KissStartOnRenderer(renderer, &resources), 0);
  EXPECT_EQ(resources.length, 17) << "two fonts and fifteen textures recorded";
  KissClean(&resources);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

// The built resources (kiss/ beside the programs) load and fit the editor's screen: rows
// 20 apart, a hex word's four arrows and value before its + arrows at 98, a byte's two and
// value before 53, the level number between its arrows 38 apart, the layer buttons 20 apart,
// the push buttons 70 apart with their longest words, the scrollbar in 436 pixels.
TEST(KissResources, TheBuiltImagesAndFontFitTheEditorsLayout) {
  ScopedKissHooks hooks({{}, {}, VELKOR_PROGRAM_FOLDER});
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  KissArray resources;
  ASSERT_EQ(KissStartOnRenderer(renderer, &resources), 0);
  // Every arrow image is laid out with the left arrow's width, so the right and selected-left
  // arrows are checked to be equal to it.
  const int aw = KissLeft.w;
  EXPECT_LE(KissLeft.h, 19);
  EXPECT_LE(KissTextFont.fontheight, 20);
  EXPECT_LT(4 * aw + KissTextWidth(&KissTextFont, "FFFF", nullptr), 98);
  EXPECT_LT(2 * aw + KissTextWidth(&KissTextFont, "FF", nullptr), 53);
  EXPECT_LT(aw + KissTextWidth(&KissTextFont, "127", nullptr), 38);
  EXPECT_EQ(KissRight.w, aw);
  EXPECT_EQ(KissLeftSel.w, aw);
  EXPECT_LE(KissSelected.w, 19);
  EXPECT_LE(KissNormal.w, 69);
  EXPECT_LE(KissNormal.h, 19);
  for (const char* word :
       {"UNDO", "REDO", "LOAD", "D_SEL", "FILTR", "SAVE", "S_CSV", "EXIT", "CLEAR", "RUN!", "OK"}) {
    EXPECT_LT(KissTextWidth(&KissButtonFont, word, nullptr), KissNormal.w) << word;
  }
  EXPECT_LE(KissUp.h + KissDown.h + KissVslider.h, 436 - 100) << "the slider keeps a travel";
  // The scrollbar must fit in the 80 pixels right of x 1020.
  EXPECT_LE(KissUp.w, 1100 - 1020);
  // The entity list's ten columns fit its inner width whole.
  EXPECT_GE(KissMaxLength(&KissTextFont, 490 - 12,
                          "001|0002|0003|0004|0005|0006|0007|0008|0009|000A|000BNA"),
            54);
  KissClean(&resources);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

TEST(KissPrimitives, AFailureEndsTheProcessWithOneLineAndStatusOne) {
  KissCanvas canvas;
  ASSERT_TRUE(canvas.started());
  const SDL_Rect rect{0, 0, 20, 20};
  struct Case {
    const char* name;
    std::function<void()> draw;
    std::string line;  // the start of the line on standard error
  };
  KissImageView view;
  // The image view gets an 8 x 8 map inside a visible 50 x 50 window, so that its draw reaches
  // texture creation before failing on the null renderer.
  SDL_Surface* map = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
  float zoom = 1;
  int ox = 0;
  int oy = 0;
  KissWindow window;
  KissWindowNew(&window, nullptr, 0, 0, 50, 50);
  window.visible = 1;
  KissImageViewNew(&view, &window, map, 0, 0, &zoom, &ox, &oy);
  const Case cases[] = {
      {"fill", [&] { KissFillRect(nullptr, &rect, kKissBlue); },
       "CreateTextureFromSurface failed: "},
      {"frame", [&] { KissDecorate(nullptr, &rect, kKissBlue); },
       "SDL_SetRenderDrawColor failed: "},
      {"text", [&] { KissRenderText(nullptr, "abc", 0, 0, &KissTextFont, kKissBlack); },
       "CreateTextureFromSurface failed: "},
      {"text without a font",
       [&] { KissRenderText(canvas.renderer(), "abc", 0, 0, nullptr, kKissBlack); },
       "TTF_RenderUTF8_Blended failed: "},
      {"image view", [&] { KissImageViewDraw(&view, nullptr); },
       "CreateTextureFromSurface failed: "},
  };
  for (const Case& c : cases) {
    // The process exit is caught and thrown as FatalStop, so the loop goes on to the next case and
    // the exit codes can be checked. Each failure must exit once, with status 1.
    ScopedProcessHooks exits;
    testing::internal::CaptureStderr();
    EXPECT_THROW(c.draw(), FatalStop) << c.name;
    const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
    ASSERT_EQ(exits.ExitCodes(), std::vector<int>{1}) << c.name;
    ASSERT_EQ(lines.size(), 1u) << c.name;
    // The line must start with the name of the failing SDL call, followed by SDL's own reason.
    EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << c.name << ": " << lines[0];
    EXPECT_GT(lines[0].size(), c.line.size()) << c.name << ": SDL's reason follows";
  }
  SDL_FreeSurface(map);
  // Without a renderer or texture an image is refused, not fatal.
  ScopedProcessHooks exits;
  EXPECT_EQ(KissRenderImage(nullptr, &KissLeft, 0, 0), -1);
  EXPECT_EQ(KissRenderImage(canvas.renderer(), nullptr, 0, 0), -1);
  // Only a renderer and an image together draw; a missing one returns -1 without ending the
  // process.
  EXPECT_EQ(KissRenderImage(canvas.renderer(), &KissLeft, 0, 0), 0);
  // Nothing to draw is no failure: an empty text, a frame of a rectangle under 10 pixels.
  EXPECT_EQ(KissRenderText(canvas.renderer(), "", 0, 0, &KissTextFont, kKissBlack), 0);
  const SDL_Rect narrow{0, 0, 9, 30};
  EXPECT_EQ(KissDecorate(nullptr, &narrow, kKissBlue), 0);
  EXPECT_TRUE(exits.ExitCodes().empty());
}

// The window on a private X server of 1,280 x 1,024: shown, 1,100 x 800, centred, drawing.
TEST(KissOnX, OpensTheCentredWindowAndShowsWhatIsDrawn) {
  // Xvfb stands in for a real display of 1,280 x 1,024, which is larger than the editor's 1,100 x
  // 800, so the start is allowed.
  XvfbScreen screen(1280, 1024);
  ASSERT_TRUE(screen.ready()) << "Xvfb did not start";
  ScopedEnv driver("SDL_VIDEODRIVER", "x11");
  ScopedEnv display("DISPLAY", screen.display().c_str());
  // SDL's software renderer, as on a machine without a GPU: no GL driver is loaded and
  // unloaded under the leak checker.
  ScopedEnv renderDriver("SDL_RENDER_DRIVER", "software");
  ScopedKissHooks hooks({{}, {}, VELKOR_PROGRAM_FOLDER});
#if defined(VELKOR_ASAN_BUILD)
  // SDL's X11 libraries, loaded by the start and unloaded by SDL_Quit, keep allocations of
  // their own (the kit's own are checked on the software renderer of the other tests).
  __lsan::ScopedDisabler noLeakChecks;
#endif
  KissArray resources;
  SDL_Renderer* renderer = KissInit("VELKOR Editor", &resources);
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(KissRenderer, renderer);
  EXPECT_EQ(KissScreenWidth, 1100);
  EXPECT_EQ(KissScreenHeight, 800);
  ASSERT_GE(resources.length, 19) << "window, renderer, two fonts, fifteen textures";
  // The resources list the window first and the renderer second, ahead of the fonts and textures.
  EXPECT_EQ(resources.id[0], kKissWindowItem);
  EXPECT_EQ(resources.id[1], kKissRendererItem);
  auto* window = static_cast<SDL_Window*>(resources.data[0]);
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 1100);
  EXPECT_EQ(h, 800);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "VELKOR Editor");

  KissWindow main;
  KissWindowNew(&main, nullptr, 0, 0, 1100, 800);
  main.visible = 1;
  // The window manager-less server places the window where it was asked: centred.
  int x = -1;
  int y = -1;
  const uint32_t white = 0xFFFFFF;
  const uint32_t blue = 0x0000FF;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The X server shows frames and reports the window position asynchronously. So the loop draws,
  // presents and rereads until the frame's blue and the inside's white are both on screen, or
  // until 10 seconds pass.
  do {
    SDL_PumpEvents();
    KissWindowDraw(&main, renderer);
    SDL_RenderPresent(renderer);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SDL_GetWindowPosition(window, &x, &y);
  } while ((screen.Pixel(x + 2, y + 2) != blue || screen.Pixel(x + 500, y + 400) != white) &&
           std::chrono::steady_clock::now() < deadline);
  // Centred means 640 - 550 = 90 across and 512 - 400 = 112 down.
  EXPECT_EQ(x, 1280 / 2 - 550);
  EXPECT_EQ(y, 1024 / 2 - 400);
  // These pixels match the decorated frame: white at 1 pixel in, blue at 2 and 3 (the insets of a
  // double frame), and white again from 4 in.
  EXPECT_EQ(screen.Pixel(x + 1, y + 1), white);
  EXPECT_EQ(screen.Pixel(x + 2, y + 2), blue);
  EXPECT_EQ(screen.Pixel(x + 3, y + 3), blue);
  EXPECT_EQ(screen.Pixel(x + 4, y + 4), white);
  EXPECT_EQ(screen.Pixel(x + 500, y + 400), white);
  // Cleaning quits SDL and clears the kit's renderer global, so no later test finds SDL still
  // running.
  KissClean(&resources);
  EXPECT_EQ(KissRenderer, nullptr);
  EXPECT_EQ(SDL_WasInit(0), 0u);
}

}  // namespace
