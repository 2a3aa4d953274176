#pragma once
// What the map and the HUD read of the game state and the level's colours, each through one
// checked way: colour table entries, the turn parity flags, a player's colour triple and the
// WizardRecord behind a thing.
#include <cstdint>

struct Thing;
struct WizardRecord;

// Entry `entry` of the level's colour table (0 while none is loaded).
uint8_t TableColour(int entry);
// The turn parity flag k (1-15): (local turn / k) mod 2 as the turn input left it.
bool BlinkPhase(int k);
// Set in a multiplayer game.
bool MultiplayerGame();

// A player's palette indexes, from the player colour table's row of its colour.
struct PlayerColours {
  uint8_t bright;
  uint8_t middle;
  uint8_t dark;
};
PlayerColours ColoursOfPlayer(uint16_t playerColorIndex);
// The colours of the player whose WizardRecord `record` is.
PlayerColours ColoursOf(const WizardRecord& record);

// The WizardRecord a thing's own record pointer names: its player's for a wizard,
// UnownedPlayerRecord for every other thing (a castle or a creature included).
WizardRecord& RecordOf(const Thing& thing);
// The WizardRecord of the thing's owner (`word_0x1A_26`): what a castle, a balloon or a
// creature shows its player's colour by.
WizardRecord& OwnersRecordOf(const Thing& thing);
// The local player's wizard thing (thing 0 for an index outside the table).
Thing& LocalWizardThing();
// Whether `thing` is a real thing (not the empty thing 0).
bool RealThing(const Thing& thing);
// The day/night/cave choices of the map type: above 2 the day's.
uint8_t HudMapType();
