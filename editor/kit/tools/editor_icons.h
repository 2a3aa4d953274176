#pragma once
// The level editor's own icons, drawn by the images tool beside the kit's images: entity types,
// subtypes and building models, the brushes, the stage kinds and the small buttons.
#include <string>
#include <vector>

#include "editor/kit/tools/tool_canvas.h"

namespace kiss_tool {

struct NamedCanvas {
  std::string name;  // the file name without ".png"
  Canvas canvas;
};

std::vector<NamedCanvas> EditorIcons();

}  // namespace kiss_tool
