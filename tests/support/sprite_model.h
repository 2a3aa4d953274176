#pragma once
// A slow per-pixel model of the thing sprite drawing, written from the drawing's own rules in
// 64-bit arithmetic and sharing no code with the renderer: tests compare DrawThingSprite's
// pixels with it. It reads the scan tables it is given (they have their own tests) and
// combines pixels through the asymmetric colour table's formulas, not through a table.
#include <cstdint>
#include <span>

#include "engine/render/scan_tables.h"

struct SpriteModelImage {
  int64_t shade = 0;
  int64_t mode = 0;
  const uint8_t* pixels = nullptr;
  int64_t x = 0;
  int64_t y = 0;
  int64_t sourceStep = 0;
  int64_t sourceHeight = 0;
  int64_t colour = 0;
  int64_t sourceWidth = 0;
  int64_t projWidth = 0;
  int64_t projHeight = 0;
};

struct SpriteModelView {
  uint8_t* pixels = nullptr;  // the view's first pixel
  int64_t width = 0;
  int64_t height = 0;
  int64_t pitch = 0;
  int64_t sinRoll = 0;
  int64_t cosRoll = 0;
  const ScanStateRecord* scan = nullptr;
  std::span<const ScanRecord> records;
  std::span<const int32_t> steps;
};

// Draws `image` (anchor 0 shadow, 1 upright, 2 reflection) untilted (path A) or tilted with
// the roll (path B). Returns how many pixels it wrote.
int64_t ModelSpriteUntilted(const SpriteModelView& view, const SpriteModelImage& image, int anchor);
int64_t ModelSpriteTilted(const SpriteModelView& view, const SpriteModelImage& image, int anchor);

// The coded tmap pixel at source (column, row): its value tells row and column apart; 0 (to
// be left alone) on a sparse diagonal pattern.
uint8_t CodedSpritePixel(int column, int row);
