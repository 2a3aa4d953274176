#pragma once
// Where a person aims with a pointer picture, read from the picture as a person reads it.
#include "tests/support/demo_canvas.h"

struct PointerAim {
  int x = 0, y = 0;
  bool operator==(const PointerAim&) const = default;
};

// The middle of a reticle (a picture that looks the same turned half round, as a cross or a
// ring does); else the point of an arrow, drawn toward the top left: its lit pixel nearest
// the top-left corner.
PointerAim AimOf(const SpriteImage& picture);
