#pragma once

// The map planes in world tests: a limit plane to point at, hashes of the whole terrain state,
// painters for hand-built planes, and the checks every generated map must pass.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Points MapLimitPlane at a zeroed 65,536-byte buffer of its own while it lives (the program's
// main allocates the real one); restores the previous pointer after.
class LimitPlaneBuffer {
 public:
  LimitPlaneBuffer();
  ~LimitPlaneBuffer();
  LimitPlaneBuffer(const LimitPlaneBuffer&) = delete;
  LimitPlaneBuffer& operator=(const LimitPlaneBuffer&) = delete;

 private:
  std::vector<uint8_t> bytes_;
  uint8_t* previous_;
};

// FNV-1a, 64-bit.
uint64_t HashBytes(const void* data, size_t size, uint64_t hash = 0xCBF29CE484222325ull);
uint64_t PlaneHash(const uint8_t* plane);

// Everything the generator writes: the five byte planes (the limit plane when one is set),
// the work plane, MapGenState and the game's random seed.
uint64_t TerrainStateHash();

// Every plane but the limit plane (which only cave levels write), and MapGenState := `value`
// bytes.
void FillTerrainState(uint8_t value);

// The byte of `plane` at (x, y), wrapping.
uint8_t& PlaneCell(uint8_t* plane, int x, int y);

// Writes rows of values into `plane` with the first row's first value at (x, y), wrapping.
void PaintGrid(uint8_t* plane, int x, int y,
               std::initializer_list<std::initializer_list<int>> rows);

// Reads a `width` x `height` window of `plane` from (x, y), wrapping, row by row.
std::vector<uint8_t> ReadWindow(const uint8_t* plane, int x, int y, int width, int height);

// The first fault of a generated map, or "" when there is none: the work plane is not zero,
// a terrain kind is 7, a tile does not fit its corner kinds (or a cell of an empty slot is not
// tile 1), or, on caves, a limit flag disagrees with the ceiling.
std::string GeneratedMapFault(bool caveLevel);
