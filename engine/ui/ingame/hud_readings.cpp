/*
 * Reads of game state and level colours for the map and the HUD, each bounded so that out-of-range
 * input gives a fixed fallback rather than a read past a table. The fallbacks are colour 0, parity
 * false, colour row 0, UnownedPlayerRecord for a null owner pointer, and map type 0.
 */
#include "engine/ui/ingame/hud_readings.h"

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/resource_table.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/output/level_palette.h"
#include "engine/world/thing_table.h"

// Both a missing table and an entry outside 0..4095 give colour 0. For example, entry -1 and entry
// 4096 both read as 0.
uint8_t TableColour(int entry) {
  return ColourData != nullptr && entry >= 0 && entry < 4096 ? ColourData[entry] : uint8_t{0};
}

// k counts from 1 and flag k sits at LevelTurnState[k - 1], so k = 0 and any k above
// kTurnParityFlags read as false.
bool BlinkPhase(int k) { return k >= 1 && k <= kTurnParityFlags && LevelTurnState[k - 1] != 0; }

bool MultiplayerGame() { return (GameModeFlags[0] & 0x10) != 0; }

PlayerColours ColoursOfPlayer(uint16_t playerColorIndex) {
  // Indexes above 255 are pinned to slot 255 before the row lookup; for example, 300 is looked up
  // as 255.
  const auto slot = static_cast<uint8_t>(playerColorIndex < 256 ? playerColorIndex : 255);
  uint8_t row = PlayerColourRow(slot);
  // mend: a colour index from a save above 7 read past the eight triples; it is row 0.
  if (row > 7) {
    row = 0;
  }
  // Rows are three bytes wide and hold bright, middle and dark in that order, so row 2 reads bytes
  // 6, 7 and 8.
  const uint8_t* triple = &PlayerColourTable[row * 3];
  return {triple[0], triple[1], triple[2]};
}

PlayerColours ColoursOf(const WizardRecord& record) {
  return ColoursOfPlayer(record.playerColorIndex_0x38_56);
}

WizardRecord& RecordOf(const Thing& thing) {
  // mend: a null owner pointer is the unowned record.
  return thing.dword_0xA4_164x != nullptr ? *thing.dword_0xA4_164x : UnownedPlayerRecord;
}

WizardRecord& OwnersRecordOf(const Thing& thing) {
  return RecordOf(ThingAtIndex(thing.word_0x1A_26));
}

Thing& LocalWizardThing() { return ThingAtIndex(LocalPlayerRecord().playerIndex_0x00a_2BE4_11240); }

bool RealThing(const Thing& thing) { return &thing != &ThingAt(0); }

uint8_t HudMapType() {
  const uint8_t type = D41A0_0.str_2FECE.MapType;
  return type <= 2 ? type : 0;
}
