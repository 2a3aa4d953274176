// The ground under a wizard's castle: a leveller evens the site to the mean of its corners,
// a ground shaper raises every castle level's shape over it, and a marker tells the castle
// that a spell placed it.
#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/collisions.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/footprint_objects.h"
#include "engine/world/terrain_effects.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"

namespace {

constexpr uint16_t kSiteReady = 2;
constexpr int kLevellerSteps = 10;
constexpr int kLevellerSettling = -10;
constexpr int kHighestSite = 220;
constexpr int kGroundSteps = 19;
constexpr int kCaveCeilingClearance = 100;
constexpr uint8_t kTerrainClosed = 0x08;
constexpr uint8_t kKeepBelowClosedAndBuilt = 0x77;
constexpr uint8_t kTerrainKindMask = 0x07;
constexpr uint8_t kLand = 1;
constexpr int kCastleSpellKind = 2;
constexpr int kSpellKinds = 26;
constexpr uint16_t kMarkerTurns = 10;

int32_t Counter(const Thing* thing) { return static_cast<int32_t>(thing->dword_0x10_16); }
void SetCounter(Thing* thing, int32_t value) {
  thing->dword_0x10_16 = static_cast<uint32_t>(value);
}

bool CastleBusy(const Thing* castle) { return castle != nullptr && castle->word_0x30_48 != 0; }

void MarkSiteReady(Thing* castle) {
  if (castle != nullptr) {
    castle->word_0x2E_46 = kSiteReady;
  }
}

template <typename Visit>
void ForEachSquareCell(const FootprintSquare& s, Visit visit) {
  for (int row = 0; row < s.height; ++row) {
    for (int column = 0; column < s.width; ++column) {
      visit(WrappedCell(s.x0 + column, s.y0 + row));
    }
  }
}

// Cells the work marked closed (bit 3) become built on (bit 7) when it is done.
void SealBuiltCells(const FootprintSquare& square) {
  if (IsCave()) {
    return;
  }
  ForEachSquareCell(square, [](int cell) {
    if (MapTerrainPlane[cell] & kTerrainClosed) {
      MapTerrainPlane[cell] = (MapTerrainPlane[cell] & ~kTerrainClosed) | kTerrainBuiltOn;
    }
  });
}

// While the work is under way the cell is marked closed instead of built on (a height edit
// refuses built-on cells); cave levels keep bit 3 for the ceiling.
void OpenBuiltCell(int cell) {
  if (IsCave()) {
    MapTerrainPlane[cell] &= static_cast<uint8_t>(~kTerrainBuiltOn);
  } else {
    MapTerrainPlane[cell] = (MapTerrainPlane[cell] & kKeepBelowClosedAndBuilt) | kTerrainClosed;
  }
}

void RaiseByStep(int cell, int step) {
  // kept: a byte store.
  MapHeightPlane[cell] = static_cast<uint8_t>(MapHeightPlane[cell] + step);
  if (IsCave()) {
    CeilingClearanceRule(cell);
  }
}

// --- The leveller ---

FootprintSquare LevellerSquare(const Thing* thing) {
  const FootprintShape shape = ShapeOfThing(thing);
  // kept: a quarter of the size in the 320 x 200 mode where the other footprints take half.
  const int shift = ScreenMode == 1 ? 2 : 0;
  return SquareAround(thing, shape.fullWidth >> shift, shape.fullHeight >> shift);
}

int OutsideCornersMean(const FootprintSquare& s) {
  auto height = [](int x, int y) { return MapHeightPlane[WrappedCell(x, y)]; };
  const int left = s.x0 - 1, right = s.x0 + s.width + 1;
  const int top = s.y0 - 1, bottom = s.y0 + s.height + 1;
  return (height(right, top) + height(left, top) + height(right, bottom) + height(left, bottom)) >>
         2;
}

void FinishLevelling(Thing* leveller, const FootprintSquare& square) {
  if (Thing* castle = FollowedThing(leveller->word_0x28_40)) {
    castle->word_0x2E_46 = kSiteReady;
    castle->axis_0x9A_154x.z = static_cast<uint16_t>(leveller->word_0x2E_46 * 32);
  }
  const Axis3D& at = leveller->array_0x4C_76;
  SmoothFrame((at.x + 128) >> 8, (at.y + 128) >> 8, square.height / 2, square.width / 2, 3);
  MarkThingDead(leveller);
}

// --- The ground shaper ---

constexpr int kScratchSide = 255;
// The height each cell of the castle's square still has to rise, by row.
std::array<int16_t, kScratchSide * kScratchSide> ShapeScratchGrid;

int CastleLevel(const Thing* shaper) { return static_cast<int8_t>(shaper->byte_0x46_70); }

void RecordLevelShapes(Thing* shaper, const FootprintSquare& site, int counter) {
  const int z32 = shaper->array_0x4C_76.z >> 5;
  const bool kills = (shaper->struct_byte_0xc_12_15 & kEffectNoDamageScan) != 0;
  const bool paints = counter % 7 == 0 || counter == 1;
  for (int k = 1; k <= CastleLevel(shaper); ++k) {
    const FootprintShape shape = FootprintShapeAt(static_cast<unsigned>(k));
    if (shape.data == nullptr) {
      continue;
    }
    ForEachFootprintCell(shape, SquareOf(shaper, shape), [&](const FootprintCell& c) {
      if (kills) {
        // kept: the ground kills only when its "no damage scan" flag is set.
        KillCreaturesOnCell(c.cell, shaper->word_0x1A_26);
      }
      const int gx = (c.x - site.x0) & 255, gy = ((c.cell >> 8) - site.y0) & 255;
      // mend: a level wider than the castle's own wrote outside the site's grid.
      if (c.offset != kFootprintKeeps && gx < site.width && gy < site.height) {
        ShapeScratchGrid[gy * site.width + gx] =
            static_cast<int16_t>(c.offset + z32 - MapHeightPlane[c.cell]);
      }
      if (paints && c.code != kFootprintKeeps) {
        PaintFeatureTile(7, c.cell, c.code, counter % 7);
      }
    });
  }
}

void RaiseSiteCells(const FootprintSquare& site, int counter) {
  for (int gy = 0; gy < site.height; ++gy) {
    for (int gx = 0; gx < site.width; ++gx) {
      const int delta = ShapeScratchGrid[gy * site.width + gx];
      if (delta == 0) {
        continue;
      }
      const int cell = WrappedCell(site.x0 + gx, site.y0 + gy);
      if (MapHeightPlane[cell] == 0 || IsWaterTile(MapTilePlane[cell])) {
        MapTerrainPlane[cell] = (MapTerrainPlane[cell] & ~kTerrainKindMask) | kLand;
        ReTileRect(cell, cell);
      }
      MapHeightPlane[cell] = static_cast<uint8_t>(MapHeightPlane[cell] + delta / counter);
      if (counter == 1) {
        OpenBuiltCell(cell);
      }
    }
  }
}

void ShapeSite(Thing* shaper, int counter) {
  const FootprintShape shape = CastleLevel(shaper) < 0 ? FootprintShape{} : ShapeOfThing(shaper);
  const FootprintSquare site = SquareOf(shaper, shape);
  std::fill_n(ShapeScratchGrid.begin(), site.width * site.height, int16_t{0});
  RecordLevelShapes(shaper, site, counter);
  RaiseSiteCells(site, counter);
  if (IsCave()) {
    const int z32 = shaper->array_0x4C_76.z >> 5;
    ForEachSquareCell(site, [&](int cell) {
      const int wanted =
          std::min(std::max<int>(MapHeightPlane[cell], z32) + kCaveCeilingClearance, 255);
      if (MapLimitPlane[cell] < wanted) {
        MapLimitPlane[cell] =
            static_cast<uint8_t>(MapLimitPlane[cell] + (wanted - MapLimitPlane[cell]) / counter);
      }
      CeilingClearanceRule(cell);
    });
  } else if (counter == 2) {
    ForEachSquareCell(
        site, [](int cell) { MapTerrainPlane[cell] &= static_cast<uint8_t>(~kTerrainClosed); });
  }
}

}  // namespace

void UpdateSiteLeveller(Thing* thing) {
  const FootprintSquare square = LevellerSquare(thing);
  if (FirstEffectTurn(thing)) {
    SetCounter(thing, kLevellerSteps);
    thing->word_0x2E_46 = static_cast<uint16_t>(thing->array_0x4C_76.z >> 5);
    thing->word_0x2A_42 = static_cast<uint16_t>(std::min(OutsideCornersMean(square), kHighestSite));
    if (thing->word_0x2A_42 == thing->word_0x2E_46) {
      SetCounter(thing, 0);
    }
    return;
  }
  const int32_t counter = Counter(thing);
  // mend: the castle, owner and spell-book indexes come from saves too; one past the table
  // named memory past the things. Such a step is skipped.
  if (CastleBusy(FollowedThing(thing->word_0x28_40)) || counter == 0) {
    FinishLevelling(thing, square);
    return;
  }
  const int step =
      (static_cast<int16_t>(thing->word_0x2A_42) - static_cast<int16_t>(thing->word_0x2E_46)) /
      counter;
  thing->word_0x2E_46 = static_cast<uint16_t>(thing->word_0x2E_46 + step);
  if (counter == 1) {
    ForEachSquareCell(square, [&](int cell) {
      OpenBuiltCell(cell);
      RaiseByStep(cell, step);
    });
    SetCounter(thing, kLevellerSettling);
  } else if (counter == -1) {
    SealBuiltCells(square);
    SetCounter(thing, 0);
  } else if (counter < 1) {
    SetCounter(thing, counter + 1);
  } else {
    ForEachSquareCell(square, [&](int cell) { RaiseByStep(cell, step); });
    SetCounter(thing, counter - 1);
  }
}

void UpdateCastleGround(Thing* thing) {
  if (FirstEffectTurn(thing)) {
    SetCounter(thing, kGroundSteps);
  }
  Thing* castle = FollowedThing(thing->word_0x28_40);
  int32_t counter = Counter(thing);
  if (counter > 0) {
    counter -= 1;
    if (counter == 0) {
      counter = thing->byte_0x3B_59 != 0 ? -25 : -1;
    }
    SetCounter(thing, counter);
    if (counter > 0 && !CastleBusy(castle)) {
      ShapeSite(thing, counter);
    }
    return;
  }
  SetCounter(thing, counter + 1);
  if (counter + 1 == 0) {
    const FootprintShape shape = CastleLevel(thing) < 0 ? FootprintShape{} : ShapeOfThing(thing);
    SealBuiltCells(SquareOf(thing, shape));
    MarkSiteReady(castle);
    MarkThingDead(thing);
  }
}

void UpdateCastleMarker(Thing* thing) {
  thing->dword_0x10_16 += 1;
  if (LifeRanOut(thing)) {
    return;
  }
  StepEffectFrame(thing);
  const Thing& owner = ThingAtIndex(thing->word_0x1A_26);
  const WizardRecord* wizard = owner.dword_0xA4_164x;
  if (FirstEffectTurn(thing) && wizard != nullptr) {
    Thing* castle = FollowedThing(wizard->CastleEntityIndex_0x3A_58);
    if (castle != nullptr && BoxesOverlap(thing, castle)) {
      castle->str_0x5E_94.word_0x80_128 = thing->word_0x1A_26;
      castle->str_0x5E_94.word_0x7C_124 = kMarkerTurns;
      MarkThingDead(thing);
      return;
    }
  }
  const uint16_t book =
      wizard != nullptr ? wizard->str_611.array_0x333_819x.SpellEnabled[kCastleSpellKind] : 0;
  if (Thing* spell = book != 0 ? FollowedThing(book) : nullptr) {
    spell->word_0x2E_46 = 0;
    if (thing->word_0x2C_44 != 0) {
      // mend: the marker's own model (43) named a spell kind past the 26 of the spell table.
      if (thing->subtype_0x40_64 < kSpellKinds) {
        ActorServices.setSpellThingLevel(thing, static_cast<int16_t>(thing->word_0x2C_44) - 1);
      }
      thing->word_0x2C_44 = 0;
    }
  }
  MarkThingDead(thing);
}
