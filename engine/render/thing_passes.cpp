#include "engine/render/thing_passes.h"

#include <optional>

#include "engine/render/thing_sprite_table.h"
#include "engine/render/tmap_cache.h"
#include "engine/render/world_pass.h"
#include "engine/render/wrapping_math.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/ui/output/level_palette.h"
#include "engine/world/terrain_queries.h"

namespace {

constexpr int32_t kNearestDepth = 64;
constexpr int32_t kFullShade = 0x2000;
constexpr int32_t kFadeSteps = 32;
constexpr int32_t kShadowMode = 8;
constexpr int32_t kLoweredBy = 160;
constexpr uint8_t kHiddenThing = 0x21;
constexpr uint16_t kNoShadowFlags = 0x0808;
constexpr uint16_t kSpecialModeFlags = 0x0380;
constexpr uint16_t kPlayerColourFlag = 0x0200;
constexpr uint16_t kPlayerBlendFlag = 0x0400;
constexpr uint16_t kBlendFlag = 0x0080;
constexpr uint16_t kRidesCarrierFlag = 0x2000;
constexpr uint16_t kFacingClampFlag = 0x4000;
constexpr uint16_t kLoweredFlag = 0x8000;
constexpr uint16_t kAnimationDueBit = 0x08;
constexpr uint8_t kHighestKind = 36;
constexpr int kAttachGroups = 5;
// The parts of SpriteSelectTables.
constexpr int kModeRowFading = 6;
constexpr int kFiveImages = 12;
constexpr int kThreeImages = 28;
constexpr int kFacingClamp = 44;

// Which image of the thing a pass prepares.
enum class Image { Shadow, Upright, Reflection };

// Where a thing stands in the view.
struct ViewPosition {
  int32_t depth;
  int32_t lateral;
  int32_t d2;
  bool Visible(const ViewProjectionRecord& p) const {
    return depth > kNearestDepth && d2 < p.FarLimit2;
  }
};

int32_t SquaredDistance(int32_t lateral, int32_t depth) {
  // kept: 32-bit squares; a thing near the 16-bit position limit wraps them.
  return WrapAdd(WrapMul(lateral, lateral), WrapMul(depth, depth));
}

ViewPosition PositionInView(const Thing& t, const RendererPassState& pass,
                            const ViewProjectionRecord& p) {
  const int32_t dx = static_cast<int16_t>(t.array_0x4C_76.x - pass.ViewX);
  const int32_t dy = static_cast<int16_t>(pass.ViewY - t.array_0x4C_76.y);
  const int32_t depth = WrapAdd(WrapMul(dx, p.SinYaw), WrapMul(dy, p.CosYaw)) >> 16;
  const int32_t lateral = WrapSub(WrapMul(dx, p.CosYaw), WrapMul(dy, p.SinYaw)) >> 16;
  return {depth, lateral, SquaredDistance(lateral, depth)};
}

// 0x2000 near, falling in 32 steps of 0x100 across the fading band, 0 beyond it.
int32_t DistanceShade(int32_t d2, const ViewProjectionRecord& p) {
  if (d2 <= p.FadeStart2) {
    return kFullShade;
  }
  if (d2 < p.FadeEnd2) {
    return WrapMul(WrapSub(p.FadeEnd2, d2), kFadeSteps) / p.FadeRange * 256;
  }
  return 0;
}

// The view point of height `viewHeight` above the eye (times the focal scale already
// divided in), `lateral` across, at `depth`.
ScreenPoint Project(int32_t lateral, int32_t scaledHeight, int32_t depth,
                    const ViewProjectionRecord& p) {
  const int32_t x = WrapMul(lateral, p.FocalScale) / depth;
  const int32_t y = WrapAdd(scaledHeight, p.PitchOffset);
  return RollIntoView(x, y, p);
}

ScreenPoint ProjectAtHeight(int32_t height, const ViewPosition& at, const ViewProjectionRecord& p) {
  return Project(at.lateral, WrapMul(height - p.EyeZ, p.FocalScale) / at.depth, at.depth, p);
}

// The sprite's facing sector: 16 sectors of 128 angle units relative to the view.
int32_t FacingSector(int16_t facing, uint16_t viewYaw) {
  return ((int32_t{facing} - viewYaw) >> 7) & 15;
}

// The tmap that shows the thing from this side.
struct TmapChoice {
  int32_t tmap;
  bool mirrored;
  uint8_t passFlag;  // ThingPassFlag: the untilted path
};

std::optional<TmapChoice> ChooseTmap(const ThingSpriteRecord& rec, const Thing& t, int32_t sector,
                                     Image image, const std::array<uint8_t, 60>& select) {
  const int32_t base = rec.tmap;
  const int32_t frame = static_cast<int8_t>(t.byte_0x5C_92);
  const bool back = sector >= 8;
  const uint8_t kind = rec.kind;
  if (kind <= 1) {
    return TmapChoice{base, false, 0};
  }
  if (kind <= 16) {
    return TmapChoice{base + frame, false, 0};
  }
  switch (kind) {
    case 17:
      if (image == Image::Upright && (DrawingFlags(t) & kFacingClampFlag)) {
        sector = select[kFacingClamp + sector];
      }
      return TmapChoice{base + (sector < 8 ? sector : 15 - sector), sector >= 8, 0};
    case 18:
      return TmapChoice{base + sector, false, 0};
    case 19:
      return TmapChoice{base + select[kFiveImages + sector], back, 0};
    case 20:
      return TmapChoice{base + select[kThreeImages + sector], back, 0};
    case 21:
      return TmapChoice{base, false, static_cast<uint8_t>(image == Image::Shadow ? 0 : 1)};
    default:
      if (kind <= kHighestKind) {
        return TmapChoice{base + frame, false, 1};
      }
      return std::nullopt;
  }
}

// The sprite record of the thing; none past the end record.
const ThingSpriteRecord* SpriteRecordOf(const Thing& t) {
  // mend: a record index from damaged game state read past the table; the thing counts as one
  // whose tmap cannot be loaded.
  if (t.word_0x5A_90 > kThingSpriteRecords) {
    return nullptr;
  }
  return &ThingSpriteTable[t.word_0x5A_90];
}

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Tmap `n` once it is in the cache, its group stamped; null when it cannot be loaded.
const TmapPoolEntry* LoadAndStamp(TmapCache& cache, int32_t tmap) {
  // mend: a tmap formed from damaged frames or records (outside 0..503) cannot be loaded.
  if (tmap < 0 || tmap >= kTmapCount) {
    return nullptr;
  }
  const auto n = static_cast<uint16_t>(tmap);
  if (cache.Entry(n) == nullptr && !cache.EnsureLoaded(n)) {
    return nullptr;
  }
  cache.StampGroup(cache.GroupOf(n));
  return cache.Entry(n);
}

// The image's source and its size at `depth`; false for a tmap of height 0, which cannot
// be sized (it is not drawn, nor marked due).
bool SizeImage(SpriteDrawParams& params, const TmapPoolEntry& tmap, const ThingSpriteRecord& rec,
               bool mirrored, int32_t depth, int32_t focalScale) {
  uint8_t* header = tmap.data;
  const int32_t width = Read16(header + 2);
  const int32_t height = Read16(header + 4);
  if (height == 0) {
    return false;
  }
  // mend: a damaged file whose header names more pixels than its block holds read past the
  // block; such an image is not drawn. (An assembled high-resolution image is sized by its
  // own header.)
  if (tmap.data == tmap.block && kTmapHeaderBytes + int64_t{width} * height > int64_t{tmap.size}) {
    return false;
  }
  params.ProjHeight = WrapMul(rec.height, focalScale) / depth;
  params.ProjWidth = WrapMul(params.ProjHeight, width) / height;
  params.SourceWidth = width;
  params.SourceHeight = height;
  params.SourceStep = mirrored ? -width : width;
  params.Pixels = header + kTmapHeaderBytes;
  header[0] |= kAnimationDueBit;
  return true;
}

int32_t TableMode(const ThingSpriteRecord& rec, int32_t shade,
                  const std::array<uint8_t, 60>& select) {
  return select[(shade == kFullShade ? 0 : kModeRowFading) + rec.modeColumn];
}

// The third colour of the player whose wizard owns the thing's colour thing.
uint8_t PlayerColourOf(const Thing& t) {
  int slot = 0;
  // mend: a colour thing, owner or player slot from damaged game state read outside their
  // tables; the colour of entry 0 is taken then.
  if (t.word_0x28_40 < kThingCount) {
    const WizardRecord* owner = ThingAt(t.word_0x28_40).dword_0xA4_164x;
    if (owner != nullptr && owner->playerColorIndex_0x38_56 < kPlayerSlots) {
      slot = owner->playerColorIndex_0x38_56;
    }
  }
  return PlayerColourTable[slot * 3 + 2];
}

void SetUprightMode(SpriteDrawParams& params, const Thing& t, const ThingSpriteRecord& rec,
                    const std::array<uint8_t, 60>& select) {
  const uint16_t flags = DrawingFlags(t);
  if ((flags & kSpecialModeFlags) == 0) {
    params.Mode = TableMode(rec, params.Shade, select);
    return;
  }
  if (flags & kPlayerColourFlag) {
    params.Mode = 4;
  } else if (flags & kPlayerBlendFlag) {
    params.Mode = 5;
  } else if (flags & kBlendFlag) {
    params.Mode = 2;
  } else {
    params.Mode = 3;
  }
  if (params.Mode == 4 || params.Mode == 5) {
    params.Colour = PlayerColourOf(t);
  }
}

// The rider's depth moved by its carrier's facing; unchanged for a damaged carrier.
int32_t RiderDepth(const Thing& t, int32_t depth, uint16_t viewYaw) {
  // mend: a carrier index or group from damaged game state read outside the thing table or
  // the offset table; the rider keeps its own depth then.
  const auto group = static_cast<int8_t>(t.byte_0x3B_59);
  if (t.word_0x32_50 >= kThingCount || group < 0 || group >= kAttachGroups) {
    return depth;
  }
  const auto& offsets = kAttachOffsetTable[group];
  const int32_t sector =
      FacingSector(static_cast<int16_t>(ThingAt(t.word_0x32_50).word_0x1C_28), viewYaw);
  switch (sector) {
    case 0:
    case 15:
      return depth - offsets[0];
    case 1:
    case 14:
      return depth - offsets[1];
    case 2:
    case 13:
      return depth - offsets[2];
    case 5:
    case 10:
      return depth + offsets[2];
    case 6:
    case 9:
      return depth + offsets[1];
    case 7:
    case 8:
      return depth + offsets[0];
    default:
      return depth;
  }
}

// One cell's walk: the cell list from its first thing, visible things only.
template <class DrawThing>
void WalkCell(const ThingPassTarget& target, int32_t vertexIndex, DrawThing draw) {
  uint16_t index = target.grid[vertexIndex].FirstThing;
  // mend: a damaged list (saves, recordings, peers) led past the thing table or round a
  // cycle for ever; the walk ends at an index of 1,000 or more and after 999 things.
  for (uint32_t walked = 0; index != 0 && index < kThingCount && walked < kThingCount - 1;
       ++walked) {
    Thing& t = ThingAt(index);
    if ((t.struct_byte_0xc_12_15 & kHiddenThing) == 0) {
      draw(t);
    }
    index = t.word_0x16_22;
  }
}

class CellThings {
 public:
  CellThings(const ThingPassTarget& target, int32_t vertexIndex)
      : target_(target),
        pass_(target.pass),
        projection_(target.sprite.projection),
        vertex_(target.grid[vertexIndex]) {}

  // Returns false when the thing is skipped as a whole (its shadow's tmap cannot be loaded).
  bool Shadow(Thing& t) {
    if (pass_.ShadowsOn == 0 || vertex_.NoShadow != 0 || (DrawingFlags(t) & kNoShadowFlags)) {
      return true;
    }
    const int32_t ground = TerrainHeightAt(t.array_0x4C_76.x, t.array_0x4C_76.y);
    const ViewPosition at = PositionInView(t, pass_, projection_);
    if (!at.Visible(projection_)) {
      return true;
    }
    const int32_t shade = DistanceShade(at.d2, projection_);
    const ThingSpriteRecord* rec = SpriteRecordOf(t);
    if (rec == nullptr) {
      return false;
    }
    if (rec->modeColumn != 0) {
      return true;
    }
    Begin(t, ProjectAtHeight(ground, at, projection_));
    const Sizing sizing = SizeChosenImage(t, *rec, Image::Shadow, at.depth);
    if (sizing != Sizing::Sized) {
      return sizing != Sizing::NotLoaded;
    }
    // The shadow keeps the full width and a quarter of the height.
    params_.ProjHeight >>= 2;
    if (params_.ProjWidth > 0 && params_.ProjHeight > 0) {
      params_.Shade =
          pass_.NotDayLevel != 0 ? kFullShade - (shade >> 2) : kFullShade + (shade >> 2);
      params_.Mode = kShadowMode;
      Draw(SpriteAnchor::Shadow);
    }
    return true;
  }

  void Upright(Thing& t) {
    const uint16_t flags = DrawingFlags(t);
    int32_t z = static_cast<int16_t>(t.array_0x4C_76.z);
    if (flags & kLoweredFlag) {
      z -= kLoweredBy;
    }
    ViewPosition at = PositionInView(t, pass_, projection_);
    if (flags & kRidesCarrierFlag) {
      at.depth = RiderDepth(t, at.depth, pass_.ViewYaw);
      at.d2 = SquaredDistance(at.lateral, at.depth);
    }
    if (!at.Visible(projection_)) {
      return;
    }
    const ThingSpriteRecord* rec = SpriteRecordOf(t);
    if (rec == nullptr) {
      return;
    }
    params_.Shade = DistanceShade(at.d2, projection_);
    Begin(t, ProjectAtHeight(z, at, projection_));
    if (SizeChosenImage(t, *rec, Image::Upright, at.depth) != Sizing::Sized) {
      return;
    }
    SetUprightMode(params_, t, *rec, target_.selectTables);
    DrawOneLarger(SpriteAnchor::Upright);
  }

  void Reflection(Thing& t) {
    const ViewPosition at = PositionInView(t, pass_, projection_);
    if (!at.Visible(projection_)) {
      return;
    }
    const ThingSpriteRecord* rec = SpriteRecordOf(t);
    if (rec == nullptr) {
      return;
    }
    params_.Shade = DistanceShade(at.d2, projection_);
    // kept: mirrored from the raw height: no lowering, no carrier offset.
    const int32_t z = static_cast<int16_t>(t.array_0x4C_76.z);
    const int32_t mirrored =
        WrapMul(WrapSub(0, WrapAdd(z, projection_.EyeZ)), projection_.FocalScale) / at.depth;
    Begin(t, Project(at.lateral, mirrored, at.depth, projection_));
    if (SizeChosenImage(t, *rec, Image::Reflection, at.depth) != Sizing::Sized) {
      return;
    }
    // kept: the mode table's mode whatever the thing's drawing flags.
    params_.Mode = TableMode(*rec, params_.Shade, target_.selectTables);
    DrawOneLarger(SpriteAnchor::Reflection);
  }

 private:
  // How far the image of a thing got: none chosen, its tmap not loaded, sized to nothing, or
  // sized and ready to draw.
  enum class Sizing { NoImage, NotLoaded, NotSized, Sized };

  // Chooses the thing's image for `image` by its facing, loads its tmap and sizes it at
  // `depth` into the draw parameters.
  Sizing SizeChosenImage(Thing& t, const ThingSpriteRecord& rec, Image image, int32_t depth) {
    const std::optional<TmapChoice> choice =
        ChooseTmap(rec, t, FacingSector(static_cast<int16_t>(t.word_0x1C_28), pass_.ViewYaw), image,
                   target_.selectTables);
    if (!choice) {
      return Sizing::NoImage;
    }
    pass_.ThingPassFlag = choice->passFlag;
    const TmapPoolEntry* tmap = LoadAndStamp(target_.tmaps, choice->tmap);
    if (tmap == nullptr) {
      return Sizing::NotLoaded;
    }
    return SizeImage(params_, *tmap, rec, choice->mirrored, depth, projection_.FocalScale)
               ? Sizing::Sized
               : Sizing::NotSized;
  }

  // The upright image and its reflection are drawn one pixel wider and higher than sized.
  void DrawOneLarger(SpriteAnchor anchor) {
    params_.ProjWidth = WrapAdd(params_.ProjWidth, 1);
    params_.ProjHeight = WrapAdd(params_.ProjHeight, 1);
    Draw(anchor);
  }

  void Begin(Thing& t, ScreenPoint point) {
    params_.CurrentThing = &t;
    params_.ScreenX = point.x;
    params_.ScreenY = point.y;
    pass_.ThingPassFlag = 0;
  }

  void Draw(SpriteAnchor anchor) {
    if (target_.spy != nullptr) {
      target_.spy->Sprite(params_, pass_.ThingPassFlag, anchor);
    } else {
      DrawThingSprite(target_.sprite, params_, anchor);
    }
  }

  const ThingPassTarget& target_;
  RendererPassState& pass_;
  const ViewProjectionRecord& projection_;
  const GridVertex& vertex_;
  SpriteDrawParams params_;
};

}  // namespace

void DrawCellThings(const ThingPassTarget& target, int32_t vertexIndex) {
  CellThings cell(target, vertexIndex);
  WalkCell(target, vertexIndex, [&](Thing& t) {
    // kept: a shadow whose tmap cannot be loaded skips the whole thing.
    if (cell.Shadow(t)) {
      cell.Upright(t);
    }
  });
}

void DrawReflectedCellThings(const ThingPassTarget& target, int32_t vertexIndex) {
  CellThings cell(target, vertexIndex);
  WalkCell(target, vertexIndex, [&](Thing& t) { cell.Reflection(t); });
}
