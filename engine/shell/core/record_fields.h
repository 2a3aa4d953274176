#pragma once
// Small field types shared by the records of the game-state block (things, player
// records, the level record). Light on purpose: this header reaches almost every file.
//
// Conventions of every record in these headers:
// - byte-packed and little-endian, no padding, so that a record's bytes are exactly
//   the bytes the 1995 program kept (only pointer members grow to 8 bytes here);
// - member names are the 1995 field names; a hexadecimal number in a name is the
//   member's offset in the 1995 image or record, not its offset here;
// - `carried_N`: bytes no routine gives a meaning to, kept so saves, snapshots and
//   comparisons see them; N is the offset in the reckoning of the neighbouring names.
#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the game-state records are little-endian byte images");
static_assert(sizeof(void*) == 8, "the in-memory layout assumes 8-byte pointers");

struct Thing;
struct LevelThingEntry;

#pragma pack(push, 1)

struct Axis2D {
  uint16_t x;
  uint16_t y;
};
static_assert(sizeof(Axis2D) == 4);

struct Axis3D {
  uint16_t x;
  uint16_t y;
  uint16_t z;
};
static_assert(sizeof(Axis3D) == 6);

// Angles on the 2048-unit circle plus the field of view.
struct ViewAngles {
  uint16_t yaw;
  uint16_t pitch;
  uint16_t roll;
  uint16_t fov;
};
static_assert(sizeof(ViewAngles) == 8);

// A 16-bit member the 1995 code reached through a one-member sub-record (`x.word`).
struct WordField {
  uint16_t word;
};
static_assert(sizeof(WordField) == 2);

// A 32-bit member read as a whole, as two words or as four bytes.
union DwordWordByte {
  uint32_t dword;
  uint16_t word[2];
  uint8_t byte[4];
};
static_assert(sizeof(DwordWordByte) == 4);

// A "ref" member: 8 bytes here, holding either a pointer or a 32-bit number in its
// low half. The 1995 image keeps only the low 4 bytes; writing the number form leaves
// the high half as it was (the unpacking relies on that).
union PointerOrNumber {
  uint32_t dword;  // the number form
  struct {
    uint16_t word;    // low word of the number form
    uint16_t word_2;  // high word of the number form
  } axis;
  Thing* thing;
  LevelThingEntry* entry;
  uint64_t raw;  // all 8 bytes
};
static_assert(sizeof(PointerOrNumber) == 8);

#pragma pack(pop)
