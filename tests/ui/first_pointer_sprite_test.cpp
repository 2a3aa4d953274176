// The start-up's pointer: sprite 0 of the pointer list (the flight pointer) rendered into the
// 64 x 64 pointer image, whatever sprite showed before; its size halved in the 320 x 200 mode;
// an empty list leaves a clear image of size 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "engine/ui/draw/frame_present.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/ui.h"
#include "tests/support/sprite_book.h"
#include "tests/ui/ingame_fixture.h"

namespace {

using FirstPointerSpriteTest = InGameTest;

TEST_F(FirstPointerSpriteTest, TheFlightPointerBecomesThePointerImage) {
  SpriteBook pointers{kMenuSpriteCapacity};
  pointers.Solid(0, 20, 10);
  pointers.Solid(2, 40, 30);  // the menu pointer, shown before
  // A 320 x 200 set: bitmaps of half the sizes its descriptors claim.
  SpriteBook lowResolution{kMenuSpriteCapacity};
  lowResolution.Put(0, SpriteSetWriter::IndexBitmap(0, 10, 5), 2);
  SpriteBook empty{kMenuSpriteCapacity};
  struct Case {
    const char* name;
    SpriteBook* list;
    uint16_t screenMode;
    int width, height;  // the pointer's size after, and the pixels drawn
  };
  const Case cases[] = {
      {"640 x 480", &pointers, 8, 20, 10},
      {"320 x 200", &lowResolution, 1, 10, 5},
      {"an empty list", &empty, 8, 0, 0},
  };
  const uint8_t colour = SpriteSetWriter::IndexColour(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenMode = 8;
    *SpriteSetTable[kMenuSpriteList].descriptors = pointers.data();
    SetPointerSprite(PointerSprite(2));
    *SpriteSetTable[kMenuSpriteList].descriptors = c.list->data();
    ScreenMode = c.screenMode;
    SetFirstPointerSprite();
    const PointerStateRecord& pointer = PointerState2D;
    EXPECT_EQ(pointer.width, c.width);
    EXPECT_EQ(pointer.height, c.height);
    int wrong = 0;
    for (int y = 0; y < kPointerImageSide; ++y) {
      for (int x = 0; x < kPointerImageSide; ++x) {
        const bool inSprite = x < c.width && y < c.height;
        wrong +=
            pointer.image[y * kPointerImageSide + x] != (inSprite ? colour : kPointerTransparent);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
