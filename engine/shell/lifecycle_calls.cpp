/*
 * Keeps one process-wide table of the level lifecycle's service calls and lets a test swap some
 * entries for a scope. The table is filled on first use with the engine's real functions.
 * Lifecycle hands out that same table read-only. ScopedLifecycleCalls copies the whole table,
 * moves in each entry its argument sets, and on destruction assigns the copy back. Nested scopes
 * restore correctly only when destroyed in the reverse order of their construction.
 */
#include "engine/shell/lifecycle_calls.h"

#include "engine/actors/actors.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"
#include "engine/world/world.h"

namespace {

LifecycleCalls& Table() {
  // Filled positionally in the struct's field order, so adding or reordering a field in the header
  // shifts every later entry; the static is built once, on the first call.
  static LifecycleCalls table{
      GenerateFeatures, PrepareLevelTmaps,      PlaceLevelThings,        StartMusic,
      StopMusic,        LevelMusicAvailable,    EndLevelSound,           InitObjectives,
      UpdateObjectives, [] { AnimateTmaps(); }, RemoveLightsFromShading, ApplyLightsToShading,
      LevelSoundCues,   UpdateSounds,           ShowTitleScreen,         FadePalette,
      LevelOrder,       DrawGameFrame,          DrawDebugScreen,         TallyPlayerMana,
      ClearMatchScore,  MenusAndIntros};
  return table;
}

template <typename Call>
void TakeIfSet(Call& entry, Call& replacement) {
  // An empty entry in the replacement keeps the table's current call; swap leaves the old call in
  // the argument, which is destroyed with it.
  if (replacement) {
    entry.swap(replacement);
  }
}

}  // namespace

const LifecycleCalls& Lifecycle() { return Table(); }

ScopedLifecycleCalls::ScopedLifecycleCalls(LifecycleCalls calls) : saved_(Table()) {
  LifecycleCalls& table = Table();
  TakeIfSet(table.generateFeatures, calls.generateFeatures);
  TakeIfSet(table.prepareLevelImages, calls.prepareLevelImages);
  TakeIfSet(table.placeLevelThings, calls.placeLevelThings);
  TakeIfSet(table.startMusic, calls.startMusic);
  TakeIfSet(table.stopMusic, calls.stopMusic);
  TakeIfSet(table.levelMusicAvailable, calls.levelMusicAvailable);
  TakeIfSet(table.endLevelSound, calls.endLevelSound);
  TakeIfSet(table.initObjectives, calls.initObjectives);
  TakeIfSet(table.updateObjectives, calls.updateObjectives);
  TakeIfSet(table.animateTmaps, calls.animateTmaps);
  TakeIfSet(table.removeLights, calls.removeLights);
  TakeIfSet(table.applyLights, calls.applyLights);
  TakeIfSet(table.levelSoundCues, calls.levelSoundCues);
  TakeIfSet(table.updateSounds, calls.updateSounds);
  TakeIfSet(table.showTitleScreen, calls.showTitleScreen);
  TakeIfSet(table.fadePalette, calls.fadePalette);
  TakeIfSet(table.levelOrders, calls.levelOrders);
  TakeIfSet(table.drawGameFrame, calls.drawGameFrame);
  TakeIfSet(table.drawDebugScreen, calls.drawDebugScreen);
  TakeIfSet(table.tallyPlayerMana, calls.tallyPlayerMana);
  TakeIfSet(table.clearMatchScore, calls.clearMatchScore);
  TakeIfSet(table.menusAndIntros, calls.menusAndIntros);
}

ScopedLifecycleCalls::~ScopedLifecycleCalls() { Table() = saved_; }
