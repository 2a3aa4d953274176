/*
 * Fills the shared game state and a ThingWorld with a small running level. Three player records
 * are each linked both ways to a spawned wizard. Twelve creatures cycle through kinds and type
 * records. Three objective entries, a level order and a light refer to things by index, and the
 * terrain is painted. Things are spawned before any entry takes a pointer to them, and the free
 * lists are rebuilt only once everything is placed.
 */
#include "tests/support/save_world.h"

#include <cstdio>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "tests/support/thing_world.h"

void PopulateSaveWorld(ThingWorld& world) {
  D41A0_0.dword_0x4 = kSaveWorldLevelId;
  D41A0_0.NumberOfPlayers_0xe = 3;
  D41A0_0.LevelIndex_0xc = 1;
  for (int slot = 0; slot < 3; ++slot) {
    // Wizards stand 0x300 apart along x from 0x800, so slot 2 is at 0xE00. The record names the
    // wizard's index, and the wizard points back into the record, so a save has to keep both
    // links.
    Thing* wizard = world.Spawn(3, 0, 1, {uint16_t(0x800 + slot * 0x300), 0x900, 0});
    PlayerRecord& record = D41A0_0.array_0x2BDE[slot];
    record.playerIndex_0x00a_2BE4_11240 = ThingIndex(wizard);
    wizard->dword_0xA4_164x = &record.dword_0x3E6_2BE4_12228;
    std::snprintf(record.WizardName_0x39f_2BFA_12157, 16, "wizard %d", slot);
    // Empty hands, as a load leaves them when the book holds no spell things.
    record.dword_0x3E6_2BE4_12228.str_611.SpellIndexLeft_0x451_1105 = -1;
    record.dword_0x3E6_2BE4_12228.str_611.SpellIndexRight_0x453_1107 = -1;
  }
  for (int n = 0; n < 12; ++n) {
    // n % 7 cycles the subtype through 0..6. Creatures step 0x180 along x from 0x1000, and n * 977
    // gives each one a distinct word: 11 * 977 = 10747 still fits in 16 bits.
    Thing* creature = world.Spawn(5, n % 7, 2, {uint16_t(0x1000 + n * 0x180), 0x2200, 0});
    creature->dword_0xA0_160x = ThingTypeRecordAt(n % kThingTypeCount);
    creature->word_0x14_20 = static_cast<uint16_t>(n * 977);
  }
  D41A0_0.stageIndex_0x36E01 = 3;
  D41A0_0.struct_0x3654C[0] = {1, 1, {}, {}};
  // Only entry 0 holds a thing. Entries 1 and 2 point into array_0x30311 instead, so both
  // reference forms appear in the state.
  D41A0_0.struct_0x3654C[0].str_36552_un.thing = &ThingAt(5);
  D41A0_0.struct_0x3654C[1] = {2, 0, {}, {}};
  D41A0_0.struct_0x3654C[1].str_36552_un.entry = &D41A0_0.str_2FECE.array_0x30311[37];
  D41A0_0.struct_0x3654C[2] = {6, 0, {}, {}};
  D41A0_0.struct_0x3654C[2].str_36552_un.entry = &D41A0_0.str_2FECE.array_0x30311[4];
  D41A0_0.countStageVars_0x36E00 = 1;
  D41A0_0.array_0x365F4[1].str_0x3647A_byte_0 = 4;
  D41A0_0.array_0x365F4[1].str_0x3647C_4.thing = &ThingAt(8);
  D41A0_0.str_0x3664C[2].byte_0 = 1;
  D41A0_0.str_0x3664C[2].dword_A = &ThingAt(6);
  D41A0_0.dword_0x36DF6 = const_cast<ThingTypeRecord*>(ThingTypeTable);
  world.FillTerrain(40, 1, 3);
  world.PaintHeights(10, 10, {{50, 60, 70}, {80, 90, 100}});
  MapGenState.firstTiles[5].pairs[2][1] = 9;
  // Runs after every spawn, so the free lists match the things placed above.
  RebuildThingFreeLists();
  D41A0_0.dword_0x11e6 = -1;
}
