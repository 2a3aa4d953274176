/*
 * GuardedBuffer puts canary runs around a byte buffer and names the first one that changed.
 * RenderWorld owns two such buffers and points the screen globals and ViewPort at the first.
 * Afterwards it checks that only the view changed. Construction and destruction both go through
 * ClearRendererGlobals, so each world starts from, and leaves behind, the same reset globals.
 */
#include "tests/support/render_world.h"

#include <cstring>

#include <fmt/format.h>

#include "engine/render/render.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/data/level_textures.h"
#include "engine/ui/ui.h"
#include "tests/support/render_tables.h"

// The whole block starts as canary bytes, and only the size bytes in the middle are overwritten
// with fill.
GuardedBuffer::GuardedBuffer(std::size_t size, uint8_t fill)
    : size_(size), block_(size + 2 * kGuardBytes, kCanary) {
  std::memset(data(), fill, size);
}

std::string GuardedBuffer::GuardDamage() const {
  for (std::size_t i = 0; i < kGuardBytes; ++i) {
    if (block_[i] != kCanary) {
      return fmt::format("canary {} bytes before the buffer changed", kGuardBytes - i);
    }
    // A write one byte past the end changes block_[kGuardBytes + size_] and reports "canary 0
    // bytes after"; the byte just before the data reports 1 byte before. The outermost bytes are
    // checked first, so the message names the first changed byte at the shallowest depth.
    if (block_[kGuardBytes + size_ + i] != kCanary) {
      return fmt::format("canary {} bytes after the buffer changed", i);
    }
  }
  return "";
}

namespace {

// Also empties the rasterizer cases of every RenderTestTable record. ColourLookupBlock is not
// touched here; only the destructor zeroes it.
void ClearRendererGlobals() {
  ScreenBuffer = nullptr;
  ScreenWidth = 0;
  ScreenHeight = 0;
  SecondEyeBuffer = nullptr;
  ScreenMode = 0;
  BlockSize = 32;
  ViewPort = ViewPortRecord{};
  std::memset(&D41A0_0, 0, sizeof D41A0_0);
  std::memset(MapHeightPlane, 0, sizeof MapHeightPlane);
  CommandLineOptions.test_renderers = 0;
  CommandLineOptions.set_level = -1;
  for (RenderTestRecord& record : RenderTestTable) {
    record.RasterizerCases.clear();
  }
}

}  // namespace

RenderWorld::RenderWorld(uint32_t width, uint32_t height, uint8_t viewSize, uint8_t fill)
    : width_(width),
      height_(height),
      screen_(std::size_t{width} * height, fill),
      second_(std::size_t{width} * height, fill) {
  ClearRendererGlobals();
  FillAsymmetricColourTable(ColourLookupBlock);
  ScreenBuffer = screen_.data();
  ScreenWidth = width;
  ScreenHeight = height;
  SetViewPortSize(viewSize);
}

RenderWorld::~RenderWorld() {
  ClearRendererGlobals();
  std::memset(ColourLookupBlock, 0, sizeof ColourLookupBlock);
}

void RenderWorld::UseSecondEyeBuffer(bool on) { SecondEyeBuffer = on ? second_.data() : nullptr; }

void RenderWorld::SetView(const ViewRect& rect) {
  // For example, width 320 and a rect at column 10, row 5 give offset 5 * 320 + 10 = 1610.
  ViewPort.ViewOffset = static_cast<int32_t>(rect.row * width_ + rect.column);
  ViewPort.ViewPointer = screen_.data() + ViewPort.ViewOffset;
  ViewPort.ViewPitch = static_cast<int32_t>(width_);
  ViewPort.ViewWidth = static_cast<uint16_t>(rect.width);
  ViewPort.ViewHeight = static_cast<uint16_t>(rect.height);
}

ViewRect RenderWorld::view() const {
  // The reverse of SetView: offset 1610 on a 320-wide screen gives column 10, row 5. ViewPointer
  // must lie inside the screen.
  const auto offset = static_cast<uint32_t>(ViewPort.ViewPointer - screen_.data());
  return ViewRect{offset % width_, offset / width_, ViewPort.ViewWidth, ViewPort.ViewHeight};
}

std::string RenderWorld::ScreenMask(uint8_t untouched) const {
  std::string mask;
  for (uint32_t r = 0; r < height_; ++r) {
    for (uint32_t c = 0; c < width_; ++c) {
      mask += screen_.data()[r * width_ + c] == untouched ? '.' : '#';
    }
    mask += '\n';
  }
  return mask;
}

std::string RenderWorld::ViewMask(uint8_t untouched) const {
  const ViewRect rect = view();
  std::string mask;
  for (uint32_t r = 0; r < rect.height; ++r) {
    for (uint32_t c = 0; c < rect.width; ++c) {
      mask += screen_.data()[(rect.row + r) * width_ + rect.column + c] == untouched ? '.' : '#';
    }
    mask += '\n';
  }
  return mask;
}

std::string RenderWorld::BufferDamage(const char* name, const GuardedBuffer& buffer,
                                      const ViewRect* view, uint8_t fill) const {
  // Canary damage is returned at once, before any pixel is looked at.
  if (std::string damage = buffer.GuardDamage(); !damage.empty()) {
    return fmt::format("{}: {}", name, damage);
  }
  // A null view becomes an empty rectangle, so no pixel counts as inside and the whole buffer must
  // still hold fill.
  const ViewRect rect = view != nullptr ? *view : ViewRect{};
  for (uint32_t r = 0; r < height_; ++r) {
    for (uint32_t c = 0; c < width_; ++c) {
      const bool inView = r >= rect.row && r < rect.row + rect.height && c >= rect.column &&
                          c < rect.column + rect.width;
      if (!inView && buffer.data()[r * width_ + c] != fill) {
        return fmt::format("{}: pixel ({}, {}) outside the view changed", name, c, r);
      }
    }
  }
  return "";
}

std::string RenderWorld::Damage(const ViewRect* screenView, const ViewRect* secondView,
                                uint8_t fill) const {
  if (std::string damage = BufferDamage("screen", screen_, screenView, fill); !damage.empty()) {
    // Only screen damage gets the screen mask appended. The second buffer is checked only when the
    // screen is intact, so at most one fault is reported.
    return damage + "\n" + ScreenMask(fill);
  }
  return BufferDamage("second buffer", second_, secondView, fill);
}

std::string MaskOf(const std::vector<std::string>& rows) {
  std::string mask;
  for (const std::string& row : rows) {
    mask += row + '\n';
  }
  return mask;
}
