#pragma once
// The `LevelRecord`: one level as LEVELS.DAT stores it (26,116 bytes) and as the game
// keeps it in the game-state block (26,160 bytes: each of the 11 level-order entries
// grows from 8 to 12 bytes because its last member becomes a pointer-or-number).
#include <cstddef>

#include "engine/shell/core/record_fields.h"

inline constexpr std::size_t kStoredLevelRecordBytes = 26116;

#pragma pack(push, 1)

// A thing or feature placed at level start (ten u16 fields).
struct LevelThingEntry {
  uint16_t type_0x30311;     // thing class; 0 = empty entry
  uint16_t subtype_0x30311;  // model
  Axis2D axis2d_4;           // position
  uint16_t DisId;            // key of the trigger that releases it
  uint16_t word_10;
  uint16_t stageTag_12;
  uint16_t par1_14;
  uint16_t par2_16;
  uint16_t par3_18;
};
static_assert(sizeof(LevelThingEntry) == 20);

// The terrain generator's twelve parameters (editor labels in the comments). Each lies
// in a 4-byte slot: the generator reads a u16 or, where noted, the low byte of it, and
// the slot's two other bytes are carried. The last slot, RkSte, has only its word here:
// its two upper bytes are the first of the record's carried span that follows.
struct TerrainGenParams {
  uint16_t word_0x2FEE5;  // SEED: first generator and game random state
  uint8_t carried_25[2];
  uint16_t word_0x2FEE9;  // OFFSET: cell (y * 256 + x) where the fractal starts
  uint8_t carried_29[2];
  uint16_t word_0x2FEED;  // RAISE: start cell's height
  uint8_t carried_33[2];
  uint16_t word_0x2FEF1;  // GNARL: random amplitude of the fractal
  uint8_t carried_37[2];
  int32_t word_0x2FEF5;   // RIVER: number of rivers
  uint16_t word_0x2FEF9;  // LRIVER (low byte): a river source must be higher
  uint8_t carried_45[2];
  uint16_t word_0x2FEFD;  // SOURCE (low byte): height limit of the kind-6 pass
  uint8_t carried_49[2];
  uint16_t word_0x2FF01;  // SnLin: span limit of the low-relief pass
  uint8_t carried_53[2];
  uint16_t word_0x2FF05;  // SnFlt (low byte): height limit of the low-flat passes
  uint8_t carried_57[2];
  uint16_t word_0x2FF09;  // BhLin (low byte): span limit of the low-flat passes
  uint8_t carried_61[2];
  uint16_t word_0x2FF0D;  // BhFlt (low byte): span limit of the steep pass
  uint8_t carried_65[2];
  uint16_t word_0x2FF11;  // RkSte (low byte): span limit of the kind-6 pass
};
static_assert(sizeof(TerrainGenParams) == 46);

// A computer wizard's settings for one player slot; spell arrays by `SpellKind`.
struct WizardMapSettings {
  uint8_t carried_0[3];
  uint16_t Aggression_0x360D5;
  uint8_t carried_5[2];
  uint16_t Reflexes_0x360D9;
  uint8_t carried_9[2];
  uint16_t Perception_0x360DD;
  uint8_t carried_13[2];
  uint8_t StartingSpells_0x360E1x[26];
  uint8_t byte_0x360FBx[26];
  uint8_t BlockedSpells_0x36115x[26];
  uint16_t Life_0x3612F;
  uint8_t carried_95[15];
};
static_assert(sizeof(WizardMapSettings) == 110);

struct ObjectiveDefinition {
  uint8_t index_0;   // objective kind, 255 = none
  uint16_t stage_1;  // a level-entry index, a count or a percentage, by kind
  Axis2D _axis_2d;
};
static_assert(sizeof(ObjectiveDefinition) == 7);

// 8 bytes stored; here the last member is a pointer-or-number, of which the stored
// record keeps the low half.
struct LevelOrderEntry {
  uint8_t index_0x3647A_0;        // order kind in the low nibble, selection bits above
  uint8_t stage_0x3647A_1;        // the order that follows, 0 = none
  WordField str_0x3647A_2;        // subject: a `LevelThingEntry` index
  PointerOrNumber str_0x3647C_4;  // value A and value B, by kind
};
static_assert(sizeof(LevelOrderEntry) == 12);

struct LevelRecord {
  uint16_t word_2FECE;
  uint16_t levelID_2FED0;  // the level's identifier
  uint8_t byte_0x2FED2;    // level flags; bit 1 the second night texture set
  uint8_t byte_0x2FED3;    // cave ceiling height
  uint8_t MapType;         // 0 day, 1 night, 2 cave
  uint16_t word_0x2FED5;   // target percentage of the current mana objective
  uint16_t word_0x2FED7;   // the level's number of players
  uint8_t array_0x2FED9[8];
  uint8_t carried_19[4];
  TerrainGenParams terrainGenParams;
  uint8_t carried_69[1022];
  LevelThingEntry array_0x30311[1200];
  uint8_t next_0x360D1;
  WizardMapSettings WizardMapSettings_0x360D2[8];
  ObjectiveDefinition str_0x36442[8];
  LevelOrderEntry array_0x3647A[11];
};
static_assert(sizeof(LevelRecord) == 26160);

#pragma pack(pop)
