#pragma once
// The world and sound services the level lifecycle calls, as one table the tests can
// replace: they record the lifecycle's order without a world or a mixer behind the calls.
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
  std::function<void()> levelSoundCues{};
  std::function<void()> updateSounds{};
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
