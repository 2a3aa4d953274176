#pragma once
// SDL events pushed into the queue a started platform reads (PumpEvents): keys, mouse
// buttons and motion, as the window would deliver them.
#include <SDL.h>

#include <cstdint>

void PushKey(bool down, SDL_Scancode scancode, uint16_t mod = KMOD_NONE);
void PushMouseButton(bool down, uint8_t button, int x, int y);
void PushMouseMotion(int x, int y);
