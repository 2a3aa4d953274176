/*
 * Produces deterministic frame series from one seed. The constructor fills frame 0, and each later
 * Next() changes the same buffer in place with further draws from one generator. Game-state frames
 * carry the seed and turn at the start, random bytes in things 1 to 500, per-frame changes to the
 * drawn moving things, and now and then a burst in a player record. Map-plane frames hold heights
 * and terrain and change one to six cells a step. Every draw advances seed_, so the order of
 * Random() calls fixes every frame.
 */
#include "tests/support/synthetic_state_frames.h"

namespace {

constexpr uint32_t kSeedOffset = 0;
constexpr uint32_t kTurnOffset = 4;
constexpr uint32_t kThingsOffset = 0x2000;
constexpr uint32_t kThingSize = 168;
constexpr uint32_t kThingCount = 1000;
// Players follow the 1000 thing records: 0x2000 + 168 * 1000 = 176192. Eight 2124-byte records end
// at 193184, inside the frame.
constexpr uint32_t kPlayersOffset = kThingsOffset + kThingSize * kThingCount;
constexpr uint32_t kPlayerRecordSize = 2124;
constexpr uint32_t kPlaneSize = 65536;
constexpr uint32_t kBurstChance = 40;  // one frame in about this many

}  // namespace

SyntheticStateFrames::SyntheticStateFrames(Kind kind, uint32_t seed, uint32_t moving_things,
                                           Motion motion)
    : kind_(kind), seed_(seed), moving_things_(moving_things), motion_(motion) {
  if (kind_ == Kind::kGameState) {
    FillInitialGameState();
  } else {
    FillInitialMapPlanes();
  }
}

// The game's own generator.
uint32_t SyntheticStateFrames::Random() {
  seed_ = seed_ * 9377 + 9439;
  // Only the upper 24 bits are returned, so results run from 0 to 16777215.
  return seed_ >> 8;
}

void SyntheticStateFrames::Store16(uint32_t offset, uint16_t value) {
  frame_[offset] = uint8_t(value);
  frame_[offset + 1] = uint8_t(value >> 8);
}

void SyntheticStateFrames::Store32(uint32_t offset, uint32_t value) {
  Store16(offset, uint16_t(value));
  Store16(offset + 2, uint16_t(value >> 16));
}

uint16_t SyntheticStateFrames::Load16(uint32_t offset) const {
  return uint16_t(frame_[offset] | frame_[offset + 1] << 8);
}

void SyntheticStateFrames::FillInitialGameState() {
  frame_.assign(kGameStateFrameSize, 0);
  for (uint32_t i = 0; i < kThingCount / 2; ++i) {
    const uint32_t thing = kThingsOffset + (1 + i) * kThingSize;
    for (uint32_t b = 0; b < 40; ++b) {
      frame_[thing + b] = uint8_t(Random());
    }
  }
  std::vector<bool> drawn(kThingCount, false);
  for (uint32_t i = 0; i < moving_things_; ++i) {
    // Index runs from 1 to 999, so record 0 never moves. Under kDrift a record may be drawn twice.
    // kEightBytes instead steps forward, wrapping to 1, until it reaches a record not yet drawn.
    uint32_t index = 1 + Random() % (kThingCount - 1);
    if (motion_ == Motion::kEightBytes) {
      // After 999 records every index is taken, and the probe loop below would find no free one.
      if (i == kThingCount - 1) {
        break;  // every record moves already
      }
      while (drawn[index]) {
        index = index == kThingCount - 1 ? 1 : index + 1;
      }
      drawn[index] = true;
    }
    things_.push_back({kThingsOffset + index * kThingSize, int16_t(int(Random() % 9) - 4),
                       int16_t(int(Random() % 9) - 4)});
  }
}

std::vector<uint32_t> SyntheticStateFrames::MovingOffsets() const {
  std::vector<uint32_t> offsets;
  for (const MovingThing& thing : things_) {
    offsets.push_back(thing.offset + 8);
  }
  return offsets;
}

void SyntheticStateFrames::FillInitialMapPlanes() {
  frame_.assign(kMapPlanesFrameSize, 0);
  for (uint32_t y = 0; y < 256; ++y) {
    for (uint32_t x = 0; x < 256; ++x) {
      // The sum is truncated to a byte: at x = y = 255 it is 510 to 512, stored as 254, 255 or 0.
      frame_[y * 256 + x] = uint8_t((x * 3 + y * 5) / 4 + Random() % 3);             // heights
      // Random() is drawn a second time only for the one cell in four that gets terrain, and that
      // shifts every later draw.
      frame_[kPlaneSize + y * 256 + x] = uint8_t(Random() % 4 == 0 ? Random() : 0);  // terrain
    }
  }
}

void SyntheticStateFrames::StepGameState() {
  // The seed written is the one left after the previous frame's draws.
  Store32(kSeedOffset, seed_);
  Store32(kTurnOffset, ++turn_);
  for (MovingThing& thing : things_) {
    if (motion_ == Motion::kEightBytes) {
      Store32(thing.offset + 8, Random());
      Store32(thing.offset + 12, Random());
      continue;
    }
    Store16(thing.offset + 8, uint16_t(Load16(thing.offset + 8) + thing.dx));
    Store16(thing.offset + 10, uint16_t(Load16(thing.offset + 10) + thing.dy));
    if (Random() % 4 == 0) {
      frame_[thing.offset + 16] = uint8_t(Random());  // heading
    }
    if (Random() % 16 == 0) {
      // Only dx is drawn again; dy keeps its first value.
      thing.dx = int16_t(int(Random() % 9) - 4);
    }
  }
  if (Random() % kBurstChance == 0) {
    const uint32_t player = kPlayersOffset + (Random() % 8) * kPlayerRecordSize;
    // A stride of 1 to 3 bytes touches about half the player record.
    for (uint32_t b = 0; b < kPlayerRecordSize; b += 1 + Random() % 3) {
      frame_[player + b] = uint8_t(Random());
    }
  }
}

void SyntheticStateFrames::StepMapPlanes() {
  const uint32_t cells = 1 + Random() % 6;
  for (uint32_t i = 0; i < cells; ++i) {
    // The frame holds seven 65536-byte planes, and a step may touch any of them, not just the two
    // filled at the start.
    const uint32_t plane = Random() % (kMapPlanesFrameSize / kPlaneSize);
    frame_[plane * kPlaneSize + Random() % kPlaneSize] = uint8_t(Random());
  }
}

const std::vector<uint8_t>& SyntheticStateFrames::Next() {
  // The first call returns frame 0 unchanged. The reference names the one internal buffer, which
  // the next call overwrites.
  if (started_) {
    if (kind_ == Kind::kGameState) {
      StepGameState();
    } else {
      StepMapPlanes();
    }
  }
  started_ = true;
  return frame_;
}
