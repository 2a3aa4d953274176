#pragma once
// A small running level for saves, loads and snapshots: three players with wizards,
// creatures of several kinds, a bound and two unbound objectives, a level order naming a
// thing, a light, painted terrain. Built in the block a ThingWorld has just cleared.
#include <cstdint>

class ThingWorld;

// The level identifier the state holds (SLEV files must name it).
inline constexpr uint32_t kSaveWorldLevelId = 0x0BADF00D;

void PopulateSaveWorld(ThingWorld& world);
