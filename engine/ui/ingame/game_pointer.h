#pragma once
// The game pointer: a cursor for the panels and the skiff's steering stick. Its position is
// kept in several copies (ExternalControlState's pointer and press position, which the hit
// tests and the steering read, and the pointer layer's, PointerState2D); SetPointerPosition
// (engine/ui/ui.h) sets them all. The image the present draws is 64 x 64.
#include <cstdint>

#include "engine/ui/draw/sprite_sets.h"

// Puts (x, y) into every copy of the pointer and moves the system pointer there.
void PutPointerEverywhere(int16_t x, int16_t y);
// Renders `sprite` into the pointer image (cleared to the transparent 254 first); the
// pointer's size becomes the sprite's (0 x 0 for an empty one), halved in the 320 x 200
// mode.
void SetPointerSprite(const SpriteDescriptor& sprite);
// Once per frame, last in the input: with the fly assistant on, a pointer left still for 49
// frames in flight or over the map re-centres itself (command 39).
void CheckPointerIdle();
// The dialogs' own pointer: the current pointer sprite drawn into the frame at the pointer,
// in the control modes whose device moves no system pointer (4, 5, 6, 8, 11, 12, 13).
void DrawDevicePointer();
