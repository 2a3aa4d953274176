#pragma once
// What the palette tests share: a CD folder of their own, the harness flag set (no platform
// start), a frame clock that only the recorded sleeps move, every present recorded with the
// palette on screen at that moment, the save slot recorded, and every palette and screen
// global put back afterwards.
#include <array>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/terrain_block_sheet.h"
#include "engine/ui/draw/title_screen.h"
#include "engine/ui/output/level_palette.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/output/screen_modes.h"
#include "tests/support/resource_tree.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/draw_fixture.h"

using Palette = std::vector<uint8_t>;

// One present: the buffer handed over (null: the last frame again), the platform's palette
// then, and the thread it ran on.
struct Shown {
  const uint8_t* buffer;
  Palette palette;
  std::thread::id thread;
};

// A palette whose byte i is (i x step + offset) mod 64: CodedPalette(1) runs 0..63 over and
// over.
inline Palette CodedPalette(int step, int offset = 0) {
  Palette p(768);
  for (int i = 0; i < 768; ++i) {
    p[i] = static_cast<uint8_t>((i * step + offset) % 64);
  }
  return p;
}

inline Palette PlatformPalette() {
  return Palette(PlatformState.paletteCopy, PlatformState.paletteCopy + 768);
}

class PaletteTest : public UiTest {
 protected:
  PaletteTest() {
    gNow = 0;
    gSleeps.clear();
    SetFrameClock(&Clock);
    SetSleepHook(&AdvancingSleep);
    UnderHarness = true;
    ResolvedCdFolder = dir_.str();
    SetFrameOutput({[this](const uint8_t* buffer) {
                      shown_.push_back({buffer, PlatformPalette(), std::this_thread::get_id()});
                    },
                    [this](const char* text, uint8_t*) { texts_.push_back(text); }});
  }
  ~PaletteTest() override {
    SetFrameOutput({});
    UnderHarness = harness_;
    ResolvedCdFolder = cdFolder_;
    std::memcpy(GamePalette, gamePalette_.data(), 768);
    std::memcpy(PlatformState.paletteCopy, platformPalette_.data(), 768);
    std::memcpy(PlatformState.sdlColours, sdlColours_.data(), sizeof PlatformState.sdlColours);
    std::memset(LevelBasePalette, 0, sizeof LevelBasePalette);
    std::memset(EffectPalette, 0, sizeof EffectPalette);
    std::memset(PlayerColourTable, 0, sizeof PlayerColourTable);
    BorderColour = 0;
    LevelStartSaved = 0;
    FadeRunning = 0;
    FadeStep = 0;
    LevelPaletteStage = 0;
    PaletteEffect = PaletteEffectRefresh = 0;
    PaletteEffectAmount = 0;
    D41A0_0.str_2FECE.MapType = 0;
    D41A0_0.str_2FECE.byte_0x2FED2 = 0;
    D41A0_0.dword_0x23a = D41A0_0.dword_0x23e = D41A0_0.dword_0x242 = 0;
    GameOptions = gameOptions_;
    CurrentLevelNumber = level_;
    DisplaySize = DisplaySizeRecord{};
    Screen2DSize = Screen2DSizeRecord{};
    VideoModeNumber = 0;
    BlockSize = blockSize_;
    TexturePointers = texturePointers_;
    TileUvTable = tileUv_;
    TitlePicture = nullptr;
    TitlePictureBytes = 0;
    std::memset(PlanarOutputMemory, 0, sizeof PlanarOutputMemory);
  }

  // Sets `palette` on screen as the game would, then forgets that present.
  void OnScreen(const Palette& palette) {
    SetPalette(palette.data());
    shown_.clear();
  }
  static void SetGamePalette(const Palette& palette) {
    std::memcpy(GamePalette, palette.data(), 768);
  }
  static Palette Game() { return Palette(GamePalette, GamePalette + 768); }
  static Palette Bytes(const uint8_t* p, std::size_t n) { return Palette(p, p + n); }

  // Frame-clock time: only the sleeps move it.
  static int64_t Clock() { return gNow; }
  static void AdvancingSleep(unsigned ms) {
    gSleeps.push_back(ms);
    gNow += int64_t{ms} * 10000;
  }
  // The sleeps of at least `ms`, in order (the 1 ms polls of a wait left out).
  static std::vector<unsigned> SleepsOfAtLeast(unsigned ms) {
    std::vector<unsigned> out;
    for (unsigned s : gSleeps) {
      if (s >= ms) {
        out.push_back(s);
      }
    }
    return out;
  }

  static inline int64_t gNow = 0;
  static inline std::vector<unsigned> gSleeps;

  TempDir dir_;
  ResourceTree cd_{dir_.path()};
  std::vector<Shown> shown_;
  std::vector<std::string> texts_;

 private:
  bool harness_ = UnderHarness;
  std::string cdFolder_ = ResolvedCdFolder;
  Palette gamePalette_ = Game();
  Palette platformPalette_ = PlatformPalette();
  std::array<SDL_Color, 256> sdlColours_ = [] {
    std::array<SDL_Color, 256> c{};
    std::memcpy(c.data(), PlatformState.sdlColours, sizeof PlatformState.sdlColours);
    return c;
  }();
  GameOptionsRecord gameOptions_ = GameOptions;
  int16_t level_ = CurrentLevelNumber;
  uint8_t blockSize_ = BlockSize;
  std::array<const uint8_t*, 256> texturePointers_ = TexturePointers;
  std::array<int32_t, kTileUvRows* 8> tileUv_ = TileUvTable;
};
