#pragma once
// The map, the top bar and the overlays of the in-level frame: the mini map and the full map
// (terrain, things, objective markers), the top bar and the spell icons, the message lines,
// the score list, the spell panel and the objective box. Positions and sizes are in the
// 640 x 480 reference space; the map routines take the window's origin (y0 is not read),
// the centre in map units, the window's size, the heading and the zoom (map units per pixel).
#include <cstdint>

struct Thing;

// The terrain inside the window: the whole window with `rectangle`, else the circle in it.
void DrawMapTerrain(int16_t x0, int16_t y0, uint16_t centreX, uint16_t centreY, uint16_t width,
                    uint16_t height, uint16_t heading, uint16_t zoom, uint8_t rectangle);
// The same into both eyes (stereo mode 1).
void DrawMapTerrainStereo(int16_t x0, int16_t y0, uint16_t centreX, uint16_t centreY,
                          uint16_t width, uint16_t height, uint16_t heading, uint16_t zoom,
                          uint8_t rectangle);
// The things as dots and small sprites; the stereo form at scale 1.
void DrawMapThings(int16_t x0, int16_t y0, uint16_t centreX, uint16_t centreY, uint16_t width,
                   uint16_t height, uint16_t heading, uint16_t zoom, uint8_t scale);
void DrawMapThingsStereo(int16_t x0, int16_t y0, uint16_t centreX, uint16_t centreY, uint16_t width,
                         uint16_t height, uint16_t heading, uint16_t zoom);
// The current objective's markers and the arrow to its target.
void DrawMapMarkers(int16_t x0, int16_t y0, uint16_t centreX, uint16_t centreY, uint16_t width,
                    uint16_t height, uint16_t heading, uint16_t zoom, uint8_t scale);

// The castle, balloon and wizard boxes of the local wizard.
void DrawTopBar(Thing& wizard, uint8_t scale);
// A spell object's icon at (x, y): picture, level, casts in stock.
void DrawSpellIcon(int16_t x, int16_t y, Thing& spellThing, uint8_t scale);
// The players' message lines from (x, y) down; they age one frame with every call.
void DrawMessageLines(int16_t x, int16_t y, uint8_t scale);
// True while the message hide toggle (Shift+F10) is on or a confirm question is pending:
// the message lines are neither drawn nor aged then. The pause dialogs own both.
bool MessageLinesSuppressed();
// The multiplayer score grid.
void DrawScoreList(uint8_t scale);
// The spell kind the spell panel shows in slot 0-25 (the spell order of the panel's keys);
// 255, no kind, for any other slot.
uint8_t SpellKindInPanelSlot(int slot);
// The spell book's grid over the bottom of the screen.
void DrawSpellPanel();
// The language text the objective box shows, 0 for none; on a level that keeps its first
// step quiet the box's timer is stopped as well.
int ObjectiveBoxTextNumber();
// The objective's message box.
void DrawObjectiveBox(uint8_t scale);
