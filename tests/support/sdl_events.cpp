/*
 * Builds a zeroed SDL event of one kind and pushes it onto SDL's event queue. Fields left unset
 * stay zero, including the timestamp, window id and repeat flag.
 */
#include "tests/support/sdl_events.h"

void PushKey(bool down, SDL_Scancode scancode, uint16_t mod) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = scancode;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

void PushMouseButton(bool down, uint8_t button, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void PushMouseMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}
