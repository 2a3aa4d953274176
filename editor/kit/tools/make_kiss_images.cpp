// Draws the widget kit's fifteen images into a folder as PNG files: button faces (normal,
// under the mouse, pressed), the scrollbar's arrows, slider and trough, the hex fields' arrows
// and their lit forms, the combo arrow and the select button's two states; then the level
// editor's icons (editor_icons.cpp) and "editor-icons.txt", their names one a line. Every
// image is drawn here, pixel by pixel; the sizes suit the editor's layout (arrows 10 wide so
// that a hex word's four arrows and value fit before its + arrows, rows 20 apart).
//
// velkor-kiss-images <output folder>
#include <fstream>
#include <string>
#include <vector>

#include "editor/kit/tools/editor_icons.h"
#include "editor/kit/tools/tool_canvas.h"

using namespace kiss_tool;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velkor-kiss-images <output folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  struct Image {
    const char* name;
    Canvas canvas;
  };
  const Image images[] = {
      {"kiss_normal.png", PlainFace(68, 18)},
      {"kiss_prelight.png", LitFace(68, 18)},
      {"kiss_active.png",
       Face(68, 18, Rgba{176, 184, 200, 255}, Rgba{214, 220, 232, 255}, kLitEdge)},
      {"kiss_bar.png", Trough(16, 16)},
      {"kiss_vslider.png", Slider(16, 32)},
      {"kiss_hslider.png", Slider(32, 16)},
      {"kiss_up.png", Arrow(PlainFace(16, 16), Points::kUp, 4, kInk)},
      {"kiss_down.png", Arrow(PlainFace(16, 16), Points::kDown, 4, kInk)},
      {"kiss_left.png", Arrow(PlainFace(10, 16), Points::kLeft, 2, kInk)},
      {"kiss_left_sel.png", Arrow(LitFace(10, 16), Points::kLeft, 2, kLitInk)},
      {"kiss_right.png", Arrow(PlainFace(10, 16), Points::kRight, 2, kInk)},
      {"kiss_right_sel.png", Arrow(LitFace(10, 16), Points::kRight, 2, kLitInk)},
      {"kiss_combo.png", Arrow(PlainFace(16, 16), Points::kDown, 5, kInk)},
      {"kiss_selected.png", CheckBox(true)},
      {"kiss_unselected.png", CheckBox(false)},
  };
  bool saved = true;
  for (const Image& image : images) {
    saved = image.canvas.Save(folder + "/" + image.name) && saved;
  }
  std::string names;
  for (const NamedCanvas& icon : EditorIcons()) {
    saved = icon.canvas.Save(folder + "/" + icon.name + ".png") && saved;
    names += icon.name + "\n";
  }
  // The list is written last: it stands for a complete set.
  std::ofstream list(folder + "/editor-icons.txt", std::ios::binary);
  saved = static_cast<bool>(list << names) && saved;
  IMG_Quit();
  return saved ? 0 : 1;
}
