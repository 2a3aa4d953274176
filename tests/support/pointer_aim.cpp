/*
 * Finds the aim point of a pointer picture: its middle if it matches itself after a half turn,
 * else its lit pixel with the smallest x² + y².
 */
#include "tests/support/pointer_aim.h"

namespace {

bool LooksTheSameTurnedHalfRound(const SpriteImage& picture) {
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.at(x, y) != picture.at(picture.width - 1 - x, picture.height - 1 - y)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

PointerAim AimOf(const SpriteImage& picture) {
  if (LooksTheSameTurnedHalfRound(picture)) {
    // Rounds down on even sizes, so a 4 x 4 picture aims at (1, 1).
    return {(picture.width - 1) / 2, (picture.height - 1) / 2};
  }
  PointerAim point;
  int nearest = -1;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // Strict < keeps the first of equally near pixels in row order; with no lit pixel the result
      // stays (0, 0).
      if (picture.at(x, y) != 0 && (nearest < 0 || x * x + y * y < nearest)) {
        nearest = x * x + y * y;
        point = {x, y};
      }
    }
  }
  return point;
}
