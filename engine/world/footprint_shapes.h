#pragma once
// Footprint shapes: the sprites of the building sprite set (BUILD0-0) read as grids of
// cells, together with the building parameters (DATA/BLDGPRM.DAT) of the same shape number.
// Buildings, castles and their parts take their size and their ground from them.
#include <cstddef>
#include <cstdint>

struct Thing;

inline constexpr int kFootprintShapes = 76;

// Flag bits of a shape's parameter record.
inline constexpr uint8_t kShapeHousesVillagers = 0x01;
inline constexpr uint8_t kShapeKeepsCaveCeiling = 0x04;
inline constexpr uint8_t kShapeCarriesNoMana = 0x08;
inline constexpr uint8_t kBuiltWithFirstGroup = 0x10;  // made with the first building group

struct FootprintShape {
  const uint8_t* data = nullptr;  // the grid's bytes, row by row
  std::size_t bytes = 0;          // bytes readable from `data`
  int width = 0;                  // halved in the 320 x 200 mode
  int height = 0;
  int fullWidth = 0;  // as stored, in every screen mode
  int fullHeight = 0;
  uint16_t value = 0;  // strength and mana worth
  uint8_t flags = 0;
  uint8_t nextShape = 0;  // the shape it becomes when upgraded, 0 none
};

// Shape `shape`. A number past the parameter records or the sprite table, or a grid that
// would reach past the end of the sprite data, gives the empty shape: 0 x 0, parameters 0.
FootprintShape FootprintShapeAt(unsigned shape);

// The byte of the sprite at its centre for a building standing at (x, y): row height / 2,
// column width / 2 less the parity of the building's cell. A place outside the grid reads as
// transparent (255).
uint8_t FootprintCentrePixel(const FootprintShape& shape, uint16_t x, uint16_t y);

// The collision box of a footprint of shape `shape`: half sizes (w + 5) x 128 and (h + 5) x
// 128, vertical half size 256, no vertical offset.
void SetExtentsFromSprite(Thing* thing, unsigned shape);
