#pragma once
// The 1995 image of `D41A0_0` (224,791 bytes: 4-byte pointers, 168-byte things, 8-byte
// level orders) that saves, recordings and the regression comparison use, and the two
// converters between it and the block the engine works on.
#include <cstdint>
#include <memory>

#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/game_state.h"

// The owner value a stored thing holds in place of the address of the record of no player.
inline constexpr uint32_t kUnownedOwnerMarker = 0x02C75E28;

// Writes all 224,791 bytes of the image of `D41A0_0` to `out`: plain members as they are,
// pointer and ref members as their low 32 bits.
void PackGameState(uint8_t* out);
// Fills `D41A0_0` from an image: pointer members get the stored 32 bits zero-extended (no
// usable address: the load repairs or overwrites them), ref members only their low half,
// and a `MapType` other than 1 or 2 becomes 0.
void UnpackGameState(const uint8_t* in);
// The same into `block` (a copy of the live block that a load checks before it commits).
void UnpackGameStateInto(const uint8_t* in, GameStateBlock& block);
// A new image buffer, all zero.
std::unique_ptr<uint8_t[]> AllocPackedStateImage();

// Tests give the regression checkpoint images of their own: while set, PackGameState calls
// it instead.
extern FloorHook<void(uint8_t* out)> PackGameStateHook;
