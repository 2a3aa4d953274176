#pragma once
// `D41A0_0`: the one global block that holds all state of a running level, laid out
// member for member as the 1995 program kept it, except that pointers take 8 bytes
// (245,115 bytes here, 224,791 in the 1995 image that saves, recordings and the
// regression comparison use). Every subsystem reads and writes its members directly.
#include <cstddef>

#include "engine/shell/core/level_record.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/record_fields.h"
#include "engine/shell/core/thing_record.h"

inline constexpr std::size_t kThingCount = 1000;
inline constexpr std::size_t kPlayerSlots = 8;
inline constexpr std::size_t kPackedThingBytes = 168;
inline constexpr std::size_t kPackedGameStateBytes = 224791;

#pragma pack(push, 1)

// The display settings the in-game toggles change (one byte each).
struct GameSettings {
  struct {
    uint8_t m_wReflections;
    uint8_t m_wShadows;
    uint8_t m_wSky;
    uint8_t m_wViewPortSize;
  } m_Graphics;
  struct {
    uint8_t m_wMiniMap;
    uint8_t m_wTopBar;
    uint8_t m_uiScreenSize;
    uint8_t xxxx_0x2191;
  } m_Display;
  struct {
    uint8_t xxxx_0x2192;
    uint8_t xxxx_0x2193;
    uint8_t m_wResolution;
    uint8_t shadows_0x2195;
  } str_0x2192;
  struct {
    uint8_t m_wDynamicLighting;
    uint8_t setting_0x2197;
    uint8_t transparency_0x2198;
    uint8_t flat_0x2199;
  } str_0x2196;
};
static_assert(sizeof(GameSettings) == 16);

// A level objective. 10 bytes in the 1995 image, 14 here.
struct Objective {
  uint8_t str_3654C_byte0;  // kind; kinds 1-4 carry a target in the ref
  uint8_t str_3654D_byte1;  // bit 0 the target is a thing, bit 1 fulfilled
  Axis2D str_3654E_axis;
  PointerOrNumber str_36552_un;  // a Thing, a LevelThingEntry or a number, by kind
};
static_assert(sizeof(Objective) == 14);

// Objective status of one player slot.
struct ObjectiveStatus {
  struct {
    uint8_t IsLevelEnd_0;      // all objectives met
    uint8_t ObjectiveText_1;   // the current objective
    uint8_t ObjectiveDone_2;   // countdown before the objectives are tested again
    uint8_t stage_0x3659F[8];  // per objective: 0 unused, 1 pending, 2 met
  } substr_3659C;
};
static_assert(sizeof(ObjectiveStatus) == 11);

// The running copy of a level-order entry. 8 bytes in the 1995 image, 12 here.
struct LevelOrderState {
  uint8_t str_0x3647A_byte_0;  // kind
  uint8_t str_0x3647A_byte_1;  // flags; bit 1 set: the ref holds no thing
  WordField str_0x3647A_2;
  PointerOrNumber str_0x3647C_4;  // a Thing or a number
};
static_assert(sizeof(LevelOrderState) == 12);

// One dynamic light. 39 bytes in the 1995 image, 43 here.
struct DynamicLight {
  uint8_t byte_0;       // non-zero: in use
  uint8_t byte_1;       // flags
  uint8_t byte_2;       // brightness
  uint8_t byte_3;       // flicker amplitude
  Axis3D axis3d_4;      // where it was last applied
  Thing* dword_A;       // the owner thing
  uint8_t array_E[25];  // shade the last application added to the 5 x 5 cells
};
static_assert(sizeof(DynamicLight) == 43);

struct GameStateBlock {
  uint8_t stub0[4];
  uint32_t dword_0x4;           // identifier of the current level
  uint32_t dword_0x8;           // the game's random seed
  uint16_t LevelIndex_0xc;      // slot of the local player
  int16_t NumberOfPlayers_0xe;  // player slots in use
  uint8_t array_0x10[29];
  uint32_t dword_0x2d;
  uint16_t word_0x31;           // the volcanic vent erupting now, 0 = none
  uint16_t word_0x33;           // that vent's eruption burst
  int32_t dword_0x35;           // top entry of `FreeThingStack`, -1 = empty
  uint8_t array_0x39[508];      // first 504: texture-map in-use marks
  uint32_t maptypeMusic_0x235;  // music chosen by map type
  uint8_t byte_0x239;
  uint32_t dword_0x23a;
  uint32_t dword_0x23e;
  uint32_t dword_0x242;
  Thing* pointers_0x246[kThingCount];  // `FreeThingStack`
  int32_t dword_0x11e6;                // last entry of `ExpendableThingList`, -1 = empty
  Thing* dword_0x11EA[kThingCount];    // `ExpendableThingList`
  GameSettings m_GameSettings;
  uint32_t dword_0x219A;
  uint32_t dword_0x219E;
  uint32_t dword_0x21A2;
  uint32_t dword_0x21A6;
  // A second set of display settings.
  struct {
    uint8_t creflections_0x21AA;
    uint8_t cshadows_0x21AB;
    uint8_t csky_0x21AC;
    uint8_t calter_0x21AD;
  } str_0x21AA;
  struct {
    uint8_t xxxx_0x21AE;
    uint8_t xxxx_0x21AF;
    uint8_t xxxx_0x21B0;
    uint8_t xxxx_0x21B1;
  } str_0x21AE;
  struct {
    uint8_t xxxx_0x21B2;
    uint8_t xxxx_0x21B3;
    uint8_t cresolution_0x21B4;
    uint8_t xxxx_0x21B5;
  } str_0x21B2;
  struct {
    uint8_t clights_0x21B6;
    uint8_t csetting_0x21B7;
    uint8_t ctransparency_0x21B8;
    uint8_t cflat_0x21B9;
  } str_0x21B6;
  uint8_t stub3b[424];
  Axis3D array_0x2362[kPlayerSlots];  // start position of each player slot
  uint8_t stub3c[333];
  uint8_t stub3d[1791];
  PlayerRecord array_0x2BDE[kPlayerSlots];
  PlayerInput playerInputs_0x6E3E[kPlayerSlots];  // this turn's packets
  Thing struct_0x6E8E[kThingCount];               // thing 0 is never allocated
  LevelRecord str_2FECE;                          // the current level
  struct {
    uint32_t dword_0x364D2;
    uint32_t dword_0x364D6[26];
  } str_0x364D2;
  uint16_t word_0x3653E;
  uint16_t word_0x36540;
  uint16_t word_0x36542;
  uint16_t word_0x36544;
  uint16_t word_0x36546;
  uint16_t word_0x36548;
  uint16_t word_0x3654A;  // footprint object of shape 68 for the guardian watch
  Objective struct_0x3654C[8];
  ObjectiveStatus struct_0x3659C[kPlayerSlots];
  LevelOrderState array_0x365F4[11];  // entries 1..countStageVars_0x36E00 in use
  DynamicLight str_0x3664C[50];
  uint8_t byte_0x36DEA_fly_asistant;  // flight assistant on
  uint8_t byte_0x36DEB_xx;
  uint16_t word_0x36DEC_mousex;
  uint16_t word_0x36DEE_mousey;
  uint16_t word_0x36DF0_mousexx;
  uint32_t dword_0x36DF2;          // state of the dynamic-light generator
  ThingTypeRecord* dword_0x36DF6;  // thing-kind table address at the last save
  uint16_t word_0x36DFA;           // dynamic lights in use
  uint16_t word_0x36DFC;           // level-end marker B thing
  uint16_t word_0x36DFE;           // level-end marker A thing
  uint8_t countStageVars_0x36E00;  // level-order entries in use
  uint8_t stageIndex_0x36E01;      // objectives in use
  uint8_t byte_0x36E02;            // objective announcement flag
  uint8_t byte_0x36E03;            // the guardian is making its volcano
  uint8_t byte_counter_current_objective_box_0x36E04;
  uint8_t stub3k[6];
  uint8_t byte_0x36E0B;  // level flags; bit 0 level won
  uint8_t stubend[11];
};
static_assert(sizeof(GameStateBlock) == 245115);

#pragma pack(pop)

extern GameStateBlock D41A0_0;

// Entry i points at thing i of `D41A0_0`; entry 1000 one past the last thing. Walks
// over all things run from entry 1 up to entry 1000.
extern Thing* ThingPointerTable[kThingCount + 1];

// The index of a thing of the array.
inline int ThingIndex(const Thing* thing) {
  return static_cast<int>(thing - D41A0_0.struct_0x6E8E);
}
// Thing `index` of the array, for an index the code itself made.
inline Thing& ThingAt(int index) { return D41A0_0.struct_0x6E8E[index]; }
// Thing `index` for an index read from game state that saves, recordings, level files or
// peers may have filled: outside 0..999 it is thing 0, the "no thing" of every index field,
// so damaged data names no thing rather than memory past the array.
inline Thing& ThingAtIndex(uint32_t index) {
  return D41A0_0.struct_0x6E8E[index < kThingCount ? index : 0];
}

// The slot of the local player, and its record. mend: LevelIndex_0xc above 7 (a damaged save
// or state) indexed past the eight records; such an index is slot 0.
inline int LocalPlayerSlot() {
  const uint16_t slot = D41A0_0.LevelIndex_0xc;
  return slot < kPlayerSlots ? slot : 0;
}
inline PlayerRecord& LocalPlayerRecord() { return D41A0_0.array_0x2BDE[LocalPlayerSlot()]; }

// Bits of LevelStateFlags (byte 2 of a PlayerRecord's dw_w_b_0_2BDE_11230): the level's
// result for that player, read by the level lifecycle and set by the wizards' flight out.
inline constexpr uint8_t kLevelWon = 0x02;
inline constexpr uint8_t kLevelRestart = 0x04;
inline constexpr uint8_t kLevelOver = 0x08;
inline constexpr uint8_t kLevelSequence = 0x10;
inline constexpr uint8_t kLevelEnding = 0x20;
// Bits of LevelChoiceFlags (LevelRunFlags).
inline constexpr uint8_t kChoiceNoSpellUpdate = 0x04;
inline constexpr uint8_t kChoiceMaxExperience = 0x20;
inline constexpr uint8_t kChoiceReloadOnRestart = 0x80;

inline uint8_t& LevelStateFlags(PlayerRecord& record) { return record.dw_w_b_0_2BDE_11230.byte[2]; }
