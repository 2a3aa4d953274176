// Dynamic lights: up to 50 lights that follow their owner things and brighten the 5 x 5
// cells of the shade plane around them on night and cave levels. Each light keeps what it
// added, so the frame takes exactly that off again before the things move.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/map_planes.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"

namespace {

constexpr int kLights = 50;
constexpr int kPatternCells = 25;
constexpr uint8_t kShadeCeiling = 63;
constexpr int64_t kReachSquared = 294912;  // 0x48000
constexpr uint32_t kLitFlag = 0x80000;
constexpr uint8_t kCappedByLife = 0x1;

bool LitLevel() {
  const uint8_t mapType = D41A0_0.str_2FECE.MapType;
  return mapType == 1 || mapType == 2;
}

// The owner of a light whose pointer a load cleared.
const Thing& DefaultOwner() {
  static const Thing owner = [] {
    Thing thing{};
    thing.dword_0x8 = 7340040;
    thing.array_0x4C_76 = {59788, 61440, 58892};
    return thing;
  }();
  return owner;
}

// Cell of pattern slot k around (cx, cy): rows from cy - 2 down, alternate rows right to left.
int PatternCell(const Axis3D& at, int k) {
  const int row = k / 5, step = k % 5;
  const int dx = (row & 1) ? 2 - step : step - 2;
  return CellIndex((at.x >> 8) + dx, (at.y >> 8) + row - 2);
}

int LifeCap(const DynamicLight& light) {
  if (!(light.byte_1 & kCappedByLife)) {
    return 31;
  }
  if (light.dword_A == nullptr || light.dword_A->dword_0x8 <= 0) {
    return 0;
  }
  return light.dword_A->dword_0x8 < 31 ? light.dword_A->dword_0x8 : 31;
}

int16_t NextFlicker(const DynamicLight& light) {
  D41A0_0.dword_0x36DF2 = D41A0_0.dword_0x36DF2 * 9377 + 9439;
  const int amplitude = static_cast<int8_t>(light.byte_3);
  // Only saves carry an amplitude of 0 or one above 127 (negative here), which would divide
  // by zero or flicker by a negative share; such lights do not flicker.
  if (amplitude <= 0) {
    return 0;
  }
  return static_cast<int16_t>(D41A0_0.dword_0x36DF2 % static_cast<uint32_t>(amplitude) -
                              amplitude / 2);
}

void LightCell(int cell, DynamicLight& light, int k, int16_t flicker) {
  const int shade = MapShadePlane[cell];
  if (shade >= kShadeCeiling) {
    light.array_E[k] = 0;
    return;
  }
  const uint16_t px = static_cast<uint16_t>(CellX(cell) * 256 + 128);
  const uint16_t py = static_cast<uint16_t>(CellY(cell) * 256 + 128);
  const int ground = TerrainHeightAt(px, py);
  const int64_t dx = static_cast<int16_t>(light.axis3d_4.x) - static_cast<int16_t>(px);
  const int64_t dy = static_cast<int16_t>(light.axis3d_4.y) - static_cast<int16_t>(py);
  const int64_t dz = static_cast<int16_t>(light.axis3d_4.z) - static_cast<int16_t>(ground);
  const int64_t d2 = dx * dx + dy * dy + dz * dz;
  if (d2 >= kReachSquared) {
    light.array_E[k] = 0;
    return;
  }
  const int q = static_cast<int>(31 * (kReachSquared - d2) / kReachSquared);
  int added = q * light.byte_2 / 128 + flicker;
  added = std::min(added, LifeCap(light));
  if (shade + added > kShadeCeiling) {
    added = kShadeCeiling - shade;
  }
  added = std::max(added, 0);
  MapShadePlane[cell] = static_cast<uint8_t>(shade + added);
  light.array_E[k] = static_cast<uint8_t>(added);
}

// Runs `visit` for the entries in use, at most as many as the count held at the start.
template <typename Visit>
void ForEachLightInUse(Visit visit) {
  const int inUse = D41A0_0.word_0x36DFA;
  for (int e = 0, handled = 0; e < kLights && handled < inUse; ++e) {
    DynamicLight& light = D41A0_0.str_0x3664C[e];
    if (light.byte_0 != 0) {
      ++handled;
      visit(light);
    }
  }
}

}  // namespace

void AddDynamicLight(Thing* owner, uint8_t brightness, uint8_t amplitude, uint8_t flags) {
  if (D41A0_0.m_GameSettings.str_0x2196.m_wDynamicLighting == 0 || !LitLevel() ||
      D41A0_0.word_0x36DFA >= kLights) {
    return;
  }
  // mend: a saved table with every entry in use under a smaller count searched past the last
  // entry; with no free entry there is no light.
  DynamicLight* light = nullptr;
  for (DynamicLight& entry : D41A0_0.str_0x3664C) {
    if (entry.byte_0 == 0) {
      light = &entry;
      break;
    }
  }
  if (light == nullptr) {
    return;
  }
  light->byte_0 = 1;
  light->byte_1 = flags;
  light->byte_2 = brightness;
  light->byte_3 = amplitude;
  light->axis3d_4 = owner->array_0x4C_76;
  light->dword_A = owner;
  std::memset(light->array_E, 0, sizeof light->array_E);
  owner->struct_byte_0xc_12_15 |= kLitFlag;
  ++D41A0_0.word_0x36DFA;
}

void RemoveLightsFromShading() {
  if (!LitLevel() || D41A0_0.word_0x36DFA == 0) {
    return;
  }
  ForEachLightInUse([](DynamicLight& light) {
    for (int k = 0; k < kPatternCells; ++k) {
      uint8_t& shade = MapShadePlane[PatternCell(light.axis3d_4, k)];
      // kept: 8-bit, so a cell rewritten while lit can end below its new value.
      shade = static_cast<uint8_t>(shade - light.array_E[k]);
    }
  });
}

void ApplyLightsToShading() {
  if (!LitLevel() || D41A0_0.word_0x36DFA == 0) {
    return;
  }
  ForEachLightInUse([](DynamicLight& light) {
    // kept: the light follows whatever thing holds its owner's slot now.
    const Thing& owner = light.dword_A != nullptr ? *light.dword_A : DefaultOwner();
    if (owner.dword_0x8 < 0 || (owner.struct_byte_0xc_12_15 & kThingDead)) {
      light.byte_0 = 0;
      --D41A0_0.word_0x36DFA;
      return;
    }
    light.axis3d_4 = owner.array_0x4C_76;
    const int16_t flicker = NextFlicker(light);
    for (int k = 0; k < kPatternCells; ++k) {
      LightCell(PatternCell(light.axis3d_4, k), light, k, flicker);
    }
  });
}
