/*
 * Keeps the kit's hooks in one function-local static and reads through them. When a hook is empty,
 * it falls back to SDL's clock, SDL's mouse state or the program's folder.
 */
#include "editor/kit/kiss_hooks.h"

#include <SDL.h>

#include <utility>

#include "engine/shell/core/file_layer.h"

KissHooks& KissServiceHooks() {
  static KissHooks hooks;
  return hooks;
}

uint32_t KissTicks() {
  const KissHooks& hooks = KissServiceHooks();
  return hooks.ticks ? hooks.ticks() : SDL_GetTicks();
}

uint32_t KissMouseButtons() {
  const KissHooks& hooks = KissServiceHooks();
  return hooks.mouseButtons ? hooks.mouseButtons() : SDL_GetMouseState(nullptr, nullptr);
}

std::string KissResourceFolder() {
  const KissHooks& hooks = KissServiceHooks();
  return hooks.resourceFolder.empty() ? GetExeDirectory() : hooks.resourceFolder;
}

// Swaps the given hooks in and keeps the old ones, which the destructor restores.
ScopedKissHooks::ScopedKissHooks(KissHooks hooks)
    : saved_(std::exchange(KissServiceHooks(), std::move(hooks))) {}

ScopedKissHooks::~ScopedKissHooks() { KissServiceHooks() = std::move(saved_); }
