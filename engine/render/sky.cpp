#include "engine/render/sky.h"

#include <algorithm>
#include <vector>

#include "engine/render/terrain_textures.h"
#include "engine/render/wrapping_math.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/process_state.h"

namespace {

constexpr int32_t kSmallSky = 256;
constexpr int32_t kLargeSky = 1024;
constexpr uint8_t kHighResBlockSize = 128;
constexpr std::size_t kOriginalSkyColumns = 640;
constexpr std::size_t kNgSkyColumns = 3840;
constexpr std::size_t kAnyViewWidth = 65535;

int32_t Hi(int32_t k) { return k >> 16; }

// The 256-texel sky laid out twice across and twice down (512 x 512), so that a start texel
// (0..255) plus a running step sum (0..255) in each direction needs no wrap: a pixel is one
// add and one load. Rebuilt every frame: the level may load another sky into the same buffer.
constexpr int32_t kTiledSide = 2 * kSmallSky;
const uint8_t* TiledSmallSky(const uint8_t* image) {
  static thread_local std::vector<uint8_t> tiled(std::size_t{kTiledSide} * kTiledSide);
  for (int32_t v = 0; v < kTiledSide; ++v) {
    uint8_t* row = tiled.data() + std::size_t{kTiledSide} * v;
    const uint8_t* source = image + std::size_t{kSmallSky} * (v & (kSmallSky - 1));
    std::copy_n(source, kSmallSky, row);
    std::copy_n(source, kSmallSky, row + kSmallSky);
  }
  return tiled.data();
}

}  // namespace

SkyStyle OriginalSkyStyle(uint8_t blockSize) {
  if (blockSize == kHighResBlockSize) {
    return SkyStyle{kLargeSky, true, false, kOriginalSkyColumns};
  }
  return SkyStyle{kSmallSky, false, false, kOriginalSkyColumns};
}

SkyStyle NgSkyStyle(uint8_t blockSize) {
  return SkyStyle{blockSize == kHighResBlockSize ? kLargeSky : kSmallSky, true, true,
                  kNgSkyColumns};
}

SkyStyle HdSkyStyle(uint8_t blockSize) {
  SkyStyle style = NgSkyStyle(blockSize);
  style.stepEntries = kAnyViewWidth;
  return style;
}

const uint8_t* CurrentSkyImage() { return SkyImage ? SkyImage : ProcessBuffers.largeScratch; }

void DrawSkyImage(const SkyStyle& style, const uint8_t* image,
                  const ViewProjectionRecord& projection, uint16_t viewYaw,
                  const ViewPortRecord& view, uint16_t roll, uint8_t share, uint8_t count) {
  const int32_t width = view.ViewWidth;
  if (width == 0 || static_cast<std::size_t>(width) > style.stepEntries || image == nullptr) {
    return;
  }
  const int32_t stride = count == 0 ? 1 : count;
  const int32_t side = style.side;
  const int32_t mask = side - 1;
  const uint16_t r = roll & kAngleMask;
  const int32_t sine = SineTable[r];
  const int32_t cosine = SineTable[r + 512];
  const int32_t du = style.scaledSteps ? (side * cosine) / width : (cosine << 8) / width;
  const int32_t dv = style.scaledSteps ? (side * sine) / width : (sine << 8) / width;

  // kept: the steps are signed bytes, as the 1995 table held them. Pixel i steps by entry
  // i - 1, so pixels 0 and 1 share a texel. Every row takes the same steps: their running
  // sums (mod the side) are formed once, so that no pixel of a row waits for the one before.
  // Per thread: the shares of one view run side by side, each with its own sums.
  static thread_local std::vector<int32_t> uSum;
  static thread_local std::vector<int32_t> vSum;
  static thread_local std::vector<int32_t> offsets;
  const std::size_t entries = std::max<std::size_t>(static_cast<std::size_t>(width) + 1, 2);
  if (uSum.size() < entries) {
    uSum.resize(entries);
    vSum.resize(entries);
    offsets.resize(entries);
  }
  uSum[0] = uSum[1] = 0;  // entry 0 of the steps is (0, 0)
  vSum[0] = vSum[1] = 0;
  for (int32_t i = 2; i < width; ++i) {
    const auto uStep = static_cast<int8_t>(Hi(WrapMul(i - 1, du)) - Hi(WrapMul(i - 2, du)));
    const auto vStep = static_cast<int8_t>(Hi(WrapMul(i - 1, dv)) - Hi(WrapMul(i - 2, dv)));
    uSum[i] = (uSum[i - 1] + uStep) & mask;
    vSum[i] = (vSum[i - 1] + vStep) & mask;
  }

  // The screen point of the horizon straight ahead, then the texture position of the view's
  // top-left pixel; both wrap as the 1995 registers did.
  const int32_t cx =
      (WrapSub(0, WrapMul(projection.PitchOffset, projection.SinRoll)) >> 16) + projection.CentreX;
  const int32_t cy =
      projection.HalfViewHeight - (WrapMul(projection.CosRoll, projection.PitchOffset) >> 16);
  // A share starts `share` rows down: the rows above it step the start as they would have.
  const int32_t first = share;
  int32_t u0 =
      WrapSub(WrapAdd(WrapSub(WrapMul(WrapMul(viewYaw, 32768), side / kSmallSky), WrapMul(cx, du)),
                      WrapMul(cy, dv)),
              WrapMul(first, dv));
  int32_t v0 = WrapAdd(WrapSub(0, WrapAdd(WrapMul(cy, du), WrapMul(cx, dv))), WrapMul(first, du));
  const int32_t rowDu = WrapMul(stride, du);
  const int32_t rowDv = WrapMul(stride, dv);

  // kept: the 1995 loop writes groups of four pixels; the last W & 3 of a row keep theirs.
  const int32_t written = style.wholeRows ? width : width & ~3;
  if (side == kSmallSky) {
    const uint8_t* tiled = TiledSmallSky(image);
    for (int32_t i = 0; i < written; ++i) {
      offsets[i] = vSum[i] * kTiledSide + uSum[i];
    }
    for (int32_t row = first; row < view.ViewHeight; row += stride) {
      uint8_t* out = view.Row(row);
      const uint8_t* start = tiled + (Hi(v0) & mask) * kTiledSide + (Hi(u0) & mask);
      for (int32_t i = 0; i < written; ++i) {
        out[i] = start[offsets[i]];
      }
      v0 = WrapAdd(v0, rowDu);
      u0 = WrapSub(u0, rowDv);
    }
    return;
  }
  for (int32_t row = first; row < view.ViewHeight; row += stride) {
    uint8_t* out = view.Row(row);
    const int32_t u = Hi(u0);
    const int32_t v = Hi(v0);
    for (int32_t i = 0; i < written; ++i) {
      out[i] = image[(((v + vSum[i]) & mask) << 10) | ((u + uSum[i]) & mask)];
    }
    v0 = WrapAdd(v0, rowDu);
    u0 = WrapSub(u0, rowDv);
  }
}
