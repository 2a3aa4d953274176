// Sprite-set bytes under libFuzzer: TAB and DAT (the DAT possibly RNC-packed) are expanded
// and every descriptor is blitted normally, as a glyph, translucently and as the pointer,
// at places, scales and modes taken from the input, into guarded targets.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/rnc.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/output/screen_output.h"
#include "tests/support/guarded_target.h"
#include "tests/ui/fuzz_input.h"

// The input is read in order: a mode byte, a word giving the TAB length and then the TAB bytes, a
// word giving the DAT length and then the DAT bytes, then some window bytes, then an x word, a y
// word and a scale byte for each of the 64 descriptors, and last an x and a y word for each
// pointer draw.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzReader in{data, size};
  const uint8_t mode = in.Byte();
  const uint16_t tabBytes = in.Word();
  const uint8_t* tabStart = data + in.pos;
  // A declared length larger than what is left is cut down to the remaining bytes, so a TAB length
  // of 1000 with 10 bytes left copies 10.
  const size_t tabSize = std::min<size_t>(tabBytes, size - in.pos);
  in.pos += tabSize;
  std::vector<uint8_t> tab(tabStart, tabStart + tabSize);
  const uint16_t datBytes = in.Word();
  const size_t datSize = std::min<size_t>(datBytes, size - in.pos);
  std::vector<uint8_t> dat(data + in.pos, data + in.pos + datSize);
  in.pos += datSize;
  // Only a DAT that carries the RNC signature is unpacked, into at most 64 KiB; when RncUnpack
  // returns 0 or less, the packed bytes are kept as the DAT.
  if (HasRncSignature(dat.data(), dat.size())) {
    std::vector<uint8_t> unpacked(1 << 16);
    const int32_t n = RncUnpack(dat.data(), dat.size(), unpacked.data(), unpacked.size());
    if (n > 0) {
      unpacked.resize(static_cast<size_t>(n));
      dat.swap(unpacked);
    }
  }
  uint8_t* tabBegin = tab.data();
  uint8_t* tabEnd = tab.data() + tab.size();
  uint8_t* datBase = dat.empty() ? nullptr : dat.data();
  size_t datCount = dat.size();
  std::vector<SpriteDescriptor> array(64);
  SpriteDescriptor* descriptors = array.data();
  // The first entry holds the addresses of the local TAB bounds, DAT base, descriptor pointer and
  // count, so sub_6EB90 works through these locals; the second entry carries SpriteListEnd and
  // null fields.
  SpriteSetEntry list[2] = {{&tabBegin, &tabEnd, &datBase, &descriptors, &datCount, 64},
                            {&SpriteListEnd, nullptr, nullptr, nullptr, nullptr, 0}};
  ScreenMode = (mode & 1) ? 1 : 8;
  sub_6EB90(list);

  // Mode bits 1 to 3 and 4 to 6 size the targets: mode 0x25 gives 40 + 2 * 23 = 86 by 30 + 2 * 17
  // = 64, with ScreenMode 1 from bit 0; bit 7 turns stereo on.
  const int width = 40 + (mode >> 1 & 7) * 23, height = 30 + (mode >> 4 & 7) * 17;
  GuardedTarget screen(width, height);
  GuardedTarget second(width, height);
  // The second eye buffer is a guarded target too, so stereo writes are checked; it and the stereo
  // mode are cleared before returning, so the next input starts without them.
  SecondEyeBuffer = second.pixels();
  SecondEyeBufferBytes = second.size();
  StereoMode() = mode >> 7;
  {
    ScopedDrawTarget target(screen.pixels(), screen.size(), uint32_t(width), uint32_t(height));
    SetDrawWindow(in.Byte() % 8, in.Byte() % 8, in.Byte() * 2, height, in.Byte() * 2,
                  in.Byte() * 2);
    for (const SpriteDescriptor& d : array) {
      const auto x = static_cast<int16_t>(in.Word());
      const auto y = static_cast<int16_t>(in.Word());
      const uint8_t scale = in.Byte() % 9;
      // An odd scale sets the glyph flag for the normal draw only; the flag is cleared before the
      // translucent draw.
      SpriteDrawFlags = (scale & 1) ? kGlyphDrawFlag : 0;
      DrawSprite(x, y, d, scale);
      SpriteDrawFlags = 0;
      DrawSpriteTranslucent(x, y, d, scale);
    }
  }
  // The guards are checked after the draw target's scope has closed.
  CheckGuards(screen, "sprite");
  CheckGuards(second, "second eye");
  // Each descriptor as the pointer: drawn into a 64 x 64 image, then at a place on screen.
  for (size_t i = 0; i < 4 && i < array.size(); ++i) {
    // The image starts filled with the pointer's transparent value, and the sprite is drawn over
    // it at 0, 0.
    GuardedTarget image(kPointerImageSide, kPointerImageSide, kPointerTransparent);
    {
      ScopedDrawTarget target(image.pixels(), image.size(), kPointerImageSide, kPointerImageSide);
      DrawSprite(0, 0, array[i], 1);
    }
    CheckGuards(image, "pointer image");
    std::copy(image.pixels(), image.pixels() + image.size(), PointerState2D.image);
    PointerState2D.width = array[i].width;
    PointerState2D.height = array[i].height;
    PointerState2D.x = static_cast<int16_t>(in.Word());
    PointerState2D.y = static_cast<int16_t>(in.Word());
    ScopedDrawTarget target(screen.pixels(), screen.size(), uint32_t(width), uint32_t(height));
    DrawPointer();
    CheckGuards(screen, "pointer");
  }
  SecondEyeBuffer = nullptr;
  SecondEyeBufferBytes = 0;
  StereoMode() = 0;
  return 0;
}
