#pragma once
// The intro, logo and cut-scene screens: the films they play with their event scripts, the
// pieces of the screen data file they read, the cut-scene table and the hooks tests steer
// the screens through.
#include <cstdint>
#include <span>

#include "engine/shell/core/floor_hook.h"
#include "engine/ui/film/film_player.h"
#include "engine/ui/menus/menu_picture_sets.h"

// The films, relative to the CD folder.
inline constexpr const char* kIntroFilm = "INTRO/INTRO.DAT";
inline constexpr const char* kSecondIntroFilm = "INTRO/INTRO2.DAT";
// The cut scene of number n (1-6) is INTRO/CUTn.DAT.
inline constexpr const char* kCutSceneFilmPrefix = "INTRO/CUT";

// The pieces of the screen data file the films and the logo read.
namespace IntroPieces {
inline constexpr MenuScreenPiece kSubtitleFontDat{1462221, 860};
inline constexpr MenuScreenPiece kSubtitleFontTab{1463081, 548};
// RNC-packed 320 x 200 picture and its palette.
inline constexpr MenuScreenPiece kLogoPicture{1543775, 12985};
inline constexpr MenuScreenPiece kLogoPalette{1556760, 768};
}  // namespace IntroPieces
inline constexpr uint32_t kLogoPictureBytes = 320 * 200;

std::span<const MovieEvent> IntroFilmScript();
std::span<const MovieEvent> SecondIntroFilmScript();

// A cut scene: its script, the level number + 1 after which it plays, whether it has played
// in this run of the game, and its film's number.
struct CutSceneRecord {
  std::span<const MovieEvent> script;
  uint8_t trigger;
  uint8_t seen;
  uint8_t number;
};
inline constexpr int kCutSceneCount = 6;
extern CutSceneRecord CutScenes[kCutSceneCount];

// Loads the subtitle font of the films from the screen data file and makes it the menu font.
void LoadSubtitleFont();
// Builds the subtitle font's glyphs again for the screen mode now in force.
void RebuildSubtitleFont();

// What tests steer of these screens: a set hook replaces the screen; empty, the screen does
// its own work.
struct IntroScreenHooks {
  FloorHook<void(int variant)> introScreen{"IntroHooks.introScreen", kTestStandIn};
  FloorHook<void(int variant)> replayIntroPart{"IntroHooks.replayIntroPart", kTestStandIn};
};
extern IntroScreenHooks IntroHooks;
