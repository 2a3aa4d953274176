#pragma once
// DrawGameFrame (engine/ui/ui.h): one frame of a running level into ScreenBuffer, in layers
// by the local player's menu state: the 3D view with the HUD (webs, mini map, top bar and
// spell icons, the state's dialog, the message lines, the spell panel), or the map beside a
// narrow 3D view with its dialogs; then the objective box. Under --test_renderers every
// frame's view is also drawn by the other renderer and the two compared pixel by pixel.
//
// The frame draws through one table of services (FrameDrawing), which tests replace for a
// scope (ScopedFrameCalls) to see the layers' order and arguments.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/render/game_render.h"
#include "engine/ui/draw/sprite_sets.h"

struct Thing;

// What one map window is drawn with: origin (y0 unread), centre in map units, size, heading,
// zoom, and the last argument (the rectangle flag of the terrain, the scale of the others).
using MapLayerCall =
    std::function<void(int16_t x0, int16_t y0, uint16_t centreX, uint16_t centreY, uint16_t width,
                       uint16_t height, uint16_t heading, uint16_t zoom, uint8_t last)>;

struct FrameCalls {
  std::function<void(uint8_t size)> setViewPortSize{};
  // The web pieces.
  std::function<void(int16_t x, int16_t y, const SpriteDescriptor& sprite, uint8_t scale)>
      drawSprite{};
  MapLayerCall drawMapTerrain{};
  MapLayerCall drawMapTerrainStereo{};
  MapLayerCall drawMapThings{};
  // The stereo things take no scale: `last` is not read.
  MapLayerCall drawMapThingsStereo{};
  MapLayerCall drawMapMarkers{};
  std::function<void(int font)> selectFont{};
  std::function<void(int16_t x, int16_t y, Thing& spellThing, uint8_t scale)> drawSpellIcon{};
  std::function<void(Thing& wizard, uint8_t scale)> drawTopBar{};
  std::function<void()> drawMessagePanel{};
  std::function<void(uint8_t scale)> drawPauseMenu{};
  std::function<void(uint8_t scale)> drawOptionsMenu{};
  std::function<void(uint8_t scale)> drawVolumeSlider{};
  std::function<void(int16_t x, int16_t y, uint8_t scale)> drawConfirmDialog{};
  std::function<void(int16_t x, int16_t y, uint8_t scale)> drawMessageLines{};
  std::function<void()> drawSpellPanel{};
  std::function<void(uint8_t scale)> drawScoreList{};
  std::function<void(uint8_t scale)> drawObjectiveBox{};
  // The debug overlay's lines.
  std::function<void(const char* text, int16_t x, int16_t y, uint8_t colour, uint8_t scale)>
      drawString{};
  // The map's separators: a vertical run at x0 == x1 from the top down to y1.
  std::function<void(uint16_t x0, uint16_t x1, uint16_t y1, uint8_t colour)> fillClippedLine{};
  std::function<void(uint16_t x0, uint16_t x1, uint16_t y1, uint8_t colour)>
      fillClippedLineLowRes{};
  // The renderer comparison: the kind of a renderer, the renderer compared with the active
  // one, a new renderer of a kind, and the images written.
  std::function<RendererKind(const GameRenderInterface& renderer)> rendererKind{};
  std::function<std::unique_ptr<GameRenderInterface>(const GameRenderInterface& active)>
      comparisonRenderer{};
  std::function<std::unique_ptr<GameRenderInterface>(RendererKind kind)> rebuiltRenderer{};
  std::function<void(int width, int height, const uint8_t* palette, const uint8_t* buffer,
                     const std::string& name)>
      dumpBufferBmp{};
};

// The table in use: the real services unless a test replaced some.
const FrameCalls& FrameDrawing();

// Replaces the entries `calls` sets until destroyed, then puts the previous ones back.
class ScopedFrameCalls {
 public:
  explicit ScopedFrameCalls(FrameCalls calls);
  ~ScopedFrameCalls();
  ScopedFrameCalls(const ScopedFrameCalls&) = delete;
  ScopedFrameCalls& operator=(const ScopedFrameCalls&) = delete;

 private:
  FrameCalls saved_;
};

// The frame number of the renderer test: one more at the start of every frame while
// --test_renderers is on (DrawnFrameCount), never otherwise.
extern uint32_t RenderTestFrame;

// The in-game font: FONT1 (FONT0 when FONT1 has no glyphs).
inline constexpr int kInGameFont = 3;

// The sprite entry of the top bar, the spell icons and the spell panel: the routine the frame
// chose (HudSpriteRoutine), once more into the second eye in stereo mode 1.
using HudSpriteDrawer = void (*)(int16_t x, int16_t y, const SpriteDescriptor& sprite,
                                 uint8_t scale);
extern HudSpriteDrawer HudSpriteRoutine;
void DrawHudSprite(int16_t x, int16_t y, SpriteDescriptor sprite, uint8_t scale);
