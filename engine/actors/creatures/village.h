#pragma once
// The village creatures: the builder (kind 12), who puts up new buildings beside old ones
// and then moves in, and the townie (13) and the villager (14), who walk into a house with
// room. The state procedures are in engine/actors/actors.h; these are their helpers.
#include <cstdint>

#include "engine/shell/core/record_fields.h"

// Bits of byte 2 of a building design's parameters (DATA/BLDGPRM.DAT).
inline constexpr uint8_t kDesignHouse = 0x01;          // townies and villagers move in
inline constexpr uint8_t kDesignBuildersPutUp = 0x02;  // builders put it up

// The design of a builder's next building, from the game's seed: one of 17-75 that builders
// put up, 17 when none is.
uint8_t PickBuildingDesign();
// Whether the ground of a `w` x `h` cell footprint around `at` is flat enough: its four
// corner heights differ by less than `limit`.
bool CellSlopeCheck(const Axis3D& at, int w, int h, int limit);
