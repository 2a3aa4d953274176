// The in-level switch between the 320 x 200 screen and the high-resolution one (option 16):
// the sprite sets, the palette, the screen and the pointer are rebuilt for the new mode.
#include <cstring>

#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/resource_table.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/pointer_events.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/ingame/in_game_options.h"
#include "engine/ui/output/level_palette.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/output/screen_modes.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"

namespace {

constexpr uint8_t kFadeSteps = 16;
constexpr int32_t kFadeStepMs = 10;
constexpr uint8_t kLowResolution = 1;
constexpr uint8_t kHighResolution = 8;
constexpr int kLowResSpriteList = 1;
constexpr std::size_t kLowResScreenBytes = 64000;
constexpr uint8_t kReloadPaletteStage = 2;

void ClearPalette() { std::memset(GamePalette, 0, sizeof GamePalette); }

uint8_t NearestBlack() { return NearestPaletteColour(GamePalette, 0, 0, 0); }

void FillScreen(uint8_t colour, std::size_t bytes) {
  if (ScreenBuffer != nullptr) {
    std::memset(ScreenBuffer, colour, bytes);
  }
}

std::size_t ScreenBytes() {
  return ScreenMode == kLowResolution ? kLowResScreenBytes
                                      : std::size_t(ScreenWidth) * ScreenHeight;
}

bool ConfiguredResolutionIsStandard() {
  return ConfigGlobals.gameResWidth < 641 && ConfigGlobals.gameResHeight < 481;
}

void PutSpriteTablesInFileForm() {
  ExpandSpriteTablesLowRes(ActiveSpriteSetEntry());
  ExpandSpriteTablesLowRes(SpriteSetTableEntry(kMapTypeSpriteSet));
  ExpandSpriteTablesLowRes(SpriteSetTableEntry(kBuildingSpriteList));
}

void ChooseMode() {
  if (ScreenMode == kLowResolution) {
    ExpandSpriteTablesLowRes(SpriteSetTableEntry(kLowResSpriteList));
    ResetResourceTable(kResourceGroupLowResSprites);
    ScreenMode = kHighResolution;
  } else {
    ExpandSpriteTablesLowRes(SpriteSetTableEntry(kLargeFontList));
    ResetResourceTable(kResourceGroupHighResSprites);
    ScreenMode = kLowResolution;
  }
}

void ReloadSpriteSets() {
  LoadSpriteSets();
  sub_6EB90(ActiveSpriteSetEntry());
  sub_6EB90(SpriteSetTableEntry(kBuildingSpriteList));
  if (ConfigGlobals.extendedFonts) {
    LoadFixedFonts(3, "FONT1");
  }
}

// The new mode's screen; where the pointer goes afterwards.
PointerPosition SwitchScreen() {
  if (ScreenMode == kLowResolution) {
    SetLowResMode(GamePalette);
    return {320, 200};
  }
  if (ConfiguredResolutionIsStandard()) {
    SetHighResMode(GamePalette);
    return {320, 200};
  }
  const auto width = static_cast<uint16_t>(ConfigGlobals.gameResWidth);
  const auto height = static_cast<uint16_t>(ConfigGlobals.gameResHeight);
  SetScreenSizeMode(width, height, GamePalette);
  return {static_cast<int16_t>(width / 2), static_cast<int16_t>(height / 2)};
}

}  // namespace

void SwitchResolution() {
  FadePalette(nullptr, kFadeSteps, 0, kFadeStepMs);
  SetPalette(GamePalette);
  ClearPalette();
  SetPalette(GamePalette);
  ReleaseSpriteSetBlocks();
  SecondEyeBuffer = nullptr;
  SecondEyeBufferBytes = 0;
  PointerVisible = 0;
  PutSpriteTablesInFileForm();
  ChooseMode();
  ReloadSpriteSets();
  ClearPalette();
  FillScreen(NearestBlack(), ScreenBytes());
  ClearPalette();
  SetPalette(GamePalette);
  const PointerPosition pointer = SwitchScreen();
  SetPalette(GamePalette);
  BorderColour = NearestBlack();
  FillScreen(BorderColour, ScreenBytes());
  AllocMenuBuffers();
  SetPointerSprite(PointerSprite(0));
  LevelPaletteStage = kReloadPaletteStage;
  // mend: the switch set FontSetKind to 3 (1 at 320 x 200), which made 640 x 480 write with
  // the small FONT1. FontSetKind is only ever 1 or 8, set by the sprite-set load; the switch's
  // "font kind 3" is the font entry the frame makes current (entry 3, FONT1: kInGameFont).
  // The kind stays as LoadSpriteSets set it: the high resolution writes with HFONT3, the
  // 320 x 200 screen with FONT1 at half its sizes.
  SetPointerPosition(pointer.x, pointer.y);
  ShellServices.publishResolution(ScreenWidth, ScreenHeight);
}
