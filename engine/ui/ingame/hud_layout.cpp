#include "engine/ui/ingame/hud_layout.h"

#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"

bool ReferenceLayout() { return StandardScreenSize() || ScreenMode == 1; }

bool LowResolutionMode() { return (ScreenMode & 1) != 0; }

uint8_t UiScale() {
  return ReferenceLayout() ? 1 : static_cast<uint8_t>(ConfigGlobals.gameUiScale);
}

PointerPosition ScreenCentre() {
  if (LowResolutionMode()) {
    return {320, 240};
  }
  return {static_cast<int16_t>(ScreenWidth / 2), static_cast<int16_t>(ScreenHeight / 2)};
}

namespace {

const SpriteDescriptor& LoadedSprite(int set, int index) {
  static constexpr SpriteDescriptor kNone{};
  SpriteDescriptor** descriptors = SpriteSetTable[set].descriptors;
  const SpriteDescriptor* sprites = descriptors != nullptr ? *descriptors : nullptr;
  return sprites != nullptr ? sprites[index] : kNone;
}

}  // namespace

const SpriteDescriptor& HudSprite(int index) {
  static constexpr SpriteDescriptor kNone{};
  // mend: a number made from game state (a castle level, a spell kind) past the set's
  // descriptors read beyond them; it is the empty sprite.
  if (index < 0 || index >= static_cast<int>(kSpriteSetCapacity)) {
    return kNone;
  }
  return LoadedSprite(kMapTypeSpriteSet, index);
}

const SpriteDescriptor& PointerSprite(int index) { return LoadedSprite(kMenuSpriteList, index); }

SpellPanelGeometry SpellPanelLayout() {
  SpellPanelGeometry g{1, 0, LowResolutionMode() ? 400 : 480};
  if (!ReferenceLayout()) {
    g.baseHeight = static_cast<int>(ScreenHeight);
    // The placement once scaled and centred the panel at any other size; the hit tests only
    // above 640 wide, which is where the panel is drawn scaled (at 512 wide the pointer
    // landed 64 pixels left of the slot the click then found).
    if (ScreenWidth > 640) {
      g.scale = UiScale();
      g.xOffset = (static_cast<int>(ScreenWidth) - 640 * g.scale) / 2;
    }
  }
  return g;
}
