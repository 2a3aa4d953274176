// What the engine's globals hold at process start, before any main runs. Nothing in this
// binary changes them first.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/data/resource_table.h"
#include "engine/ui/ui.h"
#include "regression/harness.h"

namespace {

// Pointer slot k (0..15 in SpriteSetSubTable, 0..43 in SpriteSetTable) of a run of entries.
const void* Slot(const SpriteSetEntry* entries, int k) {
  // Each entry holds four pointer slots, so k / 4 picks the entry and k % 4 the field; for
  // example, slot 9 is entry 2's datBase.
  const SpriteSetEntry& e = entries[k / 4];
  switch (k % 4) {
    case 0:
      return e.tabBegin;
    case 1:
      return e.tabEnd;
    case 2:
      return e.datBase;
    default:
      return e.descriptors;
  }
}

// Read against the rows of SpriteListsAreClosed, sub-slots 0-7 are the Font0 and Font1 entries and
// 8-11 are the LargeFont entry (slot 24 is entry 6's tabBegin). Sub-slots 12-15 are the Font1
// entry again.
bool SubTableCopiesItsSlots() {
  // Slots 4-11 into 0-7, 24-27 into 8-11, 8-11 into 12-15.
  int source[16];
  for (int k = 0; k < 8; ++k) {
    source[k] = 4 + k;
  }
  for (int k = 0; k < 4; ++k) {
    source[8 + k] = 24 + k;
  }
  for (int k = 0; k < 4; ++k) {
    source[12 + k] = 8 + k;
  }
  for (int k = 0; k < 16; ++k) {
    // Pointers are compared by address, so the sub-table must point at the very same variables as
    // the main table.
    if (Slot(SpriteSetSubTable, k) != Slot(SpriteSetTable, source[k])) {
      return false;
    }
  }
  return true;
}

bool SpriteListsAreClosed() {
  // The DAT and TAB variables of the resource entries each list entry refers to.
  uint8_t** const sets[kSpriteSetEntries][3] = {
      {&PointerSpritesIndex, &PointerSpritesIndexEnd, &PointerSpritesData},
      {&Font0Index, &Font0IndexEnd, &Font0Data},
      {&Font1Index, &Font1IndexEnd, &Font1Data},
      {},
      {&LowResSpritesIndex, &LowResSpritesIndexEnd, &LowResSpritesData},
      {},
      {&LargeFontIndex, &LargeFontIndexEnd, &LargeFontData},
      {},
      {&BuildingSpritesIndex, &BuildingSpritesIndexEnd, &BuildingSpritesData},
      {},
      {}};
  // Rows written as {} hold only null pointers, and their entry only needs tabBegin at
  // &SpriteListEnd. A filled row needs the exact TAB begin, TAB end and DAT variables, plus a
  // descriptor list whose first pointer is set.
  for (int i = 0; i < kSpriteSetEntries; ++i) {
    const SpriteSetEntry& e = SpriteSetTable[i];
    if (sets[i][0] == nullptr) {
      if (e.tabBegin != &SpriteListEnd) {
        return false;
      }
    } else if (e.tabBegin != sets[i][0] || e.tabEnd != sets[i][1] || e.datBase != sets[i][2] ||
               e.descriptors == nullptr || *e.descriptors == nullptr) {
      return false;
    }
  }
  return true;
}

// The first four bytes of each slot are copied out with memcpy instead of being read through a
// cast, and they must hold -1. Every byte after them must be zero.
bool TmapSlotsStartMarked() {
  for (const TmapSlotRecord& slot : TmapSlotTable) {
    int32_t first;
    std::memcpy(&first, &slot, sizeof first);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&slot);
    if (first != -1) {
      return false;
    }
    for (std::size_t i = sizeof first; i < sizeof slot; ++i) {
      if (bytes[i] != 0) {
        return false;
      }
    }
  }
  return true;
}

bool TmapOverridesEmpty() {
  for (const std::vector<uint8_t>& tmap : TmapVectorTable) {
    if (!tmap.empty()) {
      return false;
    }
  }
  return true;
}

// The steady clock now, in the same 100-ns units.
int64_t Now100ns() {
  // A ratio of 1/10,000,000 second makes each count one 100-ns tick.
  return std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// global names the value when a check fails; holds evaluates the check when the test runs.
struct DefaultCase {
  const char* global;
  std::function<bool()> holds;
};

// Records 0-3 script the first levels' renderer tests; no case is taken at start.
bool RenderTestRecordsStartAsScripted() {
  using Cases = std::map<int32_t, bool>;
  // Only records 0-3 carry rasterizer cases, and every case in them maps to false.
  const RenderTestRecord expected[4] = {
      {Cases{{10, false}, {11, false}}, 200, 320, 240, 0, 0},
      {Cases{{10, false}, {11, false}, {16, false}, {17, false}}, 150, 310, 240, 1, 0},
      {Cases{{14, false}, {15, false}}, 100, 0, 480, 0, 0},
      {Cases{{10, false}, {11, false}}, 1, 0, 240, 0, 0},
  };
  auto same = [](const RenderTestRecord& a, const RenderTestRecord& b) {
    return a.RasterizerCases == b.RasterizerCases && a.Frames == b.Frames &&
           a.PointerX == b.PointerX && a.PointerY == b.PointerY && a.FlatShading == b.FlatShading &&
           a.Differences == b.Differences;
  };
  // Every record from 4 up to kRenderTestLevels must equal rest: no cases, and the remaining
  // fields 1, 0, 240, 0, 0 in the same order as the four records above.
  for (int level = 0; level < kRenderTestLevels; ++level) {
    const RenderTestRecord rest{Cases{}, 1, 0, 240, 0, 0};
    if (!same(RenderTestTable[level], level < 4 ? expected[level] : rest)) {
      return false;
    }
  }
  return true;
}

TEST(StaticDefaults, ProcessStartValues) {
  const ConfigGlobalsRecord& c = ConfigGlobals;
  // The lambdas capture c by reference, so they read the live ConfigGlobals when holds runs.
  const DefaultCase cases[] = {
      {"ConfigGlobals.gameFolder", [&] { return c.gameFolder == "GLOAMRE"; }},
      {"ConfigGlobals.cdFolder", [&] { return c.cdFolder == "CD_Files"; }},
      {"ConfigGlobals.highResGraphicsFolder",
       [&] { return c.highResGraphicsFolder == "graphics/high-res"; }},
      {"ConfigGlobals.fixedMenuGraphicsFolder",
       [&] { return c.fixedMenuGraphicsFolder == "graphics/fixed/menu"; }},
      {"ConfigGlobals.extendedFontsFolder",
       [&] { return c.extendedFontsFolder == "graphics/fixed/fonts"; }},
      {"ConfigGlobals.fixedTmapsFolder",
       [&] { return c.fixedTmapsFolder == "graphics/fixed/tmaps"; }},
      {"ConfigGlobals.RendererChoice", [&] { return c.RendererChoice.empty(); }},
      {"ConfigGlobals.DangerLayerChannel (set by LoadConfig)",
       [&] { return c.DangerLayerChannel == 0; }},
      {"GamepadConfig zone lists",
       [&] { return c.GamepadConfig.yawZones.empty() && c.GamepadConfig.pitchZones.empty(); }},
      {"GtlFilePrefix", [] { return GtlFilePrefix == "SAMPLE"; }},
      {"ProcessStartTime",
       [] {
         // The start time must be positive, not in the future, and less than 600 seconds old,
         // which is 600 × 10,000,000 ticks.
         const int64_t age = Now100ns() - ProcessStartTime;
         return ProcessStartTime > 0 && age >= 0 && age < 600LL * 10000000;
       }},
      {"TmapSlotTable", TmapSlotsStartMarked},
      {"TmapVectorTable", TmapOverridesEmpty},
      {"SpriteSetTable", SpriteListsAreClosed},
      {"SpriteSetSubTable", SubTableCopiesItsSlots},
      {"CommandLineOptions strings",
       [] {
         const CommandLineOptionSet& o = CommandLineOptions;
         return o.config_file_path.empty() && o.custom_level.empty() && o.record_file.empty() &&
                o.play_file.empty();
       }},
      {"RegressionTestFolder and PackedDataFile",
       [] { return RegressionTestFolder.empty() && PackedDataFile.empty(); }},
      {"RenderTestTable", RenderTestRecordsStartAsScripted},
  };
  for (const DefaultCase& d : cases) {
    // EXPECT_TRUE is used instead of an assertion, so every failing global is reported by name in
    // one run.
    EXPECT_TRUE(d.holds()) << d.global;
  }
}

}  // namespace
