// The sprite blitter into a 1920 x 1080 screen: 100 opaque sprites of 32-64 pixels at scale
// 1 and 3, translucent at 3, and FillRect of the same areas, each beside its reference:
// memcpy of the same row spans, memset of the same area. Bytes per second are the figures
// to compare (targets: scale 1 >= 0.25 x memcpy, scale 3 >= 0.25 x memset, translucent >=
// 0.1 x memcpy, FillRect >= 0.8 x memset).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/level_textures.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/output/screen_output.h"
#include "tests/support/sprite_set_writer.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Built once and shared by every benchmark here, so the sprites, their places and the screen stay
// the same between them.
struct Scene {
  // One byte per pixel, row after row, 1920 bytes to a row.
  std::vector<uint8_t> screen = std::vector<uint8_t>(std::size_t(kWidth) * kHeight);
  std::vector<std::vector<uint8_t>> coded;
  std::vector<SpriteDescriptor> sprites;
  std::vector<std::pair<int, int>> places;
  // A 64 x 64 block, the largest sprite side, so any row span of the memcpy reference can be read
  // from its first row.
  std::vector<uint8_t> source = std::vector<uint8_t>(64 * 64, 7);

  Scene() {
    std::mt19937 rng(1995);
    std::uniform_int_distribution<int> side(32, 64);
    for (int i = 0; i < 100; ++i) {
      const int w = side(rng), h = side(rng);
      // Each side is between 32 and 64, so it fits in the descriptor's uint8_t width and height.
      SpriteBitmap b{w, h, std::vector<int>(std::size_t(w * h))};
      for (std::size_t p = 0; p < b.pixels.size(); ++p) {
        // Pixel values run 1 to 200, so no pixel is 0.
        b.pixels[p] = 1 + int(p % 200);
      }
      coded.push_back(SpriteSetWriter::Encode(b));
      // The data pointer is set after the loop, from the buffers in coded, which own the encoded
      // bytes.
      sprites.push_back({nullptr, uint8_t(w), uint8_t(h), 0, uint32_t(coded.back().size())});
      // The range leaves 3 * 64 = 192 pixels of room, so a scale-3 sprite stays on screen; for
      // example, x at most 1727 plus 192 reaches 1919.
      places.emplace_back(int(rng() % (kWidth - 3 * 64)), int(rng() % (kHeight - 3 * 64)));
    }
    for (std::size_t i = 0; i < sprites.size(); ++i) {
      sprites[i].data = coded[i].data();
    }
    // Fills 256 x 256 bytes from offset 64 * 256, with entry d * 256 + p holding d XOR p; for
    // example, d = 3 and p = 5 give 6.
    for (int d = 0; d < 256; ++d) {
      for (int p = 0; p < 256; ++p) {
        ColourLookupBlock[64 * 256 + d * 256 + p] = uint8_t(d ^ p);
      }
    }
  }
  // Bytes one pass writes at a scale; for example, a 40 x 50 sprite at scale 3 counts 40 * 50 * 9
  // = 18,000.
  int64_t Area(int scale) const {
    int64_t bytes = 0;
    for (const auto& s : sprites) {
      bytes += int64_t{s.width} * s.height * scale * scale;
    }
    return bytes;
  }
};

// The scene is built on the first call, which comes before any timing loop, so building it is
// never timed.
Scene& TheScene() {
  static Scene scene;
  return scene;
}

// Points the drawing target at the scene's screen for as long as the object lives.
struct Installed {
  ScopedDrawTarget target;
  explicit Installed(Scene& s) : target(s.screen.data(), s.screen.size(), kWidth, kHeight) {
    ScreenMode = 8;
  }
};

// Runs `draw(i, x, y)` over the 100 sprites per iteration and counts the bytes of `scale`.
template <typename Draw>
void DrawScene(benchmark::State& state, int scale, Draw draw) {
  Scene& s = TheScene();
  Installed on(s);
  for (auto _ : state) {
    for (std::size_t i = 0; i < s.sprites.size(); ++i) {
      // The last argument, the sprite index 0 to 99, serves as the fill colour; only the FillRect
      // lambda uses it.
      draw(s.sprites[i], int16_t(s.places[i].first), int16_t(s.places[i].second), uint8_t(i));
    }
    benchmark::ClobberMemory();
  }
  // Counts the area from Area(scale), not from the pixels actually written.
  state.SetBytesProcessed(state.iterations() * s.Area(scale));
}

void BM_SpriteScale1(benchmark::State& state) {
  DrawScene(state, 1, [](const SpriteDescriptor& d, int16_t x, int16_t y, uint8_t) {
    DrawSpriteOpaqueScaled(x, y, d, 1);
  });
}

void BM_SpriteScale3(benchmark::State& state) {
  DrawScene(state, 3, [](const SpriteDescriptor& d, int16_t x, int16_t y, uint8_t) {
    DrawSpriteOpaqueScaled(x, y, d, 3);
  });
}

void BM_TranslucentScale3(benchmark::State& state) {
  DrawScene(state, 3, [](const SpriteDescriptor& d, int16_t x, int16_t y, uint8_t) {
    DrawSpriteTranslucent(x, y, d, 3);
  });
}

void BM_FillRectScale3Areas(benchmark::State& state) {
  DrawScene(state, 3, [](const SpriteDescriptor& d, int16_t x, int16_t y, uint8_t colour) {
    FillRect(x, y, int16_t(d.width * 3), int16_t(d.height * 3), colour);
  });
}

// References: the same row spans copied, the same areas set.
void BM_MemcpyRowSpans(benchmark::State& state) {
  // Writes straight into the screen, with no draw target installed.
  Scene& s = TheScene();
  for (auto _ : state) {
    for (std::size_t i = 0; i < s.sprites.size(); ++i) {
      uint8_t* at = s.screen.data() + std::size_t(s.places[i].second) * kWidth + s.places[i].first;
      for (int r = 0; r < s.sprites[i].height; ++r) {
        std::memcpy(at + std::size_t(r) * kWidth, s.source.data(), s.sprites[i].width);
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * s.Area(1));
}

void BM_MemsetScale3Areas(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    for (std::size_t i = 0; i < s.sprites.size(); ++i) {
      uint8_t* at = s.screen.data() + std::size_t(s.places[i].second) * kWidth + s.places[i].first;
      // Sets height * 3 rows of width * 3 bytes each, the same area FillRect covers at scale 3,
      // with value i.
      for (int r = 0; r < s.sprites[i].height * 3; ++r) {
        std::memset(at + std::size_t(r) * kWidth, int(i), std::size_t(s.sprites[i].width) * 3);
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * s.Area(3));
}

}  // namespace

// Each sprite benchmark is registered next to the reference it is read against.
BENCHMARK(BM_SpriteScale1);
BENCHMARK(BM_MemcpyRowSpans);
BENCHMARK(BM_SpriteScale3);
BENCHMARK(BM_TranslucentScale3);
BENCHMARK(BM_FillRectScale3Areas);
BENCHMARK(BM_MemsetScale3Areas);
