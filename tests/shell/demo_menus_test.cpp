// What a new user meets in the demo's front end, tried as a user would: the real velkor in a
// window of a private X server (demo_on_x.h), its window kept as PNG pictures in the test's
// working folder of the build tree for a person to look at. The menus, the key and language
// screens, the level map and the lobby show their pictures and texts, the close box ends the
// game from the level map at once, and velkor-demo-data keeps what the player set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/shell/demo_on_x.h"
#include "tests/support/child_process.h"
#include "tests/support/demo_font.h"
#include "tests/support/demo_menu_screens.h"
#include "tests/support/demo_palette.h"
#include "tests/support/temp_dir.h"

#include <unistd.h>

namespace {

// Whether the window's pixel (0xRRGGBB) shows entry `colour` of the day's palette, the menus'
// own: a menu's fade-in stops a step short of its palette, up to two 6-bit steps darker.
bool ShowsDayColour(uint32_t pixel, uint8_t colour) {
  static const std::vector<uint8_t> palette = DemoPalette(DemoLight::Day);
  for (int channel = 0; channel < 3; ++channel) {
    const int shown = static_cast<int>(pixel >> (16 - 8 * channel) & 0xFF);
    if (std::abs(shown - (palette[3u * colour + channel] << 2)) > 8) {
      return false;
    }
  }
  return true;
}

// How many pixels of the `width` x `height` box at (x, y) of the window show `sprite`, its
// top-left at (x, y), in their colours.
int PixelsShowing(const std::vector<uint32_t>& window, const SpriteImage& sprite, int x, int y,
                  int width, int height) {
  int shown = 0;
  for (int row = 0; row < std::min<int>(height, sprite.height); ++row) {
    for (int column = 0; column < std::min<int>(width, sprite.width); ++column) {
      const uint8_t colour = sprite.at(column, row);
      shown += colour != 0 &&
               ShowsDayColour(window[static_cast<std::size_t>(y + row) * kWindowWidth + x + column],
                              colour);
    }
  }
  return shown;
}

// Whether the title band of a framed menu picture reads `title`: lettered in gold at three
// times the demo font's size, centred from y 417, each pixel gold exactly where a letter is.
bool ShowsTitle(const std::vector<uint32_t>& window, const char* title) {
  constexpr int kScale = 3, kTop = 417;
  SpriteImage letters(255, kDemoGlyphHeight * kScale);
  const int width = DrawDemoText(letters, 0, 0, title, kScale, 1);
  const int left = kWindowWidth / 2 - width / 2;
  const uint8_t gold = DemoColour(DemoRamp::Gold, 15);
  for (int row = 0; row < letters.height; ++row) {
    for (int column = 0; column < width; ++column) {
      const uint32_t pixel =
          window[static_cast<std::size_t>(kTop + row) * kWindowWidth + left + column];
      if (ShowsDayColour(pixel, gold) != (letters.at(column, row) != 0)) {
        return false;
      }
    }
  }
  return true;
}

// Whether the window shows the level map come in whole: its grassland over a quarter of the
// window in the map's own colours (the main menu, with a gold title too, has none of it).
bool ShowsLevelMap(const std::vector<uint32_t>& window) {
  const uint8_t grass = DemoColour(DemoRamp::Grass, 6);
  return std::ranges::count_if(window, [&](uint32_t pixel) {
           return ShowsDayColour(pixel, grass);
         }) >= kWindowWidth * kWindowHeight / 4;
}

// Whether `game`'s window comes to show the framed menu picture titled `title`, kept as
// `name`.png when a name is given.
bool ShowsMenuTitled(const WindowedVelkor& game, const char* title, const std::string& name = "") {
  const auto titled = [title](const std::vector<uint32_t>& window) {
    return ShowsTitle(window, title);
  };
  return titled(game.WindowShowing(titled, name));
}

// The main menu with a help line, the quit panel, the key screen, the lobby with the wizard's
// portrait, and the level map with the next level's PLAY icon: each shows its picture (none
// stays black), as the pictures kept show a person.
TEST_F(DemoOnX, TheMenusTheKeyScreenTheLobbyAndTheLevelMapShowTheirPictures) {
  ToolTree tree;
  ASSERT_EQ(tree.code(), 0);
  const std::string port = std::to_string(20000 + getpid() % 20000);
  WindowedVelkor game(screen_, tree.path(), {"skipscreens", "--network", "server", port});
  ASSERT_TRUE(game.ReadUntil("Music started")) << game.output();
  ASSERT_FALSE(game.Window().empty());
  ASSERT_TRUE(ShowsMenuTitled(game, "MAIN MENU"));
  const auto shows = [&](const std::vector<uint32_t>& window, const char* name, int x0, int y0,
                         int x1, int y1, std::size_t colours = 8) {
    WindowedVelkor::Keep(window, name);
    EXPECT_GE(ColoursIn(window, x0, y0, x1, y1), colours) << name << " is not black";
  };
  // The main menu, its name button's help line.
  ASSERT_EQ(game.Xdotool({"mousemove", "--window", game.Window(), "321", "105"}), 0);
  game.ReadFor(2500);
  const std::vector<uint32_t> menu = game.Window640();
  shows(menu, "menu-main", 0, 0, kWindowWidth, kWindowHeight);
  // A sliding panel of the main menu, 180 x 80 from (x, y) in a frame line of one colour: it
  // slides open 16 rows a frame and takes keys and clicks only once whole.
  constexpr int kPanelWidth = 180, kPanelHeight = 80;
  const auto at = [](int x, int y) { return static_cast<std::size_t>(y) * kWindowWidth + x; };
  // The rows of the panel's left frame line that show `frame`.
  const auto frameRows = [&at](const std::vector<uint32_t>& window, int x, int y, uint32_t frame) {
    int rows = 0;
    for (int row = 0; row < kPanelHeight; ++row) {
      rows += window[at(x, y + row)] == frame;
    }
    return rows;
  };
  const auto panelOpen = [&](int x, int y) {
    return [&, x, y](const std::vector<uint32_t>& window) {
      const uint32_t frame = window[at(x, y)];
      return frame != menu[at(x, y)] && frameRows(window, x, y, frame) == kPanelHeight;
    };
  };
  // The quit panel: its caption, and Escape closes it.
  ASSERT_EQ(game.Click(320, 47), 0);
  const std::vector<uint32_t> quit = game.WindowShowing(panelOpen(352, 26));
  shows(quit, "menu-quit-panel", 352, 26, 352 + 120, 26 + 60, 3);  // its face, border and caption
  ASSERT_EQ(game.Key("Escape"), 0);
  const auto closed = [&, frame = quit[at(352, 26)]](const std::vector<uint32_t>& window) {
    return frameRows(window, 352, 26, frame) <= kPanelHeight / 10;
  };
  EXPECT_TRUE(closed(game.WindowShowing(closed))) << "Escape closes it";
  // The key screen: its rows' labels on its picture.
  ASSERT_EQ(game.Click(435, 253), 0);
  ASSERT_TRUE(ShowsMenuTitled(game, "YOUR KEYS"));
  shows(game.Window640(), "menu-keys", 200, 40, 420, 380, 3);  // its bands, labels and key names
  ASSERT_EQ(game.Key("Escape"), 0);
  ASSERT_TRUE(ShowsMenuTitled(game, "MAIN MENU"));
  // The lobby: the session's panel, whose two buttons say OK and CANCEL, then Return.
  ASSERT_EQ(game.Click(402, 112), 0);
  const std::vector<uint32_t> panel = game.WindowShowing(panelOpen(430, 78));
  shows(panel, "menu-session-panel", 430, 78, 430 + kPanelWidth, 78 + kPanelHeight, 3);
  EXPECT_GE(ColoursIn(panel, 445, 136, 485, 152), 2u) << "the OK button's word on its face";
  EXPECT_GE(ColoursIn(panel, 571, 136, 610, 152), 2u) << "the CANCEL button's word on its face";
  ASSERT_EQ(game.Key("Return"), 0);
  // The players' list: the host, alone in slot 0, in its colour on the first row; the second
  // row stays an empty slot's.
  const auto rowAt = [](const std::vector<uint32_t>& window, int y) {
    return window[static_cast<std::size_t>(y) * kWindowWidth + 100];
  };
  const auto portrait = [](const std::vector<uint32_t>& window) {
    return ColoursIn(window, 248, 215, 368, 385);
  };
  const std::vector<uint32_t> lobby = game.WindowShowing([&](const std::vector<uint32_t>& window) {
    return ChangedIn(window, menu, 0, 0, kWindowWidth, kWindowHeight) >=
               kWindowWidth * kWindowHeight / 2 &&
           portrait(window) >= 6 && rowAt(window, 126) != rowAt(window, 162) &&
           rowAt(window, 162) == rowAt(window, 198);
  });
  shows(lobby, "menu-lobby", 0, 0, kWindowWidth, kWindowHeight);
  EXPECT_GE(portrait(lobby), 6u) << "the wizard's portrait";
  EXPECT_NE(rowAt(lobby, 126), rowAt(lobby, 162)) << "the host's own row is lit";
  EXPECT_EQ(rowAt(lobby, 162), rowAt(lobby, 198)) << "rows of empty slots look alike";
  ASSERT_EQ(game.Click(606, 449), 0);  // leave
  ASSERT_TRUE(ShowsMenuTitled(game, "MAIN MENU"));
  // The level map: the next level's icon, PLAY, large enough to see.
  ASSERT_EQ(game.Click(246, 107), 0);
  const std::vector<uint32_t> map = game.WindowShowing(ShowsLevelMap);
  shows(map, "menu-level-map", 0, 0, kWindowWidth, kWindowHeight);
  EXPECT_TRUE(ShowsThePlayIcon(map)) << "the PLAY icon";

  EXPECT_EQ(game.End(), 0) << game.output();
}

// The language screen as a user meets it, from the main menu's language button (picture set
// 12) and at a first start without the options file (set 14): both buttons stand at their
// places in the faces the demo draws, the pointer is drawn where the pointer is, the title
// says what the screen is for, and the done button leads to the main menu.
TEST_F(DemoOnX, TheLanguageScreenShowsItsButtonsThePointerAndItsTitle) {
  constexpr int kPointerX = 520, kPointerY = 160;  // on the screen's bare background
  for (const bool fromMainMenu : {true, false}) {
    const std::string name = fromMainMenu ? "language-from-menu" : "language-at-first-start";
    SCOPED_TRACE(name);
    ToolTree tree;
    ASSERT_EQ(tree.code(), 0);
    if (!fromMainMenu) {
      fs::remove(tree.path() / "GLOAMRE" / "CONFIG.DAT");
    }
    WindowedVelkor game(screen_, tree.path(), {"skipscreens"});
    ASSERT_TRUE(game.ReadUntil("Music started")) << game.output();
    ASSERT_FALSE(game.Window().empty());
    if (fromMainMenu) {
      ASSERT_TRUE(ShowsMenuTitled(game, "MAIN MENU"));
      ASSERT_EQ(game.Click(319, 177), 0);  // the LANG button
    }
    ASSERT_TRUE(ShowsMenuTitled(game, kDemoLanguageScreenTitle));
    ASSERT_EQ(game.MovePointer(kPointerX, kPointerY), 0);
    // Each button's 60 x 60 place shows its face, but for the language's name and the help
    // lines' arrows that lie over parts of them.
    constexpr int kButtonSide = 60, kLeastShown = kButtonSide * kButtonSide * 85 / 100;
    const SpriteImage pointer = DemoMainMenuSprite(37);
    const auto nextButton = [](const std::vector<uint32_t>& window) {
      return PixelsShowing(window, DemoMainMenuSprite(35), 291, 205, kButtonSide, kButtonSide);
    };
    const auto doneButton = [](const std::vector<uint32_t>& window) {
      return PixelsShowing(window, DemoMainMenuSprite(77), 288, 99, kButtonSide, kButtonSide);
    };
    const auto pointerShown = [&](const std::vector<uint32_t>& window) {
      return PixelsShowing(window, pointer, kPointerX, kPointerY, pointer.width, pointer.height);
    };
    const auto pointerPixels =
        std::ranges::count_if(pointer.pixels, [](uint8_t colour) { return colour != 0; });
    // The screen once the pointer's move has reached it.
    const std::vector<uint32_t> window = game.WindowShowing(
        [&](const std::vector<uint32_t>& look) {
          return nextButton(look) >= kLeastShown && doneButton(look) >= kLeastShown &&
                 pointerShown(look) == pointerPixels && ShowsTitle(look, kDemoLanguageScreenTitle);
        },
        name);
    EXPECT_GE(nextButton(window), kLeastShown) << "the next-language button";
    EXPECT_GE(doneButton(window), kLeastShown) << "the done button";
    // The pointer: the white arrow, whole, at the pointer.
    EXPECT_EQ(pointerShown(window), pointerPixels);
    EXPECT_GE(PixelsIn(window, White, kPointerX, kPointerY, kPointerX + 16, kPointerY + 16), 20)
        << "the pointer";
    EXPECT_TRUE(ShowsTitle(window, kDemoLanguageScreenTitle));
    // Done leads to the main menu, after a first start too.
    ASSERT_EQ(game.Click(318, 110), 0);
    EXPECT_TRUE(ShowsMenuTitled(game, "MAIN MENU", name + "-done"));
    EXPECT_EQ(game.End(), 0) << game.output();
  }
}

// The close box on the level map ends the game as promptly as in a level: the way out shows
// no fade, no main menu picture and no menu frame, only the map's frame that read the close
// (the log counts the frames shown after the close was asked for).
TEST_F(DemoOnX, TheCloseBoxEndsTheGameFromTheLevelMapWithoutFurtherFrames) {
  ToolTree tree;
  ASSERT_EQ(tree.code(), 0);
  WindowedVelkor game(screen_, tree.path(), {"skipscreens"});
  ASSERT_TRUE(game.ReadUntil("Music started")) << game.output();
  ASSERT_FALSE(game.Window().empty());
  ASSERT_TRUE(ShowsMenuTitled(game, "MAIN MENU"));
  ASSERT_EQ(game.Click(246, 107), 0);  // the main menu's map button
  EXPECT_TRUE(ShowsLevelMap(game.WindowShowing(ShowsLevelMap, "map-before-close")))
      << "the map is shown";

  EXPECT_EQ(game.End(), 0) << game.output();
  const std::string counted = "Frames shown after the window's close was asked for: ";
  const std::size_t at = game.output().find(counted);
  ASSERT_NE(at, std::string::npos) << game.output();
  EXPECT_LE(std::stoi(game.output().substr(at + counted.size())), 1) << game.output();
  EXPECT_NE(game.output().find("Exited Game"), std::string::npos);
}

// velkor-demo-data as scripts/play.sh runs it on every start: a second run keeps what the
// player set in config.json and in the game's options file.
TEST(DemoDataTool, ASecondRunKeepsThePlayersConfigJsonAndOptionsFile) {
  ToolTree tree;
  ASSERT_EQ(tree.code(), 0);
  const fs::path config = tree.path() / "config.json", options = tree.path() / "GLOAMRE/CONFIG.DAT";
  std::string mine = ReadFileBytes(config);
  const std::size_t at = mine.find("\"maxGameFps\": 30");
  ASSERT_NE(at, std::string::npos) << mine;
  mine.replace(at, 16, "\"maxGameFps\": 60");
  std::ofstream(config, std::ios::binary) << mine;
  std::ofstream(options, std::ios::binary) << "the player's options";
  ChildProcess again(VELKOR_DEMO_DATA_PATH, {tree.path().string()}, tree.path().string());
  EXPECT_EQ(again.Wait(120000), 0);
  EXPECT_EQ(ReadFileBytes(config), mine);
  EXPECT_EQ(ReadFileBytes(options), "the player's options");
}

}  // namespace
