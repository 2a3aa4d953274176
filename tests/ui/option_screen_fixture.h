#pragma once
// The key and language screens' tests start from a synthetic menu screen (solid menu sprites,
// a fixed-pitch font, a 640 x 480 menu picture), a game folder and a CD folder of their own, a
// menu clock that moves one hundredth each time it is read, and the menu input taken from a
// script, one entry per ReadMenuInput; once the script is spent `whenSpent_` comes instead
// (Escape unless a test says otherwise), each such read counted. The screen-file reader is
// recorded. Every option and global the screens change is put back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <numeric>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/process_state.h"
#include "engine/ui/draw/title_screen.h"
#include "engine/ui/frontend/config_dat.h"
#include "engine/ui/frontend/language_file.h"
#include "engine/ui/menus/menu_button_list.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"
#include "tests/support/log_capture.h"
#include "tests/support/process_hooks.h"
#include "tests/support/screen_output_hooks.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/demo_screen_data.h"
#include "tests/ui/text_fixture.h"

// One ReadMenuInput's worth of menu input.
struct ScriptedInput {
  int16_t x = 0;
  int16_t y = 0;
  uint8_t buttons = 0;
  uint8_t scanCode = 0;
};
inline ScriptedInput PressKey(uint8_t scanCode) { return {0, 0, 0, scanCode}; }
inline ScriptedInput ClickAt(int16_t x, int16_t y) { return {x, y, 1, 0}; }
inline ScriptedInput NoInput() { return {}; }

// One call of the screen-file reader; a close is recorded as {false, 0, 0, 0}.
struct ScreenChunkCall {
  bool withPath = false;
  std::size_t destinationBytes = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
  bool operator==(const ScreenChunkCall&) const = default;
};

class OptionScreenTest : public UiTest {
 protected:
  static constexpr int kButtonWidth = 40;
  static constexpr int kButtonHeight = 20;

  OptionScreenTest() {
    UnderHarness = true;
    for (int i = 0; i < 320; ++i) {
      sprites_.Solid(i, 8, 8);
    }
    for (int button : {35, 36, 76, 77, 108, 109}) {
      sprites_.Solid(button, kButtonWidth, kButtonHeight);
    }
    PutMenuFont(font_, 6, 8);
    MenuSprites = sprites_.data();
    MenuFont = font_.data();
    MenuPalette = palette_.data();
    TitlePicture = picture_.data();
    TitlePictureBytes = picture_.size();
    std::memcpy(keys_, GameOptionKeys, sizeof keys_);
    GameOptions = GameOptionsRecord{0, 127, 127, 1};
    std::memcpy(GameOptionKeys, kStartKeys, sizeof GameOptionKeys);
    ConfigDirty = 0;
    D41A0_0.LevelIndex_0xc = 0;
    ResolvedGameFolder = dir_.MakeDir("GLOAMRE");
    ResolvedCdFolder = dir_.MakeDir("CD");
    ConfigGlobals.cdFolder = ResolvedCdFolder;
    ClearGameTexts();
  }
  ~OptionScreenTest() override {
    UnderHarness = harness_;
    GameOptions = options_;
    std::memcpy(GameOptionKeys, keys_, sizeof keys_);
    ConfigDirty = 0;
    D41A0_0.LevelIndex_0xc = localSlot_;
    ResolvedGameFolder = gameFolder_;
    ResolvedCdFolder = cdFolder_;
    TitlePicture = titlePicture_;
    TitlePictureBytes = titlePictureBytes_;
    MenuSprites = nullptr;
    MenuFont = nullptr;
    MenuPalette = nullptr;
    MenuButtons = 0;
    MenuKey = MenuKeyPress{};
    ClearGameTexts();
  }

  static constexpr uint8_t kStartKeys[10] = {72, 80, 75, 77, 28, 29, 56, 54, 54, 56};

  std::filesystem::path ConfigDat() const { return dir_.path() / "GLOAMRE" / "CONFIG.DAT"; }
  std::string ConfigDatBytesOnDisk() const { return ReadFileBytes(ConfigDat()); }
  static std::string AsString(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
  }
  std::vector<uint8_t> Keys() const {
    return std::vector<uint8_t>(GameOptionKeys, GameOptionKeys + sizeof GameOptionKeys);
  }

  // Runs `screen` until it leaves, its way back to the main menu read by the cached reader
  // itself from the demo's screen data, whose main menu picture is RNC-packed as the 1995
  // file packs it: the main menu's palette and its picture (the buttons with their labels)
  // come back whole, as the screen and the menu background, and no piece is left packed.
  void ExpectMainMenuBackFromPackedScreenData(const std::function<void()>& screen) {
    namespace P = MenuPieces;
    WriteDemoScreenData(dir_, "CD");
    const std::vector<uint8_t> picture = UnpackedPiece(P::kMainPicture);
    ASSERT_EQ(picture.size(), std::size_t{640} * 480);
    ScopedHook<int(const char*, std::span<uint8_t>, uint32_t, uint32_t)> reader(
        MenuHooks.readScreenChunk, nullptr);
    ScopedHook<void()> close(MenuHooks.closeScreenDataFile, nullptr);
    ScopedLogCapture log;

    screen();

    EXPECT_EQ(std::vector<uint8_t>(MenuPalette, MenuPalette + 768), StoredPiece(P::kMainPalette));
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), TitlePicture));
    const std::size_t differing =
        std::inner_product(picture.begin(), picture.end(), ScreenBuffer, std::size_t{0},
                           std::plus<>(), std::not_equal_to<>());
    EXPECT_LT(differing, std::size_t{64 * 64}) << "the screen shows the picture (a mark at most)";
    ExpectNoPieceLeftPacked(log.sink());
  }

  TempDir dir_;
  std::deque<ScriptedInput> script_;
  // Runs at every ReadMenuInput, before the next input is taken.
  std::function<void()> onRead_ = [] {};
  int reads_ = 0;
  ScriptedInput whenSpent_ = PressKey(kScanEscape);
  int readsAfterScript_ = 0;
  uint32_t now_ = 1000;
  std::vector<int> pictureSets_;
  std::vector<ScreenChunkCall> chunks_;

 private:
  void TakeScriptedInput() {
    ++reads_;
    onRead_();
    ScriptedInput input = whenSpent_;
    if (script_.empty()) {
      ++readsAfterScript_;
    } else {
      input = script_.front();
      script_.pop_front();
    }
    MenuPointerX = input.x;
    MenuPointerY = input.y;
    MenuButtons = input.buttons;
    MenuKey.scanCode = input.scanCode;
  }

  InstalledScreen screen_{640, 480};
  ScopedTextState text_;
  ScopedProcessHooks process_;
  ScopedFrameOutput output_{{[](const uint8_t*) {}, [](const char*, uint8_t*) {}}};
  SpriteBook sprites_{kMenuSpriteCapacity};
  SpriteBook font_{kMenuSpriteCapacity};
  std::vector<uint8_t> palette_ = std::vector<uint8_t>(768, 0);
  std::vector<uint8_t> picture_ = std::vector<uint8_t>(640 * 480, 0);
  ScopedHook<void()> read_{MenuHooks.readMenuInput, [this] { TakeScriptedInput(); }};
  ScopedHook<void()> clear_{MenuHooks.clearMenuInput, [] { MenuButtons = 0; }};
  ScopedHook<uint32_t()> clock_{MenuHooks.menuTime, [this] { return now_++; }};
  ScopedHook<void(uint8_t, uint8_t)> pictures_{
      MenuHooks.loadMenuPictureSet,
      [this](uint8_t, uint8_t screen) { pictureSets_.push_back(screen); }};
  ScopedHook<int(const char*, std::span<uint8_t>, uint32_t, uint32_t)> chunkReader_{
      MenuHooks.readScreenChunk,
      [this](const char* path, std::span<uint8_t> destination, uint32_t offset, uint32_t length) {
        chunks_.push_back({path != nullptr, destination.size(), offset, length});
        return static_cast<int>(offset + length);
      }};
  ScopedHook<void()> chunkClose_{MenuHooks.closeScreenDataFile, [this] {
                                   chunks_.push_back({false, 0, 0, 0});
                                 }};

  bool harness_ = UnderHarness;
  GameOptionsRecord options_ = GameOptions;
  uint8_t keys_[10] = {};
  uint16_t localSlot_ = D41A0_0.LevelIndex_0xc;
  std::string gameFolder_ = ResolvedGameFolder;
  std::string cdFolder_ = ResolvedCdFolder;
  uint8_t* titlePicture_ = TitlePicture;
  std::size_t titlePictureBytes_ = TitlePictureBytes;
};
