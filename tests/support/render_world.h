#pragma once
// A small world for renderer tests: a screen and a second eye buffer with canaries around
// them, the screen globals and ViewPort set from them, the asymmetric colour table in
// ColourLookupBlock, a flat height plane and a cleared game-state block. The destructor
// clears what the constructor set, so tests do not leak state into each other; for the
// same reason only one world may exist at a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/view_port.h"
#include "engine/shell/data/level_textures.h"

// A heap block of exactly size + 2 x kGuardBytes bytes: canaries, the data, canaries.
class GuardedBuffer {
 public:
  static constexpr std::size_t kGuardBytes = 64;
  static constexpr uint8_t kCanary = 0xC5;

  explicit GuardedBuffer(std::size_t size, uint8_t fill = 0);
  uint8_t* data() { return block_.data() + kGuardBytes; }
  const uint8_t* data() const { return block_.data() + kGuardBytes; }
  std::size_t size() const { return size_; }
  // "" when both canary runs are whole, else where the first damaged byte lies.
  std::string GuardDamage() const;

 private:
  std::size_t size_;
  std::vector<uint8_t> block_;
};

// A view rectangle inside a screen: column, row, width, height.
struct ViewRect {
  uint32_t column = 0;
  uint32_t row = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

class RenderWorld {
 public:
  // A width x height screen filled with `fill`, the view set by SetViewPortSize(viewSize).
  RenderWorld(uint32_t width, uint32_t height, uint8_t viewSize = 40, uint8_t fill = 0);
  ~RenderWorld();
  RenderWorld(const RenderWorld&) = delete;
  RenderWorld& operator=(const RenderWorld&) = delete;

  GuardedBuffer& screen() { return screen_; }
  GuardedBuffer& second() { return second_; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }

  // Points SecondEyeBuffer at the second buffer, or clears it.
  void UseSecondEyeBuffer(bool on);
  // Places the view explicitly (any size that fits, 0 x 0 included).
  void SetView(const ViewRect& rect);
  ViewRect view() const;
  // Pixel (column, row) of the screen, and of the second buffer.
  uint8_t& At(uint32_t column, uint32_t row) { return screen_.data()[row * width_ + column]; }
  uint8_t& SecondAt(uint32_t column, uint32_t row) { return second_.data()[row * width_ + column]; }

  // The screen as text, one line per row: '#' where a pixel differs from `untouched`, '.'
  // where it does not; for failure messages and mask comparisons.
  std::string ScreenMask(uint8_t untouched) const;
  // The same for the rows and columns of the view only.
  std::string ViewMask(uint8_t untouched) const;
  // "" when the canaries of both buffers are whole and every byte of the screen outside
  // `screenView` and of the second buffer outside `secondView` still holds `fill` (a null
  // rectangle: the whole buffer), else what was found.
  std::string Damage(const ViewRect* screenView, const ViewRect* secondView, uint8_t fill) const;

 private:
  uint32_t width_;
  uint32_t height_;
  std::string BufferDamage(const char* name, const GuardedBuffer& buffer, const ViewRect* view,
                           uint8_t fill) const;
  GuardedBuffer screen_;
  GuardedBuffer second_;
};

// A mask as ScreenMask writes it from rows of '.' and '#' (for expected values in tests).
std::string MaskOf(const std::vector<std::string>& rows);
