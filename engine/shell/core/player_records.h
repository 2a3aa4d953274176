#pragma once
// The player records of the game-state block and the per-turn input packet. Both have
// the same bytes in memory and in the 1995 image (no pointers), so they are copied
// whole wherever the block changes layout.
#include "engine/shell/core/record_fields.h"

#pragma pack(push, 1)

// One view a player's 3D window can be drawn from.
struct ViewRecord {
  Axis3D axis_2BDE_11695;
  ViewAngles rotation__2BDE_11701;
};
static_assert(sizeof(ViewRecord) == 14);

// The wizard's spell book; every array has one element per `SpellKind` (0-25).
struct SpellBook {
  struct {
    uint32_t dword[26];
  } array_0x263_611x;
  uint32_t spellsExperience_0x2CB_715x[26];  // experience points per spell
  struct {
    uint16_t SpellEnabled[26];
  } array_0x333_819x;
  struct {
    uint16_t SpellEnabled[26];
  } array_0x367_871x;
  struct {
    uint8_t SpellIndex[26];
  } array_0x39B_923x;
  struct {
    uint8_t SpellIndex[26];
  } array_0x3B5_949x;
  struct {
    uint8_t SpellIndex[26];
  } array_0x3CF_975x;
  struct {
    uint8_t SpellIndex[26];
  } array_0x3E9_1001x;
  struct {
    uint8_t SpellIndex[26];
  } array_0x403_1027x;
  struct {
    uint8_t SpellIndex[26];
  } array_0x41D_1053z;
  struct {
    uint8_t SpellIndex[26];
  } array_0x437_1079x;
  int16_t SpellIndexLeft_0x451_1105;   // spell kind in the left hand, -1 = none
  int16_t SpellIndexRight_0x453_1107;  // spell kind in the right hand, -1 = none
  uint8_t SubSpellIndexLeft_1109;      // level of the left-hand spell
  uint8_t SubSpellIndexRight_1110;     // level of the right-hand spell
  uint8_t byte_0x457_1111;
  uint8_t spellIndex_0x458_1112;
  uint8_t subSpellIndex_0x459_1113;
  uint8_t byte_0x45A_1114;
  uint8_t byte_0x45B_1115;
};
static_assert(sizeof(SpellBook) == 505);

// The state of a player's wizard, its statistics and spell book. The owner pointer of
// the wizard thing points here.
struct WizardRecord {
  uint32_t entityIndex_0x0;  // the packet's `entityIndex_0x6E3E_byte5` of the turn
  uint16_t rollDelta_0x4_4;
  uint16_t pitchDelta_0x6_6;
  uint8_t carried_8[4];
  uint16_t speed_0xc_12;  // flight speed
  uint16_t word_0xe_14;
  uint16_t strafeSpeed_0x10_16;
  uint8_t carried_18[2];
  Axis2D position_backup_20;
  uint16_t nextEntity_0x18_24;    // yaw offset taken from the packet
  uint16_t entityIndex2_0x1A_26;  // pitch offset taken from the packet
  uint8_t carried_28[2];
  uint16_t moveBoost_0x1E_30;  // shake offset of the view (-80 on a strike)
  uint16_t yaw_0x1E_30;
  uint16_t fov_0x22_34;
  uint16_t pitch_0x24_36;
  uint16_t word_0x26_38[8];
  uint16_t word_0x36_54;
  uint16_t playerColorIndex_0x38_56;   // slot number 0-7, also the owner colour
  uint16_t CastleEntityIndex_0x3A_58;  // the player's castle thing, 0 = none
  uint16_t array_0x3C_60[16];
  uint16_t array_0x5C_92[103];
  uint32_t dword_0x12A_298;
  uint32_t dword_0x12E_302;
  uint8_t carried_306[10];
  uint32_t dword_0x13C_316;  // the wizard's own mana
  uint8_t carried_320[2];
  uint32_t dword_0x142_322;
  uint16_t word_0x146_326;
  uint16_t word_0x148_328;
  uint16_t word_0x14A_330;
  uint8_t moveSpeed_0x14C_332;         // stacking-strike count
  uint8_t moveSpeedCounter_0x14D_333;  // stacking-strike timer
  uint8_t mobilizeCounter_0x14E_334;   // shaking-strike flag
  uint8_t mobilizeCounter2_0x150_336;  // shaking-strike timer
  uint32_t byte_0x150_336;
  uint8_t byte_0x154_340;
  uint16_t roll_0x155_341;   // roll of the wizard's view
  uint16_t pitch_0x157_343;  // pitch of the wizard's view
  uint16_t word_0x159_345;
  uint8_t array_0x15B_347[8];
  uint16_t lifeRegen_0x163_355;  // life regained per turn
  uint32_t dword_0x165_357;      // missiles shot
  uint32_t dword_0x169_361;      // missiles that hit
  uint32_t dword_0x16D_365;
  uint8_t carried_369[4];
  uint32_t creaturesKilledPercent_373;
  uint32_t spellsCollectedPercent_377;
  uint32_t hitAccuracyPercent_381;
  uint32_t manaCollectedPercent_385;
  uint32_t dword_0x185_389;
  uint32_t time_393;  // level start in 1/100 s; a saved image holds the elapsed time
  uint32_t dword_0x18D_397;
  uint8_t carried_401[4];
  uint8_t byte_0x195_405;
  uint8_t PlayerHitFrameTime_406;
  uint8_t byte_0x197_407;
  uint8_t carried_408[2];
  uint32_t dword_0x19A_410;        // distance to the nearest fire
  uint32_t maxDistance_0x19E_414;  // distance to the nearest building
  uint16_t word_0x1A2_418;
  uint16_t word_0x1A4_420;
  uint16_t xAdd_0x1A6_422;
  uint16_t yAdd_0x1A8_424;
  uint16_t zAdd_0x1AA_426;
  struct {
    uint16_t word_0;
    uint16_t word_2BDE_12658[8];  // things tested by objective kind 6
  } str_0x1AC_428;
  uint8_t byte_0x1BE_446;
  uint8_t byte_0x1BF_447;
  uint8_t byte_0x1C0_448;
  uint8_t byte_0x1C1_449;  // the computer wizard's current goal
  uint16_t word_0x1C2_450;
  uint8_t carried_452[56];
  uint16_t array_0x1FC_508[32];
  uint8_t carried_572[6];
  uint16_t word_0x242_578;
  uint16_t word_0x244_580;
  uint16_t word_0x246_582;  // the computer wizard's skill
  uint16_t word_0x248_584;
  uint16_t word_0x24A_586;
  uint16_t word_0x24C_588;
  uint8_t array_0x24E_590[19];
  uint8_t byte_0x261_609;
  uint8_t waterCounter_0x262_610;
  SpellBook str_611;
  // These four follow the spell book; their names keep the 1995 spelling (two of
  // them say 0x45E).
  uint8_t str_611_byte_0x45C_1116;
  uint8_t str_611_byte_0x45D_1117;
  uint8_t str_611_byte_0x45E_1118;
  uint8_t str_611_byte_0x45E_1119;
};
static_assert(sizeof(WizardRecord) == 1120);

// One player slot of a level.
struct PlayerRecord {
  DwordWordByte dw_w_b_0_2BDE_11230;  // byte 2 is `LevelStateFlags`
  uint8_t byte_0x004_2BE0_11234;      // quit flag of the slot
  uint8_t ShowDebugTextFlag_0x005_2BE0_11235;
  uint8_t byte_0x006_2BE4_11236;   // the slot takes part in the game
  uint16_t word_0x007_2BE4_11237;  // the slot's own number
  uint8_t IsAiPlayer_0x009_2BE4_11239;
  uint16_t playerIndex_0x00a_2BE4_11240;  // thing index of the player's wizard
  uint8_t byte_0x00c_2BE0_11242_xx;
  uint8_t byte_0x00d_2BE0_11243_xx;
  uint16_t ActPlayerIndex_0x00e_2BDE_11244;  // the other player whose view is selected
  uint16_t word_0x010_2BDE_11246;            // the view record that follows the wizard
  uint32_t Turn_2BE0_11248;
  uint8_t byte_0x016_2BE0_11252_xx;
  uint8_t byte_0x017_2BE0_11253_xx;
  uint32_t dword_0x018_2BDE_11254;
  char CurrentNotificationText_0x01c_2BFA_11258[49];  // message line, NUL-terminated
  uint16_t CurrentNotificationDuration_0x04d_2C2B_11307;
  uint16_t word_0x04f_2C2D_11309;  // message kind
  char names_81[8][48];
  ViewRecord struct_0x1d1_2BDE_11695[33];
  char WizardName_0x39f_2BFA_12157[64];  // NUL-terminated
  uint8_t MenuState_0x3DF_2BE4_12221;
  uint8_t byte_0x3E0_2BE4_12222;  // message line being edited
  uint8_t byte_0x3E1_2BE4_12223;  // message target mode
  uint8_t byte_0x3E2_2BE4_12224;  // characters typed since the line was opened
  uint8_t byte_0x3E3_2BE4_12225;  // chosen targets, one bit per slot
  uint8_t byte_0x3E4_2BE4_12226;  // choice of the end speech
  uint8_t stub3[1];
  WizardRecord dword_0x3E6_2BE4_12228;
  uint8_t byte_0x846_2BDE;   // roll-manoeuvre state, 0 = none
  uint8_t byte_0x847_2BDE;   // its roll direction, +1 or -1
  uint16_t word_0x848_2BDE;  // manoeuvre angle
  uint16_t word_0x84A_2BDE;  // manoeuvre rate
};
static_assert(sizeof(PlayerRecord) == 2124);

// One player's input for one turn: the only hand-off between controls, network,
// recorder, demo files and the simulation, always copied as 10 raw bytes.
struct PlayerInput {
  uint8_t PlayerAction_byte0;  // command code, 0 = none
  uint8_t str_0x6E3E_byte1;
  uint8_t str_0x6E3E_byte2;
  uint8_t roll;
  uint8_t pitch;
  uint8_t entityIndex_0x6E3E_byte5;
  uint16_t nextEntity_0x6E3E_word6;
  uint16_t entityIndex2_0x6E3E_word8;
};
static_assert(sizeof(PlayerInput) == 10);

#pragma pack(pop)

// Writes `text`, cut to the line's 48 characters, into the record's message line with its
// duration and kind.
void SetMessageLine(PlayerRecord& record, const char* text, uint16_t duration, uint16_t kind);
