// The intro of the first start (logo, then the two intro films), the logo picture, the main
// menu's idle replay of one film, and the subtitle font the films draw with.
#include "engine/ui/menus/intro_screens.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/process_exit.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/pointer_events.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/frontend/config_dat.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/menus/film_screen_steps.h"
#include "engine/ui/menus/front_end.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/ui.h"

// The hooks IntroScreen and ReplayIntroPart check first: a set hook runs in place of the whole
// screen, and the function returns at once.
IntroScreenHooks IntroHooks;

namespace {

// MenuTime counts hundredths, so the logo stays up for at most 21 seconds unless a click, a key or
// a window close ends it sooner.
constexpr uint32_t kLogoHundredths = 2100;
// Passed to SleepMs after the logo fades out and between the two films.
constexpr unsigned kPauseAfterFilmMs = 50;
constexpr uint8_t kMenuPointerSprite = 39;

// Holds the font's raw data and table as read from the screen data file. The glyphs are built from
// them, and MenuFont is pointed at glyphs, so this record backs MenuFont for as long as the
// subtitle font is in use.
struct SubtitleFontRecord {
  std::vector<uint8_t> dat;
  std::vector<uint8_t> tab;
  SpriteDescriptor glyphs[kMenuSpriteCapacity] = {};
};
SubtitleFontRecord SubtitleFont;

// For example, "INTRO/INTRO.DAT" becomes ResolvedCdFolder + "/INTRO/INTRO.DAT".
std::string CdPath(const char* film) { return ResolvedCdFolder + "/" + film; }

// The logo's first pass shows a cleared screen and fades the palette in over it.
void FadeInOverBlack() {
  ClearFilmScreen();
  PresentMenuFrame();
  FadePalette(GamePalette, 32, 0, 10);
}

bool LogoEnded(uint32_t start) {
  // The start value is the MenuTime taken before the fade-in. The unsigned subtraction keeps the
  // elapsed count right even if MenuTime wraps.
  return PointerButtons.leftLatch != 0 || PointerButtons.rightLatch != 0 ||
         MenuTime() - start >= kLogoHundredths || WindowCloseRequested != 0;
}

void PlayFilm(const char* film, std::span<const MovieEvent> script) {
  PlayMovie(1, script, CdPath(film).c_str());
}

// Both films in turn, the logo before them.
void PlayFirstStartIntro() {
  LogoScreen();
  PlayFilm(kIntroFilm, IntroFilmScript());
  // Between the films the subtitle state is cleared and subtitles are switched off, so the second
  // film plays without them. Pending menu keys are drained so none carries over into the second
  // film.
  ClearSubtitleState();
  SubtitlesEnabled = 0;
  DrainMenuKeys();
  SleepMs(kPauseAfterFilmMs);
  PlayFilm(kSecondIntroFilm, SecondIntroFilmScript());
}

void PlayIntroFilms(int variant) {
  // Variant 0 plays the logo and both films, 1 plays only the first film, and 2 plays only the
  // second, with the last key scan cleared and subtitles off. Any other value plays nothing, but
  // IntroScreen still does its set-up and tear-down around it.
  if (variant == 0) {
    PlayFirstStartIntro();
  } else if (variant == 1) {
    PlayFilm(kIntroFilm, IntroFilmScript());
  } else if (variant == 2) {
    LastKeyScan = 0;
    SubtitlesEnabled = 0;
    PlayFilm(kSecondIntroFilm, SecondIntroFilmScript());
  }
}

}  // namespace

void LoadSubtitleFont() {
  const std::string path = MenuScreenFilePath();
  ReadScreenPiece(path.c_str(), SubtitleFont.dat, IntroPieces::kSubtitleFontDat);
  ReadScreenPiece(path.c_str(), SubtitleFont.tab, IntroPieces::kSubtitleFontTab);
  // Both pieces come from the same file, which is closed once after the two reads and before the
  // glyphs are built.
  CloseScreenDataFile();
  RebuildSubtitleFont();
}

void RebuildSubtitleFont() {
  BuildMenuDescriptors(SubtitleFont.tab, SubtitleFont.dat, SubtitleFont.glyphs);
  MenuFont = SubtitleFont.glyphs;
}

void IntroScreen(int variant) {
  if (IntroHooks.introScreen.IsSet()) {
    return IntroHooks.introScreen(variant);
  }
  LoadSubtitleFont();
  if (ConfigGlobals.extendedFonts) {
    LoadFixedFonts(0, "intro");
  }
  ClearSubtitleState();
  SubtitlesEnabled = SubtitlesForLanguage();
  SetFirstPointerSprite();
  PlayIntroFilms(variant);
  CloseFilmScreen();
  FrontEndStep = 4;
  SubtitlesEnabled = 0;
  // A key still pending from the films is read here, and MenuKey is then cleared, so the menu does
  // not act on a key pressed during playback.
  if (KeyPressedFlag != 0) {
    ReadMenuInput();
  }
  MenuKey = {};
  // Only the first-start variant enters the menu screen mode here. ReplayIntroPart enters it
  // itself after this returns.
  if (variant == 0) {
    EnterMenuScreenMode();
  }
}

void LogoScreen() {
  // The buffer is sized for the full 320 x 200 picture, while the read takes only the packed
  // piece's offset and length.
  std::vector<uint8_t> logo(kLogoPictureBytes, 0);
  const std::string path = MenuScreenFilePath();
  ReadScreenChunk(path.c_str(), logo, IntroPieces::kLogoPicture.offset,
                  IntroPieces::kLogoPicture.length);
  ReadScreenChunk(path.c_str(), GamePalette, IntroPieces::kLogoPalette.offset,
                  IntroPieces::kLogoPalette.length);
  CloseScreenDataFile();
  // Cleared so that only a key scanned during the logo ends the loop below.
  LastKeyScan = 0;
  const uint32_t start = MenuTime();
  FadeInOverBlack();
  while (!LogoEnded(start) && LastKeyScan == 0) {
    CopyToFilmScreen(logo);
    PresentMenuFrame();
  }
  // After the loop the palette is faded over 16 steps, and a cleared frame is presented before the
  // pause.
  FadePalette(nullptr, 16, 0, 10);
  ClearFilmScreen();
  PresentMenuFrame();
  DrainMenuKeys();
  SleepMs(kPauseAfterFilmMs);
}

void ReplayIntroPart(int variant) {
  if (IntroHooks.replayIntroPart.IsSet()) {
    return IntroHooks.replayIntroPart(variant);
  }
  SetFirstPointerSprite();
  ClearFilmScreen();
  // In any screen mode other than 1, menu mode is left before the replay. Menu mode is entered
  // again afterwards in every case.
  if (ScreenMode != 1) {
    LeaveMenuScreenMode();
  }
  IntroScreen(variant);
  EnterMenuScreenMode();
  CentreMenuPointer();
  // After the film, the main menu's picture set, pointer, buttons, key and sound bank are put back
  // so the menu resumes as it was.
  LoadMenuPictureSet(kMenuScreenMode, kMainMenuScreen);
  ClearMenuInput();
  SetPointerSprite(MenuSprite(kMenuPointerSprite));
  MenuButtons = 0;
  MenuKey = {};
  LoadSoundBank(0);
}
