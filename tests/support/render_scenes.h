#pragma once
// The golden scenes of the world pass (terrain and sky) and of the thing passes (things in
// the cells ahead of the eye), drawn through any renderer at any screen size: the scene is
// set up, handed to the caller's world pass, and summed up.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/draw_world.h"
#include "tests/support/terrain_scene.h"

class TmapCache;

struct WorldScene {
  const char* name;
  SceneSettings settings;
  WorldPassView view;
  uint8_t viewSize = 40;
};
// Eye 600 units above the analytic hills at (0x80, 0x80); field of view 146.
const std::vector<WorldScene>& WorldScenes();

struct ThingSceneFrame {
  const char* name;
  SceneSettings settings;
  WorldPassView view;
  bool labels = false;
  uint16_t things = 40;  // placed in the cells ahead of the eye, several to a cell past 117
};
const std::vector<ThingSceneFrame>& ThingSceneFrames();

// Draws one world pass of the scene; `tmaps` is the scene's tmap cache (null for terrain
// scenes).
using ScenePass = std::function<void(const WorldPassView& view, TmapCache* tmaps)>;

// CRC-32 of the rows of the current view.
uint32_t ViewCrc();

struct SceneResult {
  uint32_t crc = 0;    // the view; for thing scenes also the things' drawing reports
  std::string damage;  // RenderWorld::Damage outside the view ("" when none)
};

// The terrain scene on a width x height screen filled with 0x33; `viewable` installs the
// viewable colour table and writes a picture named after the scene and width.
SceneResult DrawWorldScene(const WorldScene& scene, uint32_t width, uint32_t height, bool viewable,
                           const ScenePass& pass);
// The frame's things, of five sprite kinds, in the cells ahead of the eye; every tenth a
// wizard.
SceneResult DrawThingSceneFrame(const ThingSceneFrame& frame, uint32_t width, uint32_t height,
                                const ScenePass& pass);
