#pragma once
// The running level's palette: the level-start reset, the map type's palette and colour
// table, the brightness, the tints of stage 3 and the start-up defaults. The level's colour
// table is the resource table's ColourData (the CLR file of the map type).
#include <cstddef>
#include <cstdint>
#include <functional>

// GamePalette as the level's palette file gave it, before the brightness.
extern uint8_t LevelBasePalette[768];
// The work palette of the tints.
extern uint8_t EffectPalette[768];
// The fill colour around a reduced 3D view: the first byte of the level's palette.
extern uint8_t BorderColour;
// Eight triples of palette indexes by colour index 0-7 that the renderer's coloured effects
// read, set by map type at the level's start.
extern uint8_t PlayerColourTable[24];
// Set once the level's start is saved to slot 1; cleared when a level run begins.
extern uint8_t LevelStartSaved;

// What ColourData holds at least once a palette set-up ran: the readers take entries up to
// 4,095 and no file size is fixed.
inline constexpr std::size_t kColourTableMinBytes = 65536;

// The palette file of a map type (0 day, 1 night, the frost set when bit 1 of the level
// flags byte_0x2FED2 is set, 2 cave), relative to the CD folder; null above 2.
const char* LevelPaletteFile(uint8_t mapType, uint8_t levelFlags);

// The per-frame palette step of a level, on the main thread only (the CD-track palette timer
// hands its steps to the main thread): stages 0 and 1 reset, 2 loads the map type's palette
// and saves the level's start, 3 serves PaletteEffect.
void UpdateLevelPalette();
// A level run begins: stage 0, and the level's start is saved again.
void BeginLevelPalette();
// The level-start reset: the music rewound and forgotten, half a second's wait, a fade to
// black, the day palette and colour table, the colour triples of the map type.
void ResetLevelPaletteState();
// GamePalette := LevelBasePalette brightened by 6 x the map type's brightness, clamped to
// 0..63; PaletteEffect := 1, so the next palette step shows it.
void ApplyBrightness();
// The start-up defaults: the tile pointers and u/v table of the block size, and the day
// palette and colour table.
void LoadDefaultPalette();

// A test's stand-in for the palette step: while set, UpdateLevelPalette calls it instead.
// Empty: the real step. Returns the hook it replaces.
std::function<void()> SetLevelPaletteHook(std::function<void()> hook);
