#pragma once
// The key latch of the films and menus and the last key pressed, set for a test's scope and
// put back after it.
#include <cstdint>

#include "engine/platform/platform_state.h"
#include "engine/ui/ingame/menu_states.h"

class ScopedKeyLatch {
 public:
  ScopedKeyLatch(MenuKeyLatchRecord latch, uint8_t lastKey)
      : savedLatch_(MenuKeyLatch), savedKey_(LastKeyScan) {
    MenuKeyLatch = latch;
    LastKeyScan = lastKey;
  }
  ~ScopedKeyLatch() {
    MenuKeyLatch = savedLatch_;
    LastKeyScan = savedKey_;
  }
  ScopedKeyLatch(const ScopedKeyLatch&) = delete;
  ScopedKeyLatch& operator=(const ScopedKeyLatch&) = delete;

 private:
  MenuKeyLatchRecord savedLatch_;
  uint8_t savedKey_;
};

// The latch re-armed on `key`: remembered, held off for 64 frames, not latched.
inline bool KeyLatchRearmedOn(uint8_t key) {
  return MenuKeyLatch.rememberedKey == key && MenuKeyLatch.holdOff == 64 &&
         MenuKeyLatch.latched == 0;
}
