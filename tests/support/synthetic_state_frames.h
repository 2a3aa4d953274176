#pragma once
// Seeded series of frames shaped like the recorded sequences: game-state images in the
// 1995 layout (a turn counter, the random seed, about fifty moving things and now and
// then a burst of wider changes) and map-plane images where a few cells change per frame.
#include <cstdint>
#include <vector>

class SyntheticStateFrames {
 public:
  static constexpr uint32_t kGameStateFrameSize = 224790;
  static constexpr uint32_t kMapPlanesFrameSize = 458752;
  enum class Kind { kGameState, kMapPlanes };
  // How a moving thing changes its record each game-state frame. kDrift: its position drifts
  // a little and its heading turns now and then (a record may be drawn twice); the default,
  // which gives the frames the tests were written against. kEightBytes: eight bytes of new
  // values every frame, each record drawn once (at most 999 of them).
  enum class Motion { kDrift, kEightBytes };
  static constexpr uint32_t kDefaultMovingThings = 50;

  SyntheticStateFrames(Kind kind, uint32_t seed, uint32_t moving_things = kDefaultMovingThings,
                       Motion motion = Motion::kDrift);

  uint32_t FrameSize() const { return uint32_t(frame_.size()); }
  // Where each moving thing's changes start (its position, the first of kEightBytes' eight),
  // in the order the things were drawn.
  std::vector<uint32_t> MovingOffsets() const;
  // The next frame; the first call gives frame 0.
  const std::vector<uint8_t>& Next();

 private:
  struct MovingThing {
    uint32_t offset;
    int16_t dx, dy;
  };

  uint32_t Random();
  void FillInitialGameState();
  void FillInitialMapPlanes();
  void StepGameState();
  void StepMapPlanes();
  void Store16(uint32_t offset, uint16_t value);
  void Store32(uint32_t offset, uint32_t value);
  uint16_t Load16(uint32_t offset) const;

  Kind kind_;
  uint32_t seed_;
  uint32_t moving_things_;
  Motion motion_;
  uint32_t turn_ = 0;
  bool started_ = false;
  std::vector<uint8_t> frame_;
  std::vector<MovingThing> things_;
};
