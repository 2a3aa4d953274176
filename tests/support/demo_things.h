#pragma once
// The demo installation's pictures of things: the world's tmaps (a picture of its own for each
// thing kind the game draws: trees, stones, barrels, wizards, castles, balloons and orbs in
// the players' colours, every creature kind, missiles, fire and smoke) and the 2D sprite sets
// (pointer images, buildings, HUD icons, web overlays), in the demo palettes' colours with
// dark outlines.
#include <cstdint>
#include <optional>

#include "tests/support/demo_canvas.h"
#include "tests/support/demo_palette.h"
#include "tests/support/tmap_set_writer.h"

inline constexpr int kDemoTmapCount = 504;
// The orb at the top of every wizard's staff, whatever its player's colour.
inline constexpr uint8_t kDemoStaffOrbColour = DemoColour(DemoRamp::Teal, 14);

// The lobby colour the game's player colour `colour` (0-7) is painted in: the colour of a
// player's wizard (tmap record 44 for colour 0, 273-279 for the others), castle, balloon and
// orbs, and of their marks on the map (HUD sprites 58 and 66 on). The game reorders the
// lobby's choices into these colours (choice 1, blue, is colour 4; 2, green, 1; 3, yellow, 2;
// 4, purple, 5; 5, cyan, 7; 6, orange, 3; 7, white, 6), so each colour is painted in the
// lobby colour of the choice that becomes it.
DemoLobbyColour DemoLobbyColourOf(int colour);

// The 504 tmaps, each its own group, RNC-packed. The day, night and cave sets hold the same
// images: each level type's palette gives them its own light.
TmapSetWriter DemoTmapSet();

// What a tmap of the set shows. The game draws a thing from the first tmap its sprite record
// names (the demo's tmaps are single images, of sprite kind 0), so each tmap a thing kind of
// the game draws is painted as that kind: its tree, its creature, its player's castle.
enum class DemoPicture : uint8_t {
  None,  // no thing of the game draws it: a plain marker stone
  Conifer,
  BroadTree,
  BurntConifer,
  BurntBroadTree,
  StandingStone,
  StoneCircle,
  Obelisk,
  Barrel,
  Vase,
  CaveRock,
  CaveRubble,
  Reeds,
  Wizard,   // variant: the player colour (0-7)
  Castle,   // variant: the player colour
  Balloon,  // variant: the player colour
  Orb,      // a mana ball; variant: the owner's player colour, or kDemoUnownedOrb
  LyingSpell,
  Creature,  // variant: the creature kind (0-28)
  Missile,   // variant: which of the game's missile looks (0-18)
  Explosion,
  Flash,
  Smoke,
  Flames,
  GroundBurst,
  Whirlwind,
  Gateway,
  Banner,
};
inline constexpr int kDemoUnownedOrb = 8;
struct DemoTmapPicture {
  DemoPicture picture = DemoPicture::None;
  int variant = 0;
  bool operator==(const DemoTmapPicture&) const = default;
};
// The picture of tmap `tmap` (0-503).
DemoTmapPicture DemoTmapPictureOf(int tmap);

// The flight pointer, sprite 0 of the pointer images: a dart whose point is its top-left
// pixel, where the game takes the pointer to be.
SpriteImage DemoFlightPointer();
// Pointer images: the flight pointer (sprite 0), arrows, a busy sign.
SpriteSetWriter DemoPointerSprites();
// The footprints of buildings, grids of cells: the castles by level (shapes 0-7) and houses
// (8-75).
SpriteSetWriter DemoBuildingSprites();
// The HUD sets' sprites: 0-261, up to the message panel's clear button.
inline constexpr int kDemoHudSprites = 262;
// `count` framed HUD icons of `size` pixels, each numbered; those the HUD lays out (top bar,
// spell icons, map sprites, panels) at their own sizes scaled by size / 32, the message
// panel's buttons and the players' badges as pictures of what they do; `seed` varies the
// colours.
SpriteSetWriter DemoIconSprites(int count, int size, uint32_t seed);
// The picture a HUD set of `size` holds for a sprite of the message panel, showing what it
// does: the buttons (155-160, 259-261), the recipient modes' pictures (151-154) and the
// players' badges (74-81); nothing for the set's other sprites.
std::optional<SpriteImage> DemoMessagePanelPicture(int sprite, int size);
// Web overlay sprites: 26 pieces of one web that tile the 640 x 480 screen in `columns` x
// `rows` from piece 1, each pixel `unitsPerPixel` screen units (2 for a 320 x 200 set).
SpriteSetWriter DemoWebSprites(int columns, int rows, int unitsPerPixel);
