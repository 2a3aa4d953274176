#pragma once
// The world, sound and screen services the level lifecycle calls, as one table the tests can
// replace: they record the lifecycle's order without a world, a mixer or fades behind the
// calls.
#include <cstdint>
#include <functional>

struct LevelRecord;

struct LifecycleCalls {
  std::function<void(LevelRecord&)> generateFeatures{};
  // The level's images (the tmaps its things need), before its things are placed.
  std::function<void()> prepareLevelImages{};
  std::function<void(int16_t key, bool clearEntries)> placeLevelThings{};
  std::function<void(uint32_t track, int volume)> startMusic{};
  std::function<void()> stopMusic{};
  // Whether the level's music can be chosen, and the sound teardown after a level run.
  std::function<bool()> levelMusicAvailable{};
  std::function<void()> endLevelSound{};
  // The level's objectives, set up at the start and checked once a frame, and the dynamic
  // lights, taken off the shade plane before the frame's updates and put back after them.
  std::function<void()> initObjectives{};
  std::function<void()> updateObjectives{};
  // The animated tmaps' step, once a frame unless paused.
  std::function<void()> animateTmaps{};
  std::function<void()> removeLights{};
  std::function<void()> applyLights{};
  std::function<void()> levelSoundCues{};
  std::function<void()> updateSounds{};
  // The loading picture before a level, and the fade to black after one.
  std::function<void(uint8_t secondHalf)> showTitleScreen{};
  std::function<int16_t(const uint8_t* target, uint8_t steps, uint8_t incremental, int32_t delayMs)>
      fadePalette{};
  // The level's orders from its record, before its things are placed.
  std::function<void()> levelOrders{};
  // The frame's drawing: the view, HUD and dialogs, and the debug overlay over them.
  std::function<void()> drawGameFrame{};
  std::function<void()> drawDebugScreen{};
  // The players' mana tally once their records are set up, and the match score cleared at
  // each level start.
  std::function<void()> tallyPlayerMana{};
  std::function<void()> clearMatchScore{};
  // The front end of a match, before its level.
  std::function<void(bool skipMenus)> menusAndIntros{};
};

// The table in use: the real services unless a test replaced some.
const LifecycleCalls& Lifecycle();

// Replaces the entries `calls` sets until destroyed, then puts the previous ones back.
class ScopedLifecycleCalls {
 public:
  explicit ScopedLifecycleCalls(LifecycleCalls calls);
  ~ScopedLifecycleCalls();
  ScopedLifecycleCalls(const ScopedLifecycleCalls&) = delete;
  ScopedLifecycleCalls& operator=(const ScopedLifecycleCalls&) = delete;

 private:
  LifecycleCalls saved_;
};
