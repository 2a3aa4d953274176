#pragma once
// What the game shell's tests watch of the in-game screens: while a hook is set, the service
// calls it instead of doing its work (the command step's menu changes, the panel closing and
// the spell placement of the turn input, the main loop's pointer and frame count, the frame's
// in-game input, the controller's set-up and poll, the stereo suspension, planar set-up and
// pointer placements the menu states run, and the help's reset and its step of a frame).
#include <cstdint>
#include <functional>

struct PlayerRecord;

struct InGameHooks {
  std::function<void(PlayerRecord& record, uint16_t newState, bool withSound, uint8_t scale)>
      setPlayerMenuState{};
  std::function<void()> closeGamePanel{};
  std::function<void(PlayerRecord& record)> placePointerOnSpell{};
  std::function<void(int x, int y)> setPointerPosition{};
  std::function<int32_t()> drawnFrameCount{};
  std::function<void(uint16_t ticks)> handleInGameInput{};
  std::function<void()> suspendStereoForPause{};
  std::function<void()> setupPlanarOutput{};
  std::function<void(uint8_t menuState)> placeVolumeSliderPointer{};
  std::function<void()> placePointerOnConfirm{};
  std::function<uint16_t(uint8_t mode)> initExternalControl{};
  std::function<void()> pollExternalControl{};
  std::function<void()> resetGamePanels{};
  std::function<void()> updateHelpAndPanels{};
};

// The hooks set now (all empty outside tests).
const InGameHooks& InGameHooksInUse();

// Sets the hooks `hooks` holds until destroyed, then puts the previous ones back.
class ScopedInGameHooks {
 public:
  explicit ScopedInGameHooks(InGameHooks hooks);
  ~ScopedInGameHooks();
  ScopedInGameHooks(const ScopedInGameHooks&) = delete;
  ScopedInGameHooks& operator=(const ScopedInGameHooks&) = delete;

 private:
  InGameHooks saved_;
};
