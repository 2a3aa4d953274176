#pragma once
// A player who flies the local wizard to a cell of the map, as a person steering with the
// pointer would: forward, turned toward the place.
#include "tests/shell/demo_levels_fixture.h"
#include "tests/support/demo_levels.h"

// This turn's controls: forward, the pointer's turn toward the centre of `goal`.
Controls FlyTowards(DemoCell goal);
