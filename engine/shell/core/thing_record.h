#pragma once
// The `Thing` record: one world object (wizard, castle, creature, spell, missile,
// effect, trigger, scenery). 168 bytes in the 1995 image, 180 here: the first member
// and the last two are pointers, everything between is the same 156 bytes, so a member
// sits 4 bytes later here than its 1995 offset (the suffix of its name) up to
// `axis_0x9A_154x`, and the two last pointers at 164 and 172.
#include "engine/shell/core/record_fields.h"

struct WizardRecord;
struct ThingTypeRecord;  // one 34-byte record of the thing-kind table

#pragma pack(push, 1)

// The interaction slots: five entries of {amount, source thing}; effects fill them and
// the thing's own procedure applies and clears them. A source of 0 means empty.
struct ThingInteractionSlots {
  uint32_t dword_0x5E_94;   // damage
  uint16_t word_0x62_98;    // who dealt it
  uint32_t dword_0x64_100;  // claim strength
  uint16_t word_0x68_104;   // claimant
  uint8_t carried_106[6];   // third entry, unused
  uint32_t dword_0x70_112;  // castle blast
  uint16_t word_0x74_116;   // its source
  uint16_t word_0x76_118;   // push speed
  uint16_t word_0x78_120;   // push speed, high word
  uint16_t word_0x7A_122;   // pusher
  uint16_t word_0x7C_124;
  uint8_t carried_126[2];
  uint16_t word_0x80_128;
};
static_assert(sizeof(ThingInteractionSlots) == 36);

struct Thing {
  Thing* next_0;                      // per-turn list link; lists end at thing 0
  int32_t dword_0x4;                  // maximum life
  int32_t dword_0x8;                  // life; below 0 dying or dead
  uint32_t struct_byte_0xc_12_15;     // flags: 0x4 in a map cell, 0x400 dead, 0x20000 expendable
  uint32_t dword_0x10_16;             // the class's counter or timer
  uint16_t word_0x14_20;              // own random seed (16-bit)
  uint16_t word_0x16_22;              // next thing in the same map cell
  uint16_t word_0x18_24_next_entity;  // previous thing in the same map cell
  uint16_t word_0x1A_26;              // owner index
  uint16_t word_0x1C_28;              // heading
  uint16_t word_0x1E_30;
  uint16_t word_0x20_32;
  uint16_t word_0x22_34;
  uint16_t word_0x24_36;  // thing that last hit this one
  uint16_t word_0x26_38;
  uint16_t word_0x28_40;  // related thing, by class
  uint16_t word_0x2A_42;  // damage value handed to the damage scans
  uint16_t word_0x2C_44;
  uint16_t word_0x2E_46;
  uint16_t word_0x30_48;
  uint16_t word_0x32_50;  // previous member of a chain of things
  uint16_t word_0x34_52;  // next member of a chain of things
  uint16_t word_0x36_54;
  uint8_t byte_0x38_56;
  uint8_t byte_0x39_57;  // wake counter of a creature
  uint8_t byte_0x3A_58;
  uint8_t byte_0x3B_59;
  uint8_t byte_0x3C_60;
  uint8_t byte_0x3D_61;
  uint8_t byte_0x3E_62;     // turn counter (wraps)
  uint8_t type_0x3F_63;     // class (`ThingClass`); 0 = free slot
  uint8_t subtype_0x40_64;  // model; a creature's `CreatureKind`
  uint8_t byte_0x41_65;
  uint8_t byte_0x42_66;
  uint8_t byte_0x43_67;
  uint8_t byte_0x44_68;
  uint8_t byte_0x45_69;  // state: index into the class's state table
  uint8_t byte_0x46_70;  // sub-state or phase of the procedure
  uint8_t byte_0x47_71_xx;
  uint8_t byte_0x48_72;
  uint8_t byte_0x49_73;
  uint16_t word_0x4A_74;  // level order of a creature
  Axis3D array_0x4C_76;   // position; x and y in 1/256 of a map cell
  ViewAngles array_0x52_82;
  uint16_t word_0x5A_90;  // animation drawn
  uint8_t byte_0x5C_92;   // its current frame
  uint8_t byte_0x5D_93;   // its frame count
  ThingInteractionSlots str_0x5E_94;
  uint16_t word_0x82_130;  // current speed
  uint16_t word_0x84_132;
  uint16_t word_0x86_134;
  uint32_t dword_0x88_136;
  uint32_t dword_0x8C_140;              // mana capacity
  uint32_t dword_0x90_144;              // mana carried
  uint16_t playerEntityIndex_0x94_148;  // wizard of the owning player
  uint16_t word_0x96_150;               // target thing
  uint16_t word_0x98_152;
  Axis3D axis_0x9A_154x;             // a second point, by class
  ThingTypeRecord* dword_0xA0_160x;  // the thing kind's record
  WizardRecord* dword_0xA4_164x;     // owner: a player's WizardRecord or UnownedPlayerRecord
};
static_assert(sizeof(Thing) == 180);

#pragma pack(pop)
