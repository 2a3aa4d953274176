// The language screen: the player steps through the language files, each shown in its own
// language, until done; the choice goes to CONFIG.DAT.
#include "engine/ui/menus/language_screen.h"

#include <array>
#include <cstdint>
#include <string>

#include "engine/platform/platform.h"
#include "engine/platform/platform_state.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_state.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/draw/title_screen.h"
#include "engine/ui/frontend/config_dat.h"
#include "engine/ui/frontend/language_file.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/menus/lobby.h"
#include "engine/ui/menus/menu_button_list.h"
#include "engine/ui/menus/menu_panel_layout.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/menus/option_screen_exit.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/ui.h"

namespace {

constexpr uint8_t kMenuMode = 8;
constexpr uint8_t kPictureSetFromMenu = 12;
constexpr uint8_t kPictureSetAtStart = 14;
constexpr int64_t kLanguagePointerSprite = 37;
constexpr int64_t kMainMenuMarkSprite = 66;
constexpr int16_t kMainMenuMarkX = 185;
constexpr int16_t kMainMenuMarkY = 232;
// Index into LanguagePictures of the one picture drawn at (kPictureX, kPictureY) each frame.
constexpr int kShownPicture = 1;
constexpr int16_t kPictureX = 263;
constexpr int16_t kPictureY = 134;
constexpr int16_t kHelpDotSprite = 100;
constexpr int32_t kHelpFrameSprite = 83;
constexpr int kHelpTextWidth = 180;
constexpr uint32_t kHelpStepCentiseconds = 200;
constexpr uint8_t kFadeInSteps = 32;
constexpr int32_t kFadeStepMs = 10;

// A button whose showsPressedOnHover is nonzero shows its pressed sprite whenever the pointer is
// over it, even without a click. The hit area is the half-open box x..x+w, y..y+h.
struct LanguageButton {
  int16_t x;
  int16_t y;
  int16_t w;
  int16_t h;
  uint8_t pressedSprite;
  uint8_t normalSprite;
  uint8_t result;
  uint8_t showsPressedOnHover;
};
constexpr LanguageButton kLanguageButtons[] = {
    {291, 205, 60, 60, 36, 35, kLanguageScreenNext, 0},
    {288, 99, 60, 60, 76, 77, kLanguageScreenDone, 1},
};

constexpr MenuHelpLine kLanguageHelpLines[] = {
    {455, 40, 49, 196, 38, 0, 283, 106, 0, 0},
    {454, 298, 300, 397, 298, 0, 321, 236, 0, 0},
};
// Must equal the number of entries in kLanguageHelpLines, because Step indexes that table with its
// counter taken modulo this value.
constexpr int kLanguageHelpLineCount = 2;

// The pictures and TAB of the language file loaded last, and the two pictures in them.
std::array<uint8_t, kLanguageTextOffset> LanguagePictureData{};
// Filled by each LoadLanguageFile or LoadNextLanguageFile call, together with LanguagePictureData.
// LanguageScreen empties it before the search, so with no language file an empty descriptor is
// drawn.
SpriteDescriptor LanguagePictures[kLanguagePictures] = {};
uint8_t* LanguageTabStart = nullptr;
uint8_t* LanguageTabEnd = nullptr;

std::string LanguageFolder() { return ResolveDataPath(ResolvedCdFolder + "/LANGUAGE"); }

// The search through the language files "L*.TXT", which starts over after the last one.
class LanguageFiles {
 public:
  // The search opens in the constructor. handle_ is -1 when nothing matched or when the search has
  // been closed.
  LanguageFiles() : pattern_(LanguageFolder() + "/L*.TXT") {
    handle_ = my_findfirst(pattern_.c_str(), &found_);
  }
  // Close sets the handle back to -1, so the explicit Close in LanguageScreen followed by this
  // destructor closes the search only once. Copying is deleted for the same reason.
  ~LanguageFiles() { Close(); }
  LanguageFiles(const LanguageFiles&) = delete;
  LanguageFiles& operator=(const LanguageFiles&) = delete;

  bool Found() const { return handle_ != -1; }
  const char* Name() const { return found_.name; }

  void Next() {
    if (!Found()) {
      return;
    }
    // A nonzero result means there are no more files. The search is then closed and opened again,
    // so a step past the last file wraps to the first. If the new search finds nothing, handle_
    // becomes -1 and Found turns false.
    const int result = my_findnext(handle_, &found_);
    Log().debug("my_findnext:end:{}", result);
    if (result != 0) {
      my_findclose(handle_);
      handle_ = my_findfirst(pattern_.c_str(), &found_);
    }
  }

  void Close() {
    if (Found()) {
      my_findclose(handle_);
      handle_ = -1;
    }
  }

 private:
  std::string pattern_;
  FindData found_;
  intptr_t handle_ = -1;
};

// The file a new player starts with: the first "D*.TXT" when there is one, else the first
// language file.
std::string DefaultLanguageFile(const LanguageFiles& files) {
  // A separate search is used, and it is closed straight away, because only the name of its first
  // match is needed. With no D*.TXT the name comes from the current L*.TXT match, so the caller
  // needs files.Found() to be true.
  const std::string pattern = LanguageFolder() + "/D*.TXT";
  FindData found;
  const intptr_t handle = my_findfirst(pattern.c_str(), &found);
  if (handle == -1) {
    return files.Name();
  }
  my_findclose(handle);
  return found.name;
}

void LoadStartLanguage(const LanguageFiles& files) {
  const std::string name = DefaultLanguageFile(files);
  // The number LoadLanguageFile returns is kept in GameOptions.wordBeforeVolumes, the same field
  // StepToNextLanguage sets after each step.
  GameOptions.wordBeforeVolumes = LoadLanguageFile(
      LanguageTabStart, LanguageTabEnd, LanguagePictureData.data(), name.c_str(), LanguagePictures);
}

uint8_t LoadLanguageOf(const LanguageFiles& files) {
  return LoadNextLanguageFile(LanguageTabStart, LanguageTabEnd, LanguagePictureData.data(),
                              files.Name(), LanguagePictures);
}

// The next file's language; a step that lands on the current language steps once more.
void StepToNextLanguage(LanguageFiles& files) {
  // With no language file there is nothing to step to, and the option keeps its value.
  if (!files.Found()) {
    return;
  }
  // The current language is taken before the step. If the next file has the same number, for
  // example two files of one language, one more step is made. A second match after that is kept.
  const uint8_t current = LanguageNumber();
  files.Next();
  uint8_t number = LoadLanguageOf(files);
  if (number == current) {
    files.Next();
    number = LoadLanguageOf(files);
  }
  GameOptions.wordBeforeVolumes = number;
}

bool PointerInside(const LanguageButton& button) {
  return MenuPointerX >= button.x && MenuPointerX < button.x + button.w &&
         MenuPointerY >= button.y && MenuPointerY < button.y + button.h;
}

// The help records in turn, one every two seconds.
struct LanguageHelpLine {
  int current = 0;
  uint32_t lastStep = 0;

  void Step() {
    const uint32_t now = MenuTime();
    // lastStep is set to MenuTime when the loop starts, so the first record stays up for the full
    // interval. Counter values run 0, 1, 0, 1 and so on.
    if (now - lastStep >= kHelpStepCentiseconds) {
      current = (current + 1) % kLanguageHelpLineCount;
      lastStep = now;
    }
    const MenuHelpLine& line = kLanguageHelpLines[current];
    DrawDirectionArrow(line.lineStartX, line.lineStartY, line.lineEndX, line.lineEndY,
                       kHelpDotSprite);
    DrawTextBox(GameText(line.text), line.textX, line.textX + kHelpTextWidth, line.textY,
                kFramedMenuBox, 0, kHelpFrameSprite);
  }
};

void ToggleHelp() {
  ConfigDirty = 1;
  // A value of 1 becomes 0, and any other value becomes 1. ConfigDirty marks the options as
  // changed.
  GameOptions.help = GameOptions.help != 1 ? 1 : 0;
}

void RunLanguageScreenLoop(LanguageFiles& files) {
  LanguageHelpLine help;
  help.lastStep = MenuTime();
  bool firstFrame = true;
  for (;;) {
    NoteFrameStart();
    if (MenuKey.scanCode == kScanF1) {
      ToggleHelp();
    }
    CopyMenuPictureToScreen();
    const int result = LanguageScreenButtons();
    // The language picture is drawn after the buttons, so it lies on top of them.
    DrawSprite(kPictureX, kPictureY, LanguagePictures[kShownPicture], 1);
    if (GameOptions.help == 1) {
      help.Step();
    }
    // The palette fades in only once, after the first frame has been drawn and before it is
    // presented.
    if (firstFrame) {
      firstFrame = false;
      FadePalette(MenuPaletteOrGame(), kFadeInSteps, 0, kFadeStepMs);
    }
    PaceAndPresentFrameWithMessages(0, MenuFrameRateLimit);
    // Input is read after presenting. The close check comes before this frame's button result is
    // acted on, so a window close wins over a click in the same frame.
    ReadMenuInput();
    // mend: the window's close box went unanswered here, so a first start (no CONFIG.DAT)
    // could not be ended; the close is taken as "done" with the language shown, and the
    // screens after it end on the same close.
    if (WindowCloseRequested != 0) {
      return;
    }
    // Next steps to another language and the loop goes on. Done ends the loop, and LanguageScreen
    // then writes the options.
    if (result == kLanguageScreenNext) {
      StepToNextLanguage(files);
    } else if (result == kLanguageScreenDone) {
      return;
    }
  }
}

}  // namespace

int LanguageScreenButtons() {
  int result = 0;
  for (const LanguageButton& button : kLanguageButtons) {
    const bool inside = PointerInside(button);
    // Once result is set, later buttons take the else branch even if the pointer is over them with
    // the button held, so only the first clicked button counts.
    if ((MenuButtons & 1) != 0 && result == 0 && inside) {
      PlayMenuClickSound();
      DrawSprite(button.x, button.y, MenuSprite(button.pressedSprite), 1);
      result = button.result;
    } else {
      // Without a click, the Done button shows its pressed look under the pointer, while Next
      // always shows its normal sprite.
      const bool pressedLook = button.showsPressedOnHover != 0 && inside;
      DrawSprite(button.x, button.y,
                 MenuSprite(pressedLook ? button.pressedSprite : button.normalSprite), 1);
    }
  }
  return result;
}

int LanguageScreen(MenuButton* button) {
  WarpPointer(320, 240);
  MenuPointerX = 320;
  MenuPointerY = 200;
  // At the start the screen borrows the menu picture; it gets it back when no language showed.
  uint8_t* const startPicture = TitlePicture;
  const std::size_t startPictureBytes = TitlePictureBytes;
  // A null button means the screen was opened at the start, which uses picture set 14. Opened from
  // the menu, it uses set 12.
  LoadMenuPictureSet(kMenuMode, button != nullptr ? kPictureSetFromMenu : kPictureSetAtStart);
  SetPointerSprite(PointerSprite(0));
  ClearMenuInput();
  for (SpriteDescriptor& picture : LanguagePictures) {
    picture = SpriteDescriptor{};
  }
  LanguageFiles files;
  const bool found = files.Found();
  if (found) {
    // The start language loads, and the pointer becomes the language pointer, only when a file was
    // found. Otherwise the pointer stays PointerSprite(0), and only Done or a window close ends
    // the screen.
    LoadStartLanguage(files);
    SetPointerSprite(MenuSprite(kLanguagePointerSprite));
    ClearMenuInput();
  }
  RunLanguageScreenLoop(files);
  files.Close();
  // The options are written on every way out of the loop, including a window close.
  WriteConfigRecord();
  FadeOutAndClearMenuScreen();
  // With a language shown, the main menu picture is restored and its mark drawn. At the start with
  // no language, the borrowed picture and its size are handed back. From the menu with no
  // language, neither is done.
  if (found) {
    RestoreMainMenuPicture();
    DrawSprite(kMainMenuMarkX, kMainMenuMarkY, MenuSprite(kMainMenuMarkSprite), 1);
  } else if (button == nullptr) {
    TitlePicture = startPicture;
    TitlePictureBytes = startPictureBytes;
  }
  CloseScreenDataFile();
  if (button != nullptr) {
    // The calling menu button gets result 1, and the function returns 1 on every path.
    button->result = 1;
  }
  return 1;
}
