// The current menu screen's sprites, font, palette and shading table.
#include "engine/ui/draw/menu_screen.h"

#include "engine/shell/core/screen_state.h"

namespace {
SpriteDescriptor MenuSpriteArray[kMenuSpriteCapacity];
SpriteDescriptor MenuFontArray[kMenuSpriteCapacity];
SpriteDescriptor MenuSecondFontArray[kMenuSpriteCapacity];
constexpr SpriteDescriptor kNoSprite{};
}  // namespace

SpriteDescriptor* MenuSprites = MenuSpriteArray;
SpriteDescriptor* MenuFont = MenuFontArray;
SpriteDescriptor* MenuSecondFont = MenuSecondFontArray;
uint8_t* MenuPalette = GamePalette;
const uint8_t* MenuShadeTable = nullptr;

const SpriteDescriptor& MenuSprite(int64_t index) {
  // mend: a sprite number outside the set (a black-banded box with frame sprite 0 asks for
  // -1) read outside the descriptor array; it is an empty sprite.
  if (MenuSprites == nullptr || index < 0 || index >= int64_t{kMenuSpriteCapacity}) {
    return kNoSprite;
  }
  return MenuSprites[index];
}
