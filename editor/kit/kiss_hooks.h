#pragma once
// What the kit reads of the world outside its events: the millisecond clock of the
// scrollbar's arrow repeat, the mouse buttons held, and the folder that holds "kiss/". Tests
// steer them through ScopedKissHooks; empty hooks read SDL and the program's folder.
#include <cstdint>
#include <functional>
#include <string>

struct KissHooks {
  std::function<uint32_t()> ticks;         // empty: SDL_GetTicks
  std::function<uint32_t()> mouseButtons;  // empty: SDL_GetMouseState's button mask
  std::string resourceFolder;              // empty: the program's folder
};

KissHooks& KissServiceHooks();

uint32_t KissTicks();
uint32_t KissMouseButtons();
// The folder that holds "kiss/", without a trailing separator.
std::string KissResourceFolder();

// Installs hooks for its scope and puts the previous ones back.
class ScopedKissHooks {
 public:
  explicit ScopedKissHooks(KissHooks hooks);
  ~ScopedKissHooks();
  ScopedKissHooks(const ScopedKissHooks&) = delete;
  ScopedKissHooks& operator=(const ScopedKissHooks&) = delete;

 private:
  KissHooks saved_;
};
