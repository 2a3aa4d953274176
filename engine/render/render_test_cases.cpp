#include <mutex>

#include "engine/render/render.h"
#include "engine/shell/command_line_options.h"

std::array<RenderTestRecord, kRenderTestLevels> RenderTestTable;

namespace {
// The shares of one triangle may be drawn on several threads, each marking its case.
std::mutex RenderTestTableMutex;
}  // namespace

bool TestRenderersEnabled() { return CommandLineOptions.test_renderers != 0; }

void RecordRasterizerCase(int32_t caseNumber) {
  const int level = CommandLineOptions.set_level;
  if (level < 0 || level >= kRenderTestLevels) return;
  std::lock_guard lock(RenderTestTableMutex);
  RenderTestTable[level].RasterizerCases[caseNumber] = true;
}
