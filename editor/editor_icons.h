#pragma once
// The editor's icons: the pictures of entity types, subtypes and building models, the brushes,
// the stage kinds and the small buttons, files "kiss/<name>.png" beside the program (drawn at
// build time by velkor-kiss-images). A missing file leaves its icon empty, and an empty icon
// is not drawn.
#include <map>
#include <string>

#include "editor/kit/kiss.h"

// The icon names (file names without "kiss/" and ".png").
std::string EntityTypeIconName(int type);
std::string EntitySubtypeIconName(int type, int subtype);
// Only entities of type 10, subtype 45 show a building model; every other its "none" icon.
std::string BuildingModelIconName(int type, int subtype, int model);
inline constexpr int kBrushCount = 7;
std::string BrushIconName(int brush);
inline constexpr int kStageKindCount = 9;
// The stage kind selector's button: an icon name, or "" for a kind shown as its number.
std::string StageKindIconName(int kind);
// The type selector shows a number for the types without a picture of their own.
bool TypeShownAsText(int type);

inline constexpr const char* kSearchIcon = "kiss_search";
inline constexpr const char* kAddIcon = "kiss_add_normal";
inline constexpr const char* kAddLitIcon = "kiss_add_prelight";
inline constexpr const char* kDeleteIcon = "kiss_delete_normal";
inline constexpr const char* kDeleteLitIcon = "kiss_delete_prelight";
inline constexpr const char* kCleanIcon = "kiss_clean_normal";
inline constexpr const char* kCleanLitIcon = "kiss_clean_prelight";
// The face of the selectors' number buttons.
inline constexpr const char* kFaceIcon = "kiss_face32";

// The icons, loaded once each on first use into the kit's resource list.
class EditorIcons {
 public:
  EditorIcons(SDL_Renderer* renderer, KissArray* resources)
      : renderer_(renderer), resources_(resources) {}
  // The icon `name` (its marker is not kKissLoaded when the file is missing).
  const KissImage& Get(const std::string& name);

 private:
  SDL_Renderer* renderer_;
  KissArray* resources_;
  std::map<std::string, KissImage> images_;
};
