#pragma once
// A player who flies the local wizard to a cell of the map, as a person steering with the
// pointer would: forward, turned toward the place; and who puts the pointer on a thing to cast
// at it.
#include <cstdint>

#include "tests/shell/demo_levels_fixture.h"
#include "tests/support/demo_levels.h"

// This turn's controls: forward, the pointer's turn toward the centre of `goal`.
Controls FlyTowards(DemoCell goal);
// This turn's controls: `buttons` held, the pointer on `target` (the aim of a cast, from the
// local wizard's heading and pitch).
Controls AimedAt(const Thing& target, uint8_t buttons);
