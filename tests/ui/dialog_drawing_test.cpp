// What the pause menu, the confirm dialog, the options list, the volume slider and the
// language check draw: sprites and texts seen through the HUD's sprite routine and the
// frame's string entry, fills and dark boxes in a guarded screen, at 640 x 480 and at
// scaled screens; and that the clicks land on what was drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/level_textures.h"
#include "engine/ui/frontend/language_file.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/ingame/in_game_input.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/in_game_options.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/ingame/options_list.h"
#include "engine/ui/ingame/pause_menu.h"
#include "tests/support/language_file_writer.h"
#include "tests/support/sprite_book.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/draw_fixture.h"
#include "tests/ui/ingame_fixture.h"

namespace {

// Every installed screen is filled with 7, so a pixel the dark box covers once reads 8 and one
// covered twice reads 9, which is how the tests tell darkened areas apart.
constexpr uint8_t kBackground = 7;

// One recorded draw call, compared field by field; sprites seen through the HUD routine are told
// apart by their book index in `what`, and sprite records always carry colour 0.
struct Drawn {
  std::string what;  // "hud <sprite>", "pointer" or "text <text>"
  int x, y, colour, scale;
  bool operator==(const Drawn&) const = default;
};

// A screen size together with the UI scale that the draw and click code are asked to use on it.
struct Screen {
  int width, height, uiScale;
};
// Scale 1 at the reference size, 2 and 3 on larger screens.
const Screen kScreens[] = {{640, 480, 1}, {1280, 1024, 2}, {1920, 1080, 3}};

// Records every sprite, text and scene that the dialogs produce, so a test can check where things
// were drawn and then click at those very coordinates.
class DialogDrawingTest : public InGameTest {
 protected:
  // Sends the frame's sprite entry to "pointer" records, its string entry to "text" records, and
  // each published scene into scenes_, all for the fixture's lifetime.
  DialogDrawingTest()
      : calls_(FrameCalls{
            .drawSprite =
                [this](int16_t x, int16_t y, const SpriteDescriptor&, uint8_t scale) {
                  drawn_.push_back({"pointer", x, y, 0, scale});
                },
            .drawString =
                [this](const char* text, int16_t x, int16_t y, uint8_t colour, uint8_t scale) {
                  drawn_.push_back({std::string("text ") + text, x, y, colour, scale});
                }}),
        scene_(ShellServices.publishScene, [this](int scene) { scenes_.push_back(scene); }) {
    // Colour table entry i holds i mod 251, so a colour index used by the code appears in the
    // expectations as, for example, 4095 % 251 = 79 or 3840 % 251 = 75.
    for (int i = 0; i < 4096; ++i) {
      colours_[std::size_t(i)] = uint8_t(i % 251);
    }
    ColourData = colours_.data();
    // The dark box adds 1 to every pixel it covers.
    for (int p = 0; p < 256; ++p) {
      // As uint8_t, p + 1 wraps, so pixel 255 blends to 0; the tests only darken the background 7.
      ColourLookupBlock[kBlendRowsOffset + std::size_t(p)] = uint8_t(p + 1);
    }
    // The five pause menu rows are 100 x 20, except rows 176 and 177, which are the halves of row
    // 2.
    hud_.Solid(174, 100, 20);
    hud_.Solid(175, 100, 20);
    // The halves as wide as the hit test splits row 2 (mw / 2 = 51 s).
    hud_.Solid(176, 51, 20);
    hud_.Solid(177, 51, 20);
    hud_.Solid(178, 100, 20);
    // The options bar's left cap, middle piece and right cap, which are 6, 10 and 6 wide and all
    // 18 high.
    hud_.Solid(168, 6, 18);
    hud_.Solid(169, 10, 18);
    hud_.Solid(170, 6, 18);
    // The confirm dialog's yes and no buttons, each 50 x 32.
    hud_.Solid(257, 50, 32);
    hud_.Solid(258, 50, 32);
    *SpriteSetTable[kMapTypeSpriteSet].descriptors = hud_.data();
    // The routine cannot capture the fixture, so it reaches the fixture through the static
    // current_, which is set before any draw runs.
    HudSpriteRoutine = [](int16_t x, int16_t y, const SpriteDescriptor& sprite, uint8_t scale) {
      current_->drawn_.push_back(
          {"hud " + std::to_string(current_->HudIndex(sprite)), x, y, 0, scale});
    };
    current_ = this;
    // Every test starts at the reference size with no question, a valid save slot, the menu shown,
    // no slider and no menu width.
    Use({640, 480, 1});
    ConfirmKind = kConfirmNone;
    SaveSlotValid = 1;
    PauseMenuHidden = 0;
    VolumeSliderKind = kSliderNone;
    MenuWidth = 0;
  }
  // Puts back every global that these tests change, so that later tests in the program start from
  // the defaults.
  ~DialogDrawingTest() override {
    ClearGameTexts();
    ResolvedCdFolder = savedCd_;
    current_ = nullptr;
    std::fill(std::begin(LevelTurnState), std::end(LevelTurnState), 0);
    PointerShapeIndex = pointerShape_;
    ConfirmKind = kConfirmNone;
    SaveSlotValid = 0;
    PauseMenuHidden = 0;
    VolumeSliderKind = kSliderNone;
    MenuWidth = 0;
    OptionFlags = {};
    LanguageCheckText = 1;
    ConfigDirty = 0;
  }

  // The old screen is released before the new one is made, so its draw-target scope ends first;
  // the records are cleared so each case sees only its own draws and scenes.
  void Use(const Screen& screen) {
    screen_.reset();
    screen_.emplace(screen.width, screen.height, kBackground);
    ScreenWidth = uint16_t(screen.width);
    ScreenHeight = uint16_t(screen.height);
    ScreenMode = 8;
    ConfigGlobals.gameUiScale = screen.uiScale;
    drawn_.clear();
    scenes_.clear();
  }
  // Slots with null data are skipped, so a cleared slot never matches; an unknown sprite is
  // recorded as "hud -1".
  int HudIndex(const SpriteDescriptor& sprite) const {
    for (int i = 0; i < int(kSpriteSetCapacity); ++i) {
      if (hud_[i].data != nullptr && hud_[i].data == sprite.data) {
        return i;
      }
    }
    return -1;
  }
  // Returns the first record with that name, so after several draws it gives the earliest one.
  std::optional<Drawn> Find(const std::string& what) const {
    for (const Drawn& d : drawn_) {
      if (d.what == what) {
        return d;
      }
    }
    return std::nullopt;
  }
  std::vector<Drawn> All(const std::string& what) const {
    std::vector<Drawn> found;
    std::copy_if(drawn_.begin(), drawn_.end(), std::back_inserter(found),
                 [&](const Drawn& d) { return d.what == what; });
    return found;
  }
  // The texts "t<n>" of a written language file.
  void LoadTexts() {
    cd_.Write("LANGUAGE/L0.TXT", LanguageFileWriter().Bytes());
    ResolvedCdFolder = cd_.str();
    LoadLanguageTexts(0);
  }
  // k counts from 1; the destructor clears the whole array.
  static void SetBlink(int k, bool on) { LevelTurnState[k - 1] = on ? 1 : 0; }
  // The pointer position that both the device pointer draw and the click handlers read.
  static void At(int x, int y) {
    ExternalControlState.pointerX = x;
    ExternalControlState.pointerY = y;
  }
  const GuardedTarget& Pixels() const { return screen_->target; }
  // The box of the pixels equal to `value`: {minX, minY, maxX, maxY}.
  std::array<int, 4> BoxOf(uint8_t value) const {
    return BoxWhere(Pixels(), [value](uint8_t p) { return p == value; });
  }
  // The maximum is inclusive: Box(268, 120, 100, 20) is {268, 120, 367, 139}.
  static std::array<int, 4> Box(int x, int y, int width, int height) {
    return {x, y, x + width - 1, y + height - 1};
  }

  static inline DialogDrawingTest* current_ = nullptr;
  std::optional<InstalledScreen> screen_;
  SpriteBook hud_;
  // Only the first 4096 entries are patterned; the rest stay 0.
  std::vector<uint8_t> colours_ = std::vector<uint8_t>(65536, 0);
  std::vector<Drawn> drawn_;
  std::vector<int> scenes_;

 private:
  // These are member initializers, so the values are saved before the constructor body changes the
  // globals.
  uint8_t pointerShape_ = PointerShapeIndex;
  std::string savedCd_ = ResolvedCdFolder;
  TempDir cd_;
  ScopedFrameCalls calls_;
  // Replaces ShellServices.publishScene for the fixture's life and restores it afterwards.
  ScopedHook<void(int)> scene_;
};

// --- The pause menu ------------------------------------------------------------------------

TEST_F(DialogDrawingTest, PauseMenuRowsStandWhereItsClicksFindThem) {
  struct Row {
    int sprite;
    int item;  // the hover item a pointer inside the sprite gives
  };
  const Row rows[] = {{174, 0}, {175, 1}, {176, 2}, {177, 3}, {178, 4}};
  for (const Screen& screen : kScreens) {
    SCOPED_TRACE(screen.width);
    Use(screen);
    // The menu draws only while this flag is set, as the next test checks.
    GameModeFlags[2] = 1;
    DrawPauseMenu(uint8_t(screen.uiScale));
    const int s = screen.uiScale;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.sprite);
      const std::optional<Drawn> d = Find("hud " + std::to_string(row.sprite));
      ASSERT_TRUE(d.has_value());
      EXPECT_EQ(d->scale, s);
      const SpriteDescriptor& sprite = hud_[row.sprite];
      // The sprite's first and last pixel, and a pixel just past its right edge.
      for (const auto& [x, y] : {std::pair{d->x, d->y}, std::pair{d->x + sprite.width * s - 1,
                                                                  d->y + sprite.height * s - 1}}) {
        // The handler sets the hover item from the pointer, so both corners of each sprite must
        // give that row's item.
        At(x, y);
        HandlePauseMenuClick();
        EXPECT_EQ(HelpState.PauseMenuHover, row.item) << x << "," << y;
      }
    }
    const Drawn options = *Find("hud 178");
    // Rows are 20 high at scale 1, so 20 * s below the top of the last row is the first pixel
    // under the menu.
    At(options.x, options.y + 20 * s);
    HandlePauseMenuClick();
    EXPECT_EQ(HelpState.PauseMenuHover, -1) << "below the last row";
    // Each pause menu draw publishes scene 2 once.
    EXPECT_EQ(scenes_, std::vector<int>{2});
  }
}

TEST_F(DialogDrawingTest, PauseMenuDarkensWhatCannotBeChosenAndDrawsOnlyWhilePaused) {
  // At 640 x 480: mw 102, rh 20, x0 268, y0 100.
  DrawPauseMenu(1);
  EXPECT_TRUE(drawn_.empty()) << "not paused";
  GameModeFlags[2] = 1;
  PauseMenuHidden = 1;
  DrawPauseMenu(1);
  EXPECT_TRUE(drawn_.empty());
  EXPECT_EQ(scenes_, std::vector<int>{2}) << "the scene is published even with the menu hidden";
  PauseMenuHidden = 0;

  DrawPauseMenu(1);
  // With nothing disabled, no pixel is darkened twice.
  EXPECT_EQ(BoxOf(kBackground + 2)[0], -1) << "everything can be chosen";

  struct Case {
    const char* name;
    uint8_t slotValid, digital, music;
    std::array<int, 4> want;
  };
  // Row 1 starts at y0 + 20 = 120 and spans the full width; row 2's halves start at x0 = 268 and
  // at 268 + 51 = 319.
  const Case cases[] = {
      {"no save to load", 0, 1, 1, Box(268, 120, 100, 20)},
      {"no sound device", 1, 0, 1, Box(268, 140, 51, 20)},
      {"no music device", 1, 1, 0, Box(319, 140, 51, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use({640, 480, 1});
    SaveSlotValid = c.slotValid;
    FrontEndData.digitalSound = c.digital;
    FrontEndData.musicDevice = c.music;
    DrawPauseMenu(1);
    EXPECT_EQ(BoxOf(kBackground + 2), c.want) << "darkened twice";
    // No pixel reads 8, so each disabled area is covered exactly twice and never only once.
    EXPECT_EQ(BoxOf(kBackground + 1)[0], -1);
  }
}

TEST_F(DialogDrawingTest, DevicePointerOnlyWhereTheDeviceMovesNoSystemPointer) {
  GameModeFlags[2] = 1;
  PointerShapeIndex = 0;
  At(123, 45);
  for (uint16_t mode = 0; mode <= 14; ++mode) {
    SCOPED_TRACE(mode);
    ExternalControlMode = mode;
    drawn_.clear();
    DrawPauseMenu(1);
    // Only these control modes draw the device pointer, at the pointer position and always at
    // scale 1.
    const bool want =
        mode == 4 || mode == 5 || mode == 6 || mode == 8 || mode == 11 || mode == 12 || mode == 13;
    EXPECT_EQ(Find("pointer").has_value(), want);
    if (want) {
      EXPECT_EQ(*Find("pointer"), (Drawn{"pointer", 123, 45, 0, 1}));
    }
  }
}

// --- The confirm dialog --------------------------------------------------------------------

TEST_F(DialogDrawingTest, ConfirmDialogAsksItsQuestionAndItsButtonsAnswerWhereDrawn) {
  LoadTexts();
  struct Case {
    uint8_t kind;
    const char* question;
  };
  const Case cases[] = {
      {kConfirmQuit, "text t2?"}, {kConfirmLoad, "text t423?"}, {kConfirmSave, "text t424?"}};
  for (const Screen& screen : kScreens) {
    const int s = screen.uiScale;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(screen.width) + " " + c.question);
      Use(screen);
      ConfirmKind = c.kind;
      SetBlink(4, false);
      DrawConfirmDialog(132, 50, uint8_t(s));
      // The question sits at the given position times the scale, drawn in colour table entry 3840.
      EXPECT_EQ(*Find(c.question), (Drawn{c.question, 132 * s, 50 * s, 3840 % 251, s}));
      SetBlink(4, true);
      DrawConfirmDialog(132, 50, uint8_t(s));
      EXPECT_EQ(All(c.question).back().colour, 0) << "blinks with the turn";
      // Two draws, so scene 2 is published twice.
      EXPECT_EQ(scenes_, (std::vector<int>{2, 2}));
      EXPECT_FALSE(Find("pointer").has_value()) << "no device pointer in control mode 0";

      const Drawn yes = *Find("hud 257");
      const Drawn no = *Find("hud 258");
      // The no button follows the yes button with no gap, one button width (50 * s) to the right.
      EXPECT_EQ(no.x, yes.x + 50 * s);
      EXPECT_EQ(no.y, yes.y);
      // The no button's far corner answers no: back to the previous state.
      Packet() = {};
      PreviousMenuState = 3;
      At(no.x + 50 * s - 1, no.y + 32 * s - 1);
      ExternalControlState.InputFlags = kLeftClick;
      HandleConfirmDialogClick();
      EXPECT_EQ(Packet().PlayerAction_byte0, 20);
      // The no answer carries the previous menu state, 3 here, in the packet's second byte.
      EXPECT_EQ(Packet().str_0x6E3E_byte1, 3);
      EXPECT_EQ(ConfirmKind, kConfirmNone);
      // Just past it answers nothing.
      ConfirmKind = c.kind;
      Packet() = {};
      // One pixel past the no button's right edge, the click writes nothing and the question stays
      // open.
      At(no.x + 50 * s, no.y);
      ExternalControlState.InputFlags = kLeftClick;
      HandleConfirmDialogClick();
      EXPECT_EQ(Packet().PlayerAction_byte0, 0);
      EXPECT_EQ(ConfirmKind, c.kind);
    }
    // Yes on the quit question, at the yes sprite's first pixel.
    Use(screen);
    ConfirmKind = kConfirmQuit;
    DrawConfirmDialog(132, 50, uint8_t(s));
    const Drawn yes = *Find("hud 257");
    Packet() = {};
    // Yes on the quit question is answered with action 29 only while the menu state is the confirm
    // state.
    Local().MenuState_0x3DF_2BE4_12221 = kMenuConfirm;
    At(yes.x, yes.y);
    ExternalControlState.InputFlags = kLeftClick;
    HandleConfirmDialogClick();
    EXPECT_EQ(Packet().PlayerAction_byte0, 29);
  }
  ConfirmKind = kConfirmNone;
  drawn_.clear();
  DrawConfirmDialog(132, 50, 1);
  EXPECT_TRUE(drawn_.empty()) << "no question, no dialog";
}

// --- The options list ----------------------------------------------------------------------

TEST_F(DialogDrawingTest, OptionsListRowsLabelsAndOkStandWhereTheirClicksLand) {
  LoadTexts();
  for (const Screen& screen : kScreens) {
    SCOPED_TRACE(screen.width);
    const int s = screen.uiScale;
    Use(screen);
    Local().MenuState_0x3DF_2BE4_12221 = kMenuOptions;
    MenuWidth = 100;  // six middle pieces between the caps, the last one cut by the cap
    // The first word offers options 0 to 16 except 4, which is drawn grey; the second word sets
    // option 0 on, so row 0 shows its on text.
    OptionFlags = {0x1FFFF & ~(1u << 4), 1u << 0};
    // An off-screen pointer lights no row.
    At(-1, -1);
    DrawOptionsMenu(uint8_t(s));
    const std::vector<Drawn> left = All("hud 168");
    const std::vector<Drawn> right = All("hud 170");
    ASSERT_EQ(left.size(), 18u) << "17 rows and OK";
    ASSERT_EQ(right.size(), 18u);
    // With pieces 10 wide starting at 6, a 100-wide row places one at 6, 16 and so on up to 86
    // before its right cap at 94, nine in all; the 82-wide OK bar has its cap at 76 and seven
    // pieces, giving 17 × 9 + 7.
    EXPECT_EQ(All("hud 169").size(), 17u * 9 + 7) << "while left of the right cap";
    for (int row = 0; row < 17; ++row) {
      SCOPED_TRACE(row);
      EXPECT_EQ(right[row].x, left[row].x + (100 - 6) * s);
      EXPECT_EQ(left[row].y, left[0].y + 18 * s * row);
      // The label: on text for the on option, off text for the others, grey when not offered.
      const OptionLabels labels = OptionLabelTexts(row + 1);
      const std::string label = "t" + std::to_string(row == 0 ? labels.on : labels.off);
      const std::optional<Drawn> text = Find("text " + label);
      ASSERT_TRUE(text.has_value());
      // Labels are centred at 8 * s per character: a 3-character label at scale 1 starts (100 -
      // 24) / 2 = 38 to the right of the left cap.
      EXPECT_EQ(text->x, left[row].x + (100 * s - 8 * s * int(label.size())) / 2);
      EXPECT_EQ(text->y, left[row].y + 2 * s);
      // The grey of an option that is not offered is entry 2184 (176 here), and the normal colour
      // is entry 4095 (79).
      EXPECT_EQ(text->colour, row == 4 ? 2184 % 251 : 4095 % 251);
    }
    const Drawn ok = left[17];
    EXPECT_EQ(right[17].x, ok.x + (82 - 6) * s);
    // "OK" is 16 wide at scale 1, so it is centred at (82 - 16) / 2 = 33.
    EXPECT_EQ(*Find("text OK"), (Drawn{"text OK", ok.x + 33 * s, ok.y + 2 * s, 4095 % 251, s}));
    EXPECT_EQ(scenes_, std::vector<int>{2});

    // A pointer on row 0's right cap lights its label, and its click toggles help.
    const Drawn capOfRow0 = right[0];
    // This is the right cap's last pixel, which still counts as row 0.
    At(capOfRow0.x + 6 * s - 1, capOfRow0.y + 18 * s - 1);
    drawn_.clear();
    DrawOptionsMenu(uint8_t(s));
    EXPECT_EQ(Find("text t" + std::to_string(OptionLabelTexts(1).on))->colour, 3840 % 251);
    // Help is set to 1 first, so a result of 0 shows that the click toggled it.
    GameOptions.help = 1;
    ExternalControlState.InputFlags = kLeftClick;
    HandleOptionsMenuClick();
    EXPECT_EQ(GameOptions.help, 0);
    // The OK bar's far corner lights OK and closes the list.
    At(ok.x + 82 * s - 1, ok.y + 18 * s - 1);
    drawn_.clear();
    DrawOptionsMenu(uint8_t(s));
    EXPECT_EQ(Find("text OK")->colour, 3840 % 251);
    Packet() = {};
    ExternalControlState.InputFlags = kLeftClick;
    HandleOptionsMenuClick();
    EXPECT_EQ(Packet().PlayerAction_byte0, 20);
  }
}

TEST_F(DialogDrawingTest, AnEmptyMiddlePieceDrawsOnlyTheCaps) {
  // An emptied slot has null data, so the draw skips every middle piece but still draws both caps
  // on all 18 bars.
  hud_.Clear(169);
  MenuWidth = 100;
  DrawOptionsMenu(1);
  EXPECT_EQ(All("hud 168").size(), 18u);
  EXPECT_TRUE(All("hud 169").empty());
}

// --- The volume slider ---------------------------------------------------------------------

TEST_F(DialogDrawingTest, VolumeSliderBoxGrooveTrackAndLevelBar) {
  // Colour table entry n is n mod 251: the day panel's fill 0x864, light 0xB97, dark 0x431;
  // the track 0, the level bar 240.
  const uint8_t fill = uint8_t(0x864 % 251), light = uint8_t(0xB97 % 251),
                dark = uint8_t(0x431 % 251);
  // The bar is 88 * s wide at 127, scaled down by integer division: at scale 1 a level of 64 gives
  // 88 * 64 / 127 = 44, leaving 44 pixels of track.
  struct Case {
    const char* name;
    uint8_t kind;
    uint16_t sound, music;
    int value;  // the level the bar shows; 0 none
  };
  const Case cases[] = {
      {"sound at 127 fills the track", kSliderSound, 127, 0, 127},
      {"sound at 64", kSliderSound, 64, 127, 64},
      {"music 200 from the file stops at the end", kSliderMusic, 0, 200, 127},
      {"music at 0", kSliderMusic, 127, 0, 0},
      {"no slider: no bar", kSliderNone, 127, 127, 0},
  };
  for (const Screen& screen : kScreens) {
    const int s = screen.uiScale;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(screen.width) + " " + c.name);
      Use(screen);
      VolumeSliderKind = c.kind;
      GameOptions.soundVolume = c.sound;
      GameOptions.musicVolume = c.music;
      DrawVolumeSlider(uint8_t(s));
      const PauseMenuGeometry g = PauseMenuLayout(s);
      // The slider's box takes the place of pause menu row 4, at y 100 + 4 * 20 = 180 at the
      // reference size.
      const int top = g.y0 + 4 * g.rowHeight;
      EXPECT_EQ(Pixels().at(g.x0, top), light);
      EXPECT_EQ(Pixels().at(g.x0 + 2 * s, top + 2 * s), fill);
      EXPECT_EQ(Pixels().at(g.x0 + g.width - 3 * s, top + 23 * s), dark);
      // The box ends 2 * s before the menu width, so that column keeps the background.
      EXPECT_EQ(Pixels().at(g.x0 + g.width - 2 * s, top), kBackground) << "the box's right end";
      EXPECT_EQ(Pixels().at(g.x0 + 4 * s, top + 4 * s), dark) << "the groove is sunk";
      EXPECT_EQ(Pixels().at(g.x0 + g.width - 7 * s, top + 19 * s), light);
      const int track = 88 * s;
      const int barWidth = track * c.value / 127;
      if (barWidth == 0) {
        EXPECT_EQ(BoxOf(240)[0], -1);
      } else {
        EXPECT_EQ(BoxOf(240), Box(g.x0 + 6 * s, top + 6 * s, barWidth, 12 * s));
      }
      if (barWidth < track) {
        EXPECT_EQ(BoxOf(0), Box(g.x0 + 6 * s + barWidth, top + 6 * s, track - barWidth, 12 * s))
            << "the track's rest";
      }
      // Unlike the pause menu and the dialog, the slider publishes no scene.
      EXPECT_TRUE(scenes_.empty());
    }
  }
}

// --- The language check ----------------------------------------------------------------------

TEST_F(DialogDrawingTest, LanguageCheckShowsItsTextAndStepsWithinTheTexts) {
  GameModeFlags[2] = 1;
  // With this bit set, the pause menu also draws the language check's black box and its text.
  GameModeFlags[3] = 0x10;
  DrawPauseMenu(1);
  EXPECT_EQ(BoxOf(0), Box(4, 286, 632, 190)) << "under the pause menu";
  // No texts are loaded here, and the string drawn at (10, 300) is "1".
  EXPECT_EQ(*Find("text 1"), (Drawn{"text 1", 10, 300, 4095 % 251, 1}));
  struct Case {
    int16_t before;
    uint8_t key;
    int16_t after;
    bool consumed;
  };
  // Key 72 steps up by one to at most 470, key 80 steps down by one to at least 1, 75 jumps to 1
  // and 77 to 470; keys 28 and 0 change nothing and are left in LastKeyScan.
  const Case cases[] = {
      {1, 72, 2, true},   {470, 72, 470, true}, {1, 80, 1, true},  {5, 80, 4, true},
      {200, 75, 1, true}, {3, 77, 470, true},   {7, 28, 7, false}, {7, 0, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " key " + std::to_string(c.key));
    LanguageCheckText = c.before;
    LastKeyScan = c.key;
    ShowLanguageCheck();
    EXPECT_EQ(LanguageCheckText, c.after);
    EXPECT_EQ(LastKeyScan, c.consumed ? 0 : c.key);
  }
}

}  // namespace
