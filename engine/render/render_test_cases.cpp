#include <mutex>

#include "engine/render/render.h"
#include "engine/shell/core/command_line_options.h"

namespace {
// Records 0-3 carry the test scenes of the first levels; the rest run one frame.
std::array<RenderTestRecord, kRenderTestLevels> StartingRenderTestTable() {
  std::array<RenderTestRecord, kRenderTestLevels> table;
  for (auto& record : table) {
    record = RenderTestRecord{{}, 1, 0, 240, 0, 0};
  }
  table[0] = RenderTestRecord{{{10, false}, {11, false}}, 200, 320, 240, 0, 0};
  table[1] =
      RenderTestRecord{{{10, false}, {11, false}, {16, false}, {17, false}}, 150, 310, 240, 1, 0};
  table[2] = RenderTestRecord{{{14, false}, {15, false}}, 100, 0, 480, 0, 0};
  table[3] = RenderTestRecord{{{10, false}, {11, false}}, 1, 0, 240, 0, 0};
  return table;
}
}  // namespace

std::array<RenderTestRecord, kRenderTestLevels> RenderTestTable = StartingRenderTestTable();

namespace {
// The shares of one triangle may be drawn on several threads, each marking its case.
std::mutex RenderTestTableMutex;
}  // namespace

bool TestRenderersEnabled() { return CommandLineOptions.test_renderers != 0; }

void RecordRasterizerCase(int32_t caseNumber) {
  const int level = CommandLineOptions.set_level;
  if (level < 0 || level >= kRenderTestLevels) {
    return;
  }
  std::lock_guard lock(RenderTestTableMutex);
  RenderTestTable[level].RasterizerCases[caseNumber] = true;
}
