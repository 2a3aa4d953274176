#include "engine/render/world_pass.h"

#include <algorithm>

#include "engine/render/game_render.h"
#include "engine/render/render.h"
#include "engine/render/scan_tables.h"
#include "engine/render/sky.h"
#include "engine/render/terrain_textures.h"
#include "engine/render/view_port.h"
#include "engine/render/wrapping_math.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/data/level_loader.h"
#include "engine/shell/data/level_textures.h"

namespace {

constexpr int32_t kCell = 256;
constexpr int32_t kHiddenDepth = -256;
constexpr int32_t kNearestDepth = 128;
constexpr int32_t kMirrorEyeLimit = 4096;
constexpr uint8_t kRippleShadeLimit = 56;
constexpr uint8_t kTerrainWaterBit = 0x08;
constexpr uint8_t kCeilingTile = 1;
constexpr int32_t kClassicMaxWidth = 640;
constexpr int32_t kClassicMaxRecords = 811;

int32_t Sin(int32_t a) { return SineTable[a & kAngleMask]; }
int32_t Cos(int32_t a) { return SineTable[(a & kAngleMask) + 512]; }

// The view quadrant's start offsets across (n) and forward (p) of grid vertex (0, 0).
struct GridStart {
  int32_t n;
  int32_t p;
};
GridStart StartOffsets(int32_t quadrant, int32_t fx, int32_t fy, int32_t halfSpan,
                       int32_t backSpan) {
  switch (quadrant) {
    case 0:
      return {-halfSpan - fx, fy - backSpan};
    case 1:
      return {-halfSpan - fy, -fx};
    case 2:
      return {fx - halfSpan, -fy};
    default:
      return {fy - halfSpan, fx - backSpan};
  }
}

uint16_t ScreenEdgeFlags(int32_t sx, int32_t sy, const ViewPortRecord& port, uint16_t left,
                         uint16_t right, uint16_t above, uint16_t below) {
  uint16_t flags = 0;
  if (sx < 0) {
    flags |= left;
  } else if (sx >= port.ViewWidth) {
    flags |= right;
  }
  if (sy < 0) {
    flags |= above;
  } else if (sy >= port.ViewHeight) {
    flags |= below;
  }
  return flags;
}

// Fills one vertex of map cell (e, f) from the planes (steps 5.1-5.10 of the pass).
struct VertexFiller {
  const ViewProjectionRecord& projection;
  const TerrainPassSettings& settings;
  const TerrainWindowRecord& window;
  int32_t quadrant;
  int32_t rippleStep;
  bool reworked;

  // The squared distance of a vertex; the reworked pass forms it in double precision. The
  // grid's offsets stay below 2^15 in size, so the sum fits in 32 bits and the two agree.
  int32_t SquaredDistance(const GridVertex& v) const {
    if (reworked) {
      const double x = v.CameraX;
      const double depth = v.Depth;
      return static_cast<int32_t>(x * x + depth * depth);
    }
    return v.CameraX * v.CameraX + v.Depth * v.Depth;
  }

  // The water ripple of cell (e, f): the 1995 pass multiplies the row and column waves, the
  // reworked one squares the row wave, so its ripple only lowers the ground and raises the
  // shade. (The turn counter's low 16 bits decide the angle as its full 32 bits would.)
  int32_t Ripple(uint8_t e, uint8_t f) const {
    const int32_t turn = rippleStep * settings.turn;
    const int32_t rowWave = Sin(128 * f + turn) >> 8;
    if (reworked) {
      const double wave = rowWave;
      return static_cast<int32_t>(wave * wave);
    }
    return rowWave * (Sin(128 * e + turn) >> 8);
  }

  void Fill(GridVertex& v, uint8_t e, uint8_t f) const {
    v.FirstThing = 0;
    const int32_t d2 = SquaredDistance(v);
    if (v.Depth <= kHiddenDepth || d2 >= projection.FarLimit2) {
      // kept: the other fields keep last frame's values; no cell with this corner is drawn.
      v.Flags |= kVertexHidden;
      v.Flags |= (e + f) & 1;
      return;
    }
    // kept: the products with the focal scale are 32-bit and wrap past 2^31 (fov <= 0, or eye
    // height and fov near the i16 limits); D is at least 128, so the division never traps.
    const int32_t depth = std::max(v.Depth, kNearestDepth);
    const int32_t m = f * kMapSide + e;
    v.GroundX = WrapMulDiv(v.CameraX, projection.FocalScale, depth);
    v.GroundHeight = MapHeightPlane[m] * 32 - projection.EyeZ;
    const int32_t w = Ripple(e, f);
    const bool lowShade = MapShadePlane[m] < kRippleShadeLimit;
    int32_t shadeRipple = 0;
    if (settings.variant == TerrainVariant::Cave) {
      if (MapTilePlane[m] == 0) {
        v.GroundHeight -= w >> 13;
        shadeRipple = lowShade ? w : 0;
      }
      v.SecondHeight = (MapLimitPlane ? MapLimitPlane[m] : 0) * 32 - projection.EyeZ;
      if (MapTerrainPlane[m] & kTerrainWaterBit) {
        v.Flags |= kVertexWater;
      }
    } else {
      if (settings.variant == TerrainVariant::Reflection) {
        v.SecondHeight = -((MapHeightPlane[m] * ((w >> 4) + 32768)) >> 10) - projection.EyeZ;
      }
      // Under reflections the reworked pass leaves the ground and its shade still; only the
      // mirror image ripples. Its plain variant keeps the 1995 tests (water ripples, the shade
      // only below 56) rather than its own inverted ones, which would lift shades of 56 and
      // more past the 64 shade rows into the colour table's blend rows; no comparison reads
      // its image, so nothing relies on the inverted ones.
      const bool stillGround = reworked && settings.variant == TerrainVariant::Reflection;
      if (!stillGround && (MapTerrainPlane[m] & kTerrainWaterBit)) {
        v.GroundHeight -= w >> 10;
        shadeRipple = lowShade ? w : 0;
      }
    }
    v.Shade = (((MapShadePlane[m] * 256 + 128) << 5) + shadeRipple) << 3;
    if (d2 > projection.FadeStart2) {
      v.Shade = d2 < projection.FadeEnd2
                    ? static_cast<int32_t>(int64_t{v.Shade} * (projection.FadeEnd2 - d2) /
                                           projection.FadeRange)
                    : 0;
    }
    v.GroundY =
        WrapAdd(WrapMulDiv(v.GroundHeight, projection.FocalScale, depth), projection.PitchOffset);
    if (settings.variant != TerrainVariant::Plain) {
      v.SecondY =
          WrapAdd(WrapMulDiv(v.SecondHeight, projection.FocalScale, depth), projection.PitchOffset);
    }
    const uint8_t te = static_cast<uint8_t>(e + window.tileDx);
    const uint8_t tf = static_cast<uint8_t>(f + window.tileDy);
    const int32_t t = tf * kMapSide + te;
    v.Tile = MapTilePlane[t];
    if (settings.variant == TerrainVariant::Reflection && TileReflects[v.Tile] != 0) {
      v.Flags |= kVertexWater;
    }
    // kept: the plain variant never shades flat; only cave and reflection ground do.
    if (settings.variant != TerrainVariant::Plain && settings.flatShading) {
      v.Flags |= kVertexFlatShaded;
    }
    v.NoShadow = TileNoShadow[v.Tile] != 0 ? 1 : 0;
    v.UvRow = static_cast<uint8_t>(((MapTerrainPlane[t] >> 2) & 0x1C) + quadrant);
    const uint8_t thingE = static_cast<uint8_t>(te + window.thingDx);
    const uint8_t thingF = static_cast<uint8_t>(tf + window.thingDy);
    v.FirstThing = MapThingIndexPlane[thingF * kMapSide + thingE];
    v.Flags |= (e + f) & 1;
  }
};

template <ScreenPoint (*Roll)(int32_t, int32_t, const ViewProjectionRecord&)>
void ProjectVertex(GridVertex& v, const ViewProjectionRecord& p, const ViewPortRecord& port,
                   bool second) {
  const int32_t x = v.GroundX;
  const ScreenPoint ground = Roll(x, v.GroundY, p);
  v.GroundX = ground.x;
  v.GroundY = ground.y;
  v.Flags |= ScreenEdgeFlags(ground.x, ground.y, port, kGroundLeft, kGroundRight, kGroundAbove,
                             kGroundBelow);
  if (!second) {
    return;
  }
  // The second point shares the ground point's x before the roll.
  const ScreenPoint mirror = Roll(x, v.SecondY, p);
  v.SecondX = mirror.x;
  v.SecondY = mirror.y;
  v.Flags |= ScreenEdgeFlags(mirror.x, mirror.y, port, kSecondLeft, kSecondRight, kSecondAbove,
                             kSecondBelow);
}

// One cell of the grid: its corners and their flags.
struct Cell {
  const GridVertex* v[4];  // V0 near left, V1 near right, V2 far right, V3 far left
  int32_t v3Index;
  uint8_t allFlags;  // AND of the corners' low flag bytes
  uint8_t anyFlags;  // OR
};

class CellPasses {
 public:
  CellPasses(TerrainPassTarget& target, TerrainOutput& output) : target_(target), output_(output) {}

  // Back to front: rows far to near, each from both ends toward the viewer's column.
  template <class Draw>
  void Walk(Draw draw, bool traceSides = false) const {
    const int32_t columns = target_.shape.columns;
    for (int32_t i = target_.shape.rows - 2; i >= 0; --i) {
      if (traceSides) {
        Log().trace("Start Drawing Left Side of Reflection");
      }
      int32_t nearest = -1;
      for (int32_t j = 1; j < columns; ++j) {
        // kept: the viewer's cell is left to the right part, which ends with it.
        if (target_.grid[(i + 1) * columns + j].Flags & kVertexRightOfViewer) {
          nearest = j;
          break;
        }
        draw(CellAt(i, j));
      }
      if (traceSides) {
        Log().trace("Start Drawing Right Side of Reflection");
      }
      if (nearest < 0) {
        continue;
      }
      for (int32_t j = columns - 1; j >= nearest; --j) {
        draw(CellAt(i, j));
      }
    }
  }

  void Ground(const Cell& cell) const {
    RendererPassState& pass = target_.pass;
    if (cell.v[3]->Flags & kVertexWater) {
      pass.PolygonKind = kWaterKind;
    } else {
      ChooseKind(cell);
    }
    if (!(cell.anyFlags & kVertexHidden) && !(cell.allFlags & kGroundOffView)) {
      Triangles(cell, cell.v[3]->Tile, false);
    }
    // kept: the things of a cell with a hidden corner are still drawn.
    if (cell.v[3]->FirstThing != 0) {
      output_.CellThings(cell.v3Index);
    }
  }

  void Mirror(const Cell& cell) const {
    if (cell.v[3]->Tile != 0) {
      ChooseKind(cell);
      if (!(cell.anyFlags & kVertexHidden)) {
        target_.pass.PolygonKind = kShadedKind;
        Triangles(cell, cell.v[3]->Tile, true);
      }
    }
    if (cell.v[3]->FirstThing != 0) {
      output_.ReflectedCellThings(cell.v3Index);
    }
  }

  void Cave(const Cell& cell) const {
    // kept: a cell whose four corners reach the ceiling hides its things too.
    if (cell.allFlags & kVertexWater) {
      return;
    }
    ChooseKind(cell);
    if (!(cell.anyFlags & kVertexHidden)) {
      target_.pass.PolygonKind = kShadedKind;
      Triangles(cell, kCeilingTile, true);
    }
    ChooseKind(cell);
    if (!(cell.anyFlags & kVertexHidden) && !(cell.allFlags & kGroundOffView)) {
      Triangles(cell, cell.v[3]->Tile, false);
    }
    if (cell.v[3]->FirstThing != 0) {
      output_.CellThings(cell.v3Index);
    }
  }

 private:
  static constexpr uint8_t kShadedKind = 5;
  static constexpr uint8_t kFlatKind = 7;
  static constexpr uint8_t kWaterKind = 26;

  Cell CellAt(int32_t i, int32_t j) const {
    const int32_t columns = target_.shape.columns;
    const int32_t near = i * columns;
    const int32_t far = (i + 1) * columns;
    Cell cell{{&target_.grid[near + j - 1], &target_.grid[near + j], &target_.grid[far + j],
               &target_.grid[far + j - 1]},
              far + j - 1,
              0xFF,
              0};
    for (const GridVertex* v : cell.v) {
      cell.allFlags &= static_cast<uint8_t>(v->Flags);
      cell.anyFlags |= static_cast<uint8_t>(v->Flags);
    }
    return cell;
  }

  // kept: the colour and kind are written before the cell's visibility is known.
  void ChooseKind(const Cell& cell) const {
    RendererPassState& pass = target_.pass;
    if (cell.v[3]->Flags & kVertexFlatShaded) {
      int32_t sum = 0;
      for (const GridVertex* v : cell.v) {
        sum = WrapAdd(sum, v->Shade);
      }
      pass.PolygonColour = static_cast<uint8_t>(sum >> 18);
      pass.PolygonKind = kFlatKind;
    } else {
      pass.PolygonKind = kShadedKind;
    }
  }

  // The cell's two triangles with the ground points, or the second (mirror, ceiling) points
  // in the mirrored winding.
  void Triangles(const Cell& cell, uint8_t tile, bool second) const {
    target_.pass.PolygonTexture = TexturePointers[tile];
    const int32_t* uv = &TileUvTable[(cell.v[3]->UvRow % kTileUvRows) * 8];
    std::array<TriangleVertex, 4> t;  // V0..V3; the uv row holds V3, V2, V1, V0
    for (int corner = 0; corner < 4; ++corner) {
      const GridVertex& v = *cell.v[corner];
      const int32_t* cornerUv = uv + 2 * (3 - corner);
      t[corner] = TriangleVertex{second ? v.SecondX : v.GroundX, second ? v.SecondY : v.GroundY,
                                 cornerUv[0], cornerUv[1], v.Shade};
    }
    output_.Quad(target_.pass, t, (cell.v[3]->Flags & kVertexParity) != 0, second);
  }

  TerrainPassTarget& target_;
  TerrainOutput& output_;
};

// The renderer's own output: its rasteriser and its thing passes.
template <class Traits>
class RendererTerrainOutput final : public TerrainOutput {
 public:
  explicit RendererTerrainOutput(ClassicGameRender<Traits>& renderer)
      : renderer_(renderer), things_(renderer.ThingPasses()) {}
  void Triangle(const RendererPassState&, const TriangleVertex& a, const TriangleVertex& b,
                const TriangleVertex& c) override {
    renderer_.DrawTriangle(a, b, c);
  }
  void CellThings(int32_t vertexIndex) override { DrawCellThings(things_, vertexIndex); }
  void ReflectedCellThings(int32_t vertexIndex) override {
    DrawReflectedCellThings(things_, vertexIndex);
  }

 private:
  ClassicGameRender<Traits>& renderer_;
  const ThingPassTarget things_;
};

}  // namespace

ScreenPoint RollIntoView(int32_t x, int32_t y, const ViewProjectionRecord& p) {
  // kept: 32-bit products with the roll, as the 1995 pass formed them.
  return {WrapAdd(WrapSub(WrapMul(x, p.CosRoll), WrapMul(y, p.SinRoll)) >> 16, p.CentreX),
          WrapSub(p.HalfViewHeight, WrapAdd(WrapMul(y, p.CosRoll), WrapMul(x, p.SinRoll)) >> 16)};
}

ScreenPoint RollIntoViewWide(int32_t x, int32_t y, const ViewProjectionRecord& p) {
  const int64_t across = int64_t{x} * p.CosRoll - int64_t{y} * p.SinRoll;
  const int64_t up = int64_t{y} * p.CosRoll + int64_t{x} * p.SinRoll;
  return {WrapAdd(static_cast<int32_t>(across >> 16), p.CentreX),
          WrapSub(p.HalfViewHeight, static_cast<int32_t>(up >> 16))};
}

QuadTriangles SplitQuad(const std::array<TriangleVertex, 4>& t, bool parity, bool mirrored) {
  if (!mirrored) {
    return parity ? QuadTriangles{{t[3], t[2], t[0]}, {t[0], t[2], t[1]}}
                  : QuadTriangles{{t[3], t[2], t[1]}, {t[3], t[1], t[0]}};
  }
  return parity ? QuadTriangles{{t[3], t[0], t[2]}, {t[0], t[1], t[2]}}
                : QuadTriangles{{t[3], t[1], t[2]}, {t[3], t[0], t[1]}};
}

void TerrainOutput::Quad(const RendererPassState& pass,
                         const std::array<TriangleVertex, 4>& corners, bool parity, bool mirrored) {
  const QuadTriangles split = SplitQuad(corners, parity, mirrored);
  Triangle(pass, split.first[0], split.first[1], split.first[2]);
  Triangle(pass, split.second[0], split.second[1], split.second[2]);
}

TerrainPassSettings CurrentTerrainPassSettings() {
  const GameSettings& game = D41A0_0.m_GameSettings;
  TerrainPassSettings settings;
  if (CaveLevel != 0) {
    settings.variant = TerrainVariant::Cave;
  } else if (game.m_Graphics.m_wReflections != 0) {
    settings.variant = TerrainVariant::Reflection;
  }
  settings.sky = game.m_Graphics.m_wSky != 0 && CaveLevel == 0;
  settings.flatShading = game.str_0x2196.flat_0x2199 != 0;
  const uint16_t slot = D41A0_0.LevelIndex_0xc;
  if (slot < kPlayerSlots) {
    settings.turn = static_cast<uint16_t>(D41A0_0.array_0x2BDE[slot].Turn_2BE0_11248);
  }
  return settings;
}

void SetUpViewProjection(TerrainPassTarget& target, const WorldPassView& view,
                         const ViewPortRecord& port) {
  ViewProjectionRecord& p = target.projection;
  RendererPassState& pass = target.pass;
  p.HalfViewHeight = port.ViewHeight >> 1;
  pass.ViewX = view.x;
  pass.ViewY = view.y;
  pass.ViewYaw = view.yaw & kAngleMask;
  p.EyeZ = view.z;
  p.CentreX = (port.ViewWidth >> 1) + pass.EyeOffset;
  p.CosYaw = Cos(view.yaw);
  p.SinYaw = Sin(view.yaw);
  const uint32_t width = port.ViewWidth;
  const uint32_t height = port.ViewHeight;
  const int32_t diagonal = static_cast<int32_t>(IntegerSqrt(width * width + height * height));
  // kept: a 32-bit product and a logical shift, so a negative fov gives a huge scale.
  p.FocalScale =
      static_cast<int32_t>(static_cast<uint32_t>(WrapMul(WrapMul(diagonal, view.fov), 7)) >> 11);
  p.FarLimit2 = target.shape.farLimit2;
  p.FadeStart2 = target.shape.fadeStart2;
  p.FadeEnd2 = target.shape.fadeEnd2;
  p.FadeRange = target.shape.fadeEnd2 - target.shape.fadeStart2;
  p.PitchOffset = (port.ViewWidth * view.pitch) >> 8;
  p.CosRoll = Cos(view.roll);
  p.SinRoll = Sin(view.roll);
}

void FillVertexGrid(TerrainPassTarget& target, const WorldPassView& view,
                    const TerrainPassSettings& settings, const ViewPortRecord& port) {
  const TerrainGridShape& shape = target.shape;
  const int32_t yaw = view.yaw & kAngleMask;
  const int32_t quadrant = ((yaw + 256) >> 9) & 3;
  const int32_t residual = (((yaw + 256) & 511) - 256) & kAngleMask;
  const int32_t sr = Sin(residual);
  const int32_t cr = Cos(residual);
  const GridStart start =
      StartOffsets(quadrant, view.x & 0xFF, view.y & 0xFF, shape.halfSpan, shape.backSpan);
  for (int32_t i = 0; i < shape.rows; ++i) {
    const int32_t p = start.p + kCell * i;
    for (int32_t j = 0; j < shape.columns; ++j) {
      const int32_t n = start.n + kCell * j;
      GridVertex& v = target.grid[i * shape.columns + j];
      v.CameraX = (WrapMul(cr, n) >> 16) - (WrapMul(sr, p) >> 16);
      v.Depth = (WrapMul(sr, n) >> 16) + (WrapMul(cr, p) >> 16);
      v.Flags = n >= 0 ? kVertexRightOfViewer : 0;
    }
  }

  const TerrainWindowRecord& window = target.window[quadrant];
  const VertexFiller filler{target.projection,
                            settings,
                            window,
                            quadrant,
                            settings.variant == TerrainVariant::Cave ? 32 : 64,
                            target.reworked};
  uint8_t e = static_cast<uint8_t>((view.x >> 8) + window.startDx);
  uint8_t f = static_cast<uint8_t>((view.y >> 8) + window.startDy);
  for (int32_t i = 0; i < shape.rows; ++i) {
    for (int32_t j = 0; j < shape.columns; ++j) {
      filler.Fill(target.grid[i * shape.columns + j], e, f);
      e = static_cast<uint8_t>(e + window.columnDx);
      f = static_cast<uint8_t>(f + window.columnDy);
    }
    e = static_cast<uint8_t>(e + window.rowDx);
    f = static_cast<uint8_t>(f + window.rowDy);
  }

  // kept: hidden vertices are projected too, from their stale values.
  const bool second = settings.variant != TerrainVariant::Plain;
  for (GridVertex& v : target.grid.first(static_cast<std::size_t>(shape.rows * shape.columns))) {
    if (target.wideRoll) {
      ProjectVertex<RollIntoViewWide>(v, target.projection, port, second);
    } else {
      ProjectVertex<RollIntoView>(v, target.projection, port, second);
    }
  }
}

void RunCellPasses(TerrainPassTarget& target, const TerrainPassSettings& settings,
                   TerrainOutput& output) {
  const CellPasses passes(target, output);
  switch (settings.variant) {
    case TerrainVariant::Cave:
      passes.Walk([&](const Cell& cell) { passes.Cave(cell); });
      break;
    case TerrainVariant::Reflection:
      // kept: no mirror image once the eye is at 4,096 or above.
      if (target.projection.EyeZ < kMirrorEyeLimit) {
        if (target.traceMirror) {
          Log().trace("Start Drawing Reflection");
        }
        passes.Walk([&](const Cell& cell) { passes.Mirror(cell); }, target.traceMirror);
      }
      passes.Walk([&](const Cell& cell) { passes.Ground(cell); });
      break;
    case TerrainVariant::Plain:
      passes.Walk([&](const Cell& cell) { passes.Ground(cell); });
      break;
  }
}

void ClearView(const ViewPortRecord& port, uint8_t colour, bool wholeRows) {
  const int32_t bytes = wholeRows ? port.ViewWidth : port.ViewWidth & ~3;
  for (int32_t r = 0; r < port.ViewHeight; ++r) {
    std::fill_n(port.Row(r), bytes, colour);
  }
}

template <class Traits>
void ClassicGameRender<Traits>::DrawTerrainAndParticles_3C080(const WorldPassView& view) {
  const ViewPortRecord port = ViewPort;
  // mend: an empty view (a first frame at view size 0) would divide by its width; it draws
  // nothing. A view wider or taller than the tables hold is refused, not written past them.
  if (port.ViewWidth == 0 || port.ViewHeight == 0) {
    return;
  }
  if (port.ViewWidth > kClassicMaxWidth || port.ViewHeight > kClassicMaxRecords) {
    Log().error("The {} renderer draws views up to {} x {}, not {} x {}", Traits::kName,
                kClassicMaxWidth, kClassicMaxRecords, port.ViewWidth, port.ViewHeight);
    return;
  }
  const TerrainPassSettings settings = CurrentTerrainPassSettings();
  Pass.ShadowsOn = D41A0_0.m_GameSettings.m_Graphics.m_wShadows;
  Pass.NotDayLevel = D41A0_0.str_2FECE.MapType != 0 ? 1 : 0;
  TerrainPassTarget target{Pass, ViewProjection, VertexGrid, kOriginalGrid, TerrainWindow};
  target.reworked = Traits::kReworkedPass;
  SetUpViewProjection(target, view, port);
  BuildScanTables(ScanState, ScanRecords, ScanStepList, port,
                  static_cast<uint16_t>(-view.roll) & kAngleMask);

  const uint8_t* sky = settings.sky ? CurrentSkyImage() : nullptr;
  if (sky != nullptr) {
    DrawSkyImage(Traits::Sky(BlockSize), sky, ViewProjection, Pass.ViewYaw, port, view.roll);
  } else {
    // kept: the 1995 clear writes groups of four bytes, like its sky; the reworked pass
    // clears whole rows.
    ClearView(port, BackgroundColour, Traits::kReworkedPass);
  }
  FillVertexGrid(target, view, settings, port);

  RendererTerrainOutput<Traits> own(*this);
  RunCellPasses(target, settings, TerrainSpy != nullptr ? *TerrainSpy : own);
}

template void GameRenderOriginal::DrawTerrainAndParticles_3C080(const WorldPassView& view);
template void GameRenderNG::DrawTerrainAndParticles_3C080(const WorldPassView& view);
