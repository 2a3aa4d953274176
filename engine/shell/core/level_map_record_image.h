#pragma once
// The first 56 bytes of the front end's animation and pointer record (`x_DWORD_17DB70str`)
// in their 1995 order. The front end keeps the record in a form of its own; this image is
// what it shows of it to the state monitor, which stands below the screens.
#include <cstdint>

#pragma pack(push, 1)

// The scrolling's line stepper, in its 1995 member order.
struct LevelMapLineStepImage {
  int16_t diffX_0 = 0;
  int16_t diffY_1 = 0;
  int16_t absDiffX2_2 = 0;
  int16_t absDiffY2_3 = 0;
  int16_t maxX_4 = 0;
  int16_t maxY_5 = 0;
  int16_t beginX_6 = 0;
  int16_t beginY_7 = 0;
  int16_t secondAdd_8 = 0;
  int16_t field_9 = 0;
  int16_t stateX_10 = 0;
  int16_t stateY_11 = 0;
};

struct LevelMapRecordImage {
  uint32_t time_17DB70 = 0;
  int16_t x_WORD_17DB74 = 0;
  int16_t unk_17DB76_posx = 0;
  int16_t unk_17DB78_posy = 0;
  int16_t fill1 = 0;
  int16_t fill2 = 0;
  int16_t unk_17DB7E = 0;
  int16_t unk_17DB80 = 0;
  int16_t x_WORD_17DB82_shift_step = 0;
  int16_t x_WORD_17DB84 = 0;
  int16_t x_WORD_17DB86 = 0;
  int16_t x_WORD_17DB88 = 0;
  int16_t x_WORD_17DB8A = 0;
  int16_t x_WORD_17DB8C = 0;
  int8_t x_BYTE_17DB8E = 0;
  int8_t x_BYTE_17DB8F = 0;
  LevelMapLineStepImage unk_17DB90;
};

#pragma pack(pop)

static_assert(sizeof(LevelMapRecordImage) == 56);
