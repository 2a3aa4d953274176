// The level palette handler, its tints, the brightness and the start-up palette.
#include "engine/ui/output/level_palette.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/platform/ail_emulation.h"
#include "engine/platform/music.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/process_exit.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/level_textures.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/data/terrain_block_sheet.h"
#include "engine/ui/output/palette_output.h"

uint8_t LevelBasePalette[768] = {};
uint8_t EffectPalette[768] = {};
uint8_t BorderColour = 0;
uint8_t PlayerColourTable[24] = {};
uint8_t LevelStartSaved = 0;

namespace {

constexpr uint8_t kMultiplayerFlag = 0x10;  // GameModeFlags[0]
constexpr uint8_t kFrostNightFlag = 0x02;   // the level record's byte_0x2FED2
constexpr uint32_t kSequenceDone = 2;
constexpr int kResetWaitHundredths = 50;

std::function<void()>& LevelPaletteHook() {
  static std::function<void()> hook;
  return hook;
}

// --- Files and tables by map type ---------------------------------------------------------

struct PaletteFiles {
  const char* palette;
  const char* colours;
};
constexpr PaletteFiles kDayFiles{"DATA/PALD-0.DAT", "DATA/CLRD-0.DAT"};

// The files of map type `mapType`; none above 2.
PaletteFiles LevelPaletteFiles(uint8_t mapType, uint8_t levelFlags) {
  switch (mapType) {
    case 0:
      return kDayFiles;
    case 1:
      return {(levelFlags & kFrostNightFlag) ? "DATA/PALF-0.DAT" : "DATA/PALN-0.DAT",
              "DATA/CLRN-0.DAT"};
    case 2:
      return {"DATA/PALC-0.DAT", "DATA/CLRC-0.DAT"};
    default:
      return {nullptr, nullptr};
  }
}

// The palette into GamePalette, the colour table into ColourData; a file that is missing,
// damaged or larger than its buffer leaves the buffer as it was.
void LoadPaletteFiles(const PaletteFiles& files) {
  if (files.palette != nullptr) {
    LoadPackedDataFile(files.palette, GamePalette, sizeof GamePalette);
  }
  if (files.colours != nullptr) {
    ReserveResourceBuffer(&ColourData, kColourTableMinBytes);
    LoadPackedDataFile(files.colours, ColourData, ResourceBufferCapacity(ColourData));
  }
}

constexpr uint8_t kColourTriples[3][24] = {
    {96,  100, 123, 123, 119, 123, 28,  24,  123, 91, 87, 123,
     154, 151, 123, 219, 216, 123, 118, 160, 123, 61, 58, 123},
    {164, 170, 123, 119, 125, 123, 192, 198, 123, 88,  93,  123,
     151, 157, 123, 215, 221, 123, 105, 98,  123, 201, 207, 123},
    {224, 88,  123, 119, 125, 123, 192, 198, 123, 88,  93,  123,
     151, 157, 123, 215, 221, 123, 105, 98,  123, 201, 207, 123},
};

void FillColourTriples(uint8_t mapType) {
  std::memcpy(PlayerColourTable, kColourTriples[std::min<uint8_t>(mapType, 2)],
              sizeof PlayerColourTable);
}

uint8_t MapTypeBrightness(uint8_t mapType) {
  switch (mapType) {
    case 0:
      return GameOptions.dayBrightness;
    case 1:
      return GameOptions.nightBrightness;
    case 2:
      return GameOptions.caveBrightness;
    default:
      return 0;  // no brightness is kept for other map types
  }
}

uint8_t LevelMapType() { return D41A0_0.str_2FECE.MapType; }

// --- The level-start reset ----------------------------------------------------------------

// The level music is rewound (faded out where it stands) and forgotten, so the level's own
// track starts afresh.
void RewindLevelMusic() {
  const SoundSwitches sound = CurrentSoundSwitches();
  if (!sound.musicDevice || !sound.musicOn || MusicSequence == nullptr ||
      AIL_sequence_status(MusicSequence) == kSequenceDone || UnderHarness) {
    return;
  }
  if (Mix_Music* music = CurrentMusicObject()) {
    const double position = Mix_GetMusicPosition(music);
    if (position != 0) {
      Mix_FadeOutMusic(500);
      Mix_SetMusicPosition(position);
    }
  }
  ForgetCurrentMusicTrack();
}

// The 1995 code waited on clock(), which counted CPU time here; one sleep waits as long in
// wall time. (Polling the clock every millisecond made a test's sleep hook, which returns at
// once, spin for the whole wait.)
void WaitHundredths(int64_t hundredths) { SleepMs(static_cast<unsigned>(hundredths * 10)); }

// --- Stage 2 -------------------------------------------------------------------------------

void LoadLevelPalette() {
  LevelPaletteStage = 3;
  PaletteEffect = 1;
  std::memset(GamePalette, 0, sizeof GamePalette);
  SetPalette(GamePalette);
  // kept: a map type above 2 loads nothing, yet is copied, brightened and saved.
  LoadPaletteFiles(LevelPaletteFiles(LevelMapType(), D41A0_0.str_2FECE.byte_0x2FED2));
  std::memcpy(LevelBasePalette, GamePalette, sizeof LevelBasePalette);
  ApplyBrightness();
  FadeRunning = 0;
  BorderColour = GamePalette[0];
  if ((GameModeFlags[0] & kMultiplayerFlag) == 0 && LevelStartSaved == 0 &&
      ShellServices.saveGame(1, CurrentLevelNumber, "")) {
    LevelStartSaved = 1;  // a failed save is tried again at the next load of the palette
  }
}

// --- Stage 3: the tints --------------------------------------------------------------------

uint8_t Min63(int value) { return static_cast<uint8_t>(std::min(value, 63)); }
uint8_t Clamp63(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 63)); }

// One tinted colour from r, g, b of GamePalette, by tint 2, 3, 4, 6, 7 or 8.
void TintColour(uint8_t tint, int r, int g, int b, uint8_t* out) {
  switch (tint) {
    case 2:
      out[0] = Min63(r + 40), out[1] = Min63(g), out[2] = Min63(b);
      break;
    case 3: {
      // kept: an arithmetic shift, so the darkening rounds toward minus infinity.
      const int d = (int32_t{PaletteEffectAmount} * -56) >> 8;
      out[0] = Clamp63(r + d), out[1] = Min63(g), out[2] = Clamp63(b + d);
      break;
    }
    case 4:
      out[0] = static_cast<uint8_t>(r), out[1] = static_cast<uint8_t>(g), out[2] = 63;
      break;
    case 6:
      // kept: the new red comes from the old blue.
      out[0] = Min63(b + 48), out[1] = Min63(g + 32), out[2] = Min63(b + 32);
      break;
    case 7:
      out[0] = out[1] = out[2] = static_cast<uint8_t>(static_cast<unsigned>(r + g + b) / 3);
      break;
    default:  // 8
      out[0] = Min63(r + 48), out[1] = Min63(g + 48), out[2] = Min63(b + 48);
      break;
  }
}

// Tints colours 1..255 into EffectPalette and shows it; `next` is the following request.
void ShowTint(uint8_t tint, uint8_t next) {
  // kept: colour 0 keeps whatever EffectPalette held.
  for (int i = 3; i < 768; i += 3) {
    TintColour(tint, GamePalette[i], GamePalette[i + 1], GamePalette[i + 2], EffectPalette + i);
  }
  SetPalette(EffectPalette);
  FadeRunning = 0;
  PaletteEffect = next;
  PaletteEffectRefresh = 1;
}

// One step of a fade back to GamePalette; the request ends with the fade.
void FadeBack(uint8_t steps, int32_t delayMs) {
  PaletteEffectRefresh = 1;
  if (FadePalette(GamePalette, steps, 1, delayMs) == steps) {
    PaletteEffect = 0;
  }
}

void RunPaletteEffect() {
  switch (PaletteEffect) {
    case 1:
      FadeBack(4, 0);
      break;
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
      ShowTint(PaletteEffect, 1);
      break;
    case 5:
      // kept: the level's own palette goes black, and tint 10 fades to it.
      std::memset(GamePalette, 0, sizeof GamePalette);
      PaletteEffectRefresh = 1;
      PaletteEffect = 10;
      break;
    case 8:
      ShowTint(8, 9);
      break;
    case 9:
      FadeBack(16, 10);
      break;
    case 10:
      FadeBack(28, 10);
      break;
    default:
      break;
  }
}

// The sheet the tile pointers of block size `blockSize` name.
const uint8_t* BlockSheetFor(uint8_t blockSize) {
  if (blockSize == 128) {
    return TerrainBlockSheet;
  }
  // mend: the rasteriser reads up to 65,535 bytes past a tile, and the block textures'
  // buffer held the file alone; it gets the room of a whole sheet and that tail.
  if (!ReserveResourceBuffer(&BlockTextures, BlockSheetBytes(blockSize) + kTextureReadableTail)) {
    return TerrainBlockSheet;
  }
  return BlockTextures;
}

}  // namespace

std::function<void()> SetLevelPaletteHook(std::function<void()> hook) {
  return std::exchange(LevelPaletteHook(), std::move(hook));
}

void UpdateLevelPalette() {
  if (const auto& hook = LevelPaletteHook()) {
    hook();
    return;
  }
  PaletteEffectRefresh = 0;
  switch (LevelPaletteStage) {
    case 0:
    case 1:
      // kept: both stages reset, so a level starts with two waits and two fades.
      ResetLevelPaletteState();
      ++LevelPaletteStage;
      break;
    case 2:
      LoadLevelPalette();
      break;
    case 3:
      RunPaletteEffect();
      break;
    default:
      break;
  }
}

void BeginLevelPalette() {
  LevelPaletteStage = 0;
  LevelStartSaved = 0;
}

const char* LevelPaletteFile(uint8_t mapType, uint8_t levelFlags) {
  return LevelPaletteFiles(mapType, levelFlags).palette;
}

void ResetLevelPaletteState() {
  RewindLevelMusic();
  WaitHundredths(kResetWaitHundredths);
  FadePalette(nullptr, 16, 0, 10);
  D41A0_0.dword_0x23a = 0;
  LoadPaletteFiles(kDayFiles);
  FillColourTriples(LevelMapType());
}

void ApplyBrightness() {
  const int added = 6 * MapTypeBrightness(LevelMapType());
  for (std::size_t i = 0; i < sizeof GamePalette; ++i) {
    GamePalette[i] = Clamp63(LevelBasePalette[i] + added);
  }
  PaletteEffect = 1;
}

void LoadDefaultPalette() {
  if (ConfigGlobals.highResTextures) {
    BlockSize = 128;
  }
  const uint8_t blockSize = BlockSize;
  PointTexturesAt(BlockSheetFor(blockSize), blockSize);
  LoadPaletteFiles(kDayFiles);
}
