/*
 * Maps entity types, subtypes, building models, brushes and stage kinds to icon file names through
 * small value-to-name tables, falling back to the "none" name when nothing matches.
 * EditorIcons::Get turns a name into an image. It loads each PNG at most once into a map keyed by
 * name and caches an empty image when the load fails, so later calls for the same name return the
 * cached result and do not retry.
 */
#include "editor/editor_icons.h"

#include <cstdio>

#include "editor/kit/kiss_hooks.h"

namespace {

// Every lookup returns this name on a miss, and TypeShownAsText compares against it to decide
// whether a type gets a picture.
constexpr const char* kNone = "kiss_none32";

struct NamedValue {
  int value;
  const char* name;
};

// A linear search where the first matching value wins; an absent value gives kNone.
const char* Lookup(const NamedValue* table, std::size_t count, int value) {
  for (std::size_t i = 0; i < count; ++i) {
    if (table[i].value == value) {
      return table[i].name;
    }
  }
  return kNone;
}

constexpr NamedValue kTypeIcons[] = {
    {2, "kiss_rock32"}, {3, "kiss_player32"},   {5, "kiss_creature32"}, {7, "kiss_weather32"},
    {10, "type2D"},     {11, "kiss_trigger32"}, {14, "kiss_spell32"},   {15, "kiss_spellB32"},
};

// Some subtypes share one picture: 3 and 29 both give the badstone icon, and 4 and 5 both give the
// skiff icon.
constexpr NamedValue kSceneryIcons[] = {
    {0, "type02-00-tree"},      {2, "type02-02-stonehange"}, {3, "type02-03-badstone"},
    {29, "type02-03-badstone"}, {4, "type02-04-skiff"},      {5, "type02-04-skiff"},
    {7, "type02-07-barrel"},    {8, "type02-08-vase"},
};

constexpr NamedValue kCreatureIcons[] = {
    {2, "type05-02-bee"},      {3, "type05-03-worm"},    {4, "type05-04-archer"},
    {9, "type05-09-skeleton"}, {13, "type05-0D-townie"}, {17, "type05-11-leon"},
    {19, "type05-13-fly"},     {29, "type05-1D-goat"},
};

constexpr NamedValue kEffectIcons[] = {
    {5, "kiss_trigger32"},     {6, "type0A-06-fire"},    {22, "type0A-16-vortex"},
    {29, "type0A-1D-path"},    {39, "type0A-27-mana"},   {45, "kiss_castle32"},
    {59, "type0A-3B-smooke2"}, {60, "type0A-3C-smooke"},
};

constexpr const char* kBrushIcons[kBrushCount] = {"draw_1",     "draw_5",  "draw_5rand", "draw_9",
                                                  "draw_9rand", "draw_21", "draw_21rand"};

}  // namespace

std::string EntityTypeIconName(int type) { return Lookup(kTypeIcons, std::size(kTypeIcons), type); }

std::string EntitySubtypeIconName(int type, int subtype) {
  switch (type) {
    case 2:
      return Lookup(kSceneryIcons, std::size(kSceneryIcons), subtype);
    case 5:
      return Lookup(kCreatureIcons, std::size(kCreatureIcons), subtype);
    case 10:
      return Lookup(kEffectIcons, std::size(kEffectIcons), subtype);
    default:
      return kNone;
  }
}

std::string BuildingModelIconName(int type, int subtype, int model) {
  if (type != 10 || subtype != 45) {
    return kNone;
  }
  if (model == 0x49) {
    model = 0x48;  // the building without a picture of its own shows its neighbour's
  }
  // For example, model 0x10 and model 0x43 both fall outside these ranges and give kNone. Model
  // 0x49 was already turned into 0x48 above, so it counts as pictured.
  const bool pictured = (model >= 1 && model <= 7) ||
                        (model >= 0x11 && model <= 0x48 && model != 0x43) || model == 0x4A ||
                        model == 0x4B;
  if (!pictured) {
    return kNone;
  }
  char name[16];
  // The model is printed as two uppercase hex digits, so model 0x2A gives "type0A-2D-2A", which
  // fits the 16-byte buffer.
  std::snprintf(name, sizeof name, "type0A-2D-%02X", model);
  return name;
}

// Negative brushes and brushes of kBrushCount or more give kNone instead of reading past the
// table.
std::string BrushIconName(int brush) {
  return brush >= 0 && brush < kBrushCount ? kBrushIcons[brush] : kNone;
}

std::string StageKindIconName(int kind) {
  switch (kind) {
    case 0:
      return "check-00";
    case 3:
      return "check-03";
    case 5:
      return "check-05";
    case 7:
      return "check-07";
    case 8:
      return "check-08";
    default:
      // Kinds without a picture give "" rather than kNone, and the stage kind selector reads "" as
      // "show the kind's number".
      return "";
  }
}

// True for every type missing from kTypeIcons; for example, type 4 gives kNone, so it is shown as
// text.
bool TypeShownAsText(int type) { return EntityTypeIconName(type) == kNone; }

const KissImage& EditorIcons::Get(const std::string& name) {
  const auto found = images_.find(name);
  if (found != images_.end()) {
    return found->second;
  }
  // operator[] inserts the entry before the load, so a failed load still leaves a cached empty
  // image. The returned reference stays valid because std::map never moves its nodes.
  KissImage& image = images_[name];
  const std::string path = KissResourceFolder() + "/kiss/" + name + ".png";
  if (KissLoadImage(&image, path.c_str(), resources_, renderer_) != 0) {
    // A failed load resets the entry to a default image, so its marker is not kKissLoaded and
    // callers skip it.
    image = KissImage{};
  }
  return image;
}
