#pragma once
// Sprite sets as a DAT+TAB pair (fonts, pointer images, building and HUD sprites, web
// sprites): the TAB lists 6 bytes per sprite (u32 DAT offset, u8 width, u8 height), the DAT
// holds each sprite's rows run-length coded: a control byte n of 1..127 is followed by n
// pixels, -1..-128 skips -n transparent pixels, 0 ends the row.
#include <cstdint>
#include <vector>

// One sprite: width x height palette indices, row by row; colour 0 is transparent.
struct SpriteImage {
  uint8_t width = 0;
  uint8_t height = 0;
  std::vector<uint8_t> pixels;

  SpriteImage() = default;
  SpriteImage(uint8_t w, uint8_t h) : width(w), height(h), pixels(std::size_t{w} * h, 0) {}
  uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The coded rows of one sprite: transparent runs as skips (trailing ones left out), pixel
// runs as literals, runs longer than a control byte allows split.
std::vector<uint8_t> EncodeSpriteRows(const SpriteImage& sprite);

class SpriteSetWriter {
 public:
  // Appends a sprite; its number.
  int Add(const SpriteImage& sprite);
  int Count() const { return static_cast<int>(tab_.size() / 6); }

  std::vector<uint8_t> Tab() const { return tab_; }
  std::vector<uint8_t> Dat() const { return dat_; }

 private:
  std::vector<uint8_t> tab_;
  std::vector<uint8_t> dat_;
};
