// The class-14 terrain shapers and markers: the ground gate that raises and lowers a wall
// across the map on command, the cave door that shuts and reopens a passage, the markers that keep
// to the ground, and the spell-experience bonus. Commands find their gate through FindShaperAtCell.
#include <algorithm>
#include <cstdint>

#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/level_loader.h"
#include "engine/shell/data/spell_table.h"
#include "engine/world/collisions.h"
#include "engine/world/create_thing.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/terrain_generator.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"

namespace {

constexpr int16_t kGateSound = 47;
constexpr uint16_t kGateRaised = 48;
constexpr int32_t kPhaseSetUp = 0, kPhaseClose = 1, kPhaseOpen = 2, kPhaseClosed = 3,
                  kPhaseOpened = 4;
constexpr uint8_t kGateTile = 8;
constexpr uint8_t kTerrainClosed = 0x08;
constexpr uint8_t kTerrainProtected = 0x80;
constexpr uint8_t kLandTerrain = 1;
// mend: a saved length (i32) of 70,000 cells walked every cell of the strip hundreds of
// times, seconds per turn; past 256 cells a strip only revisits cells, so it stops there.
constexpr int32_t kLongestGate = 256;

bool IsCave() { return CaveLevel != 0; }

// A gate's cells by (along, across) from its nearest grid point.
class GateCells {
 public:
  explicit GateCells(const Thing* gate)
      : cx_((gate->array_0x4C_76.x + 128) >> 8),
        cy_((gate->array_0x4C_76.y + 128) >> 8),
        alongX_(gate->byte_0x46_70 == 0),
        length_(std::min(static_cast<int32_t>(gate->dword_0x10_16), kLongestGate)) {}

  int Cell(int along, int across) const {
    return alongX_ ? CellIndex(cx_ + along, cy_ + across) : CellIndex(cx_ + across, cy_ + along);
  }
  int L() const { return length_; }

  // Every cell of along `first`..`last` (lengths relative to L by the caller) and across
  // `low`..`high`, along outer.
  template <typename Visit>
  void ForEach(int first, int last, int low, int high, Visit visit) const {
    for (int along = first; along <= last; ++along) {
      for (int across = high; across >= low; --across) {
        visit(Cell(along, across), along, across);
      }
    }
  }

  // kept: the band is not mirrored between the orientations.
  void Protect() const {
    const int low = alongX_ ? -5 : -3, high = alongX_ ? 3 : 5;
    ForEach(-4, length_ + 1, low, high,
            [](int cell, int, int) { MapTerrainPlane[cell] |= kTerrainProtected; });
  }

 private:
  int cx_, cy_;
  bool alongX_;
  int32_t length_;
};

void ShadeCell(int cell) {
  const uint8_t light =
      SlopeLight(MapHeightPlane[CellStep(cell, -1, -1)], MapHeightPlane[CellStep(cell, 1, 1)]);
  MapShadePlane[cell] = ShadeForMapType(light, D41A0_0.str_2FECE.MapType);
}

void ShadeLane(const GateCells& cells) {
  cells.ForEach(-2, cells.L() - 2, 0, 0, [](int cell, int, int) { ShadeCell(cell); });
}

void PaveStrip(const GateCells& cells, int first, int last) {
  cells.ForEach(first, last, -2, 0, [](int cell, int, int) {
    MapTilePlane[cell] = kGateTile;
    MapTerrainPlane[cell] = kLandTerrain;
  });
}

void OpenCeiling(int cell) { MapTerrainPlane[cell] &= static_cast<uint8_t>(~kTerrainClosed); }

void FadeGateSound() {
  if (FrontEndData.soundOn != 0 && FrontEndData.digitalSound != 0) {
    RampSampleVolume(kGateSound, 0, 4, 1);
  }
}

void SetUpGate(Thing* gate) {
  gate->dword_0x10_16 =
      static_cast<uint32_t>(WrappingAdd(static_cast<int32_t>(gate->dword_0x10_16), 1));
  const GateCells cells(gate);
  const int L = cells.L();
  for (const int across : {0, -1}) {
    for (int along = -1; along <= L - 2; ++along) {
      const int cell = cells.Cell(along, across);
      const int next = cells.Cell(along + 1, across);
      if (MapTilePlane[cell] == kGateTile &&
          std::abs(MapHeightPlane[cell] - MapHeightPlane[next]) <= 30) {
        continue;
      }
      MapHeightPlane[cell] = static_cast<uint8_t>(MapHeightPlane[cell] + kGateRaised);
    }
  }
  PaveStrip(cells, -2, L - 2);
  cells.ForEach(-2, L - 1, -2, 1, [](int cell, int, int) {
    if (IsCave()) {
      CeilingClearanceRule(cell);
    } else {
      OpenCeiling(cell);
    }
  });
  ShadeLane(cells);
  cells.Protect();
  gate->word_0x2A_42 = kGateRaised;
  gate->dword_0x8 = kPhaseClosed;
}

void RaiseGate(Thing* gate) {
  if (gate->word_0x2A_42 == kGateRaised) {
    gate->dword_0x8 = kPhaseClosed;
    FadeGateSound();
    return;
  }
  RequestThingSound(static_cast<uint16_t>(ThingIndex(gate)), -1, kGateSound);
  const GateCells cells(gate);
  const int L = cells.L();
  if (gate->word_0x2A_42 == 0) {
    PaveStrip(cells, 1, L - 5);
    if (!IsCave()) {
      cells.ForEach(1, L - 4, -2, 1, [](int cell, int, int) { OpenCeiling(cell); });
    }
    cells.Protect();
  }
  ++gate->word_0x2A_42;
  cells.ForEach(2, L - 5, -1, 0, [](int cell, int, int) {
    ++MapHeightPlane[cell];
    if (IsCave()) {
      CeilingClearanceRule(cell);
    }
  });
  if (gate->word_0x2A_42 == kGateRaised) {
    ShadeLane(cells);
  }
}

void RetileStrip(const GateCells& cells) {
  const int L = cells.L();
  for (int along = 2; along <= L - 6; ++along) {
    int reference = cells.Cell(along, 2);
    if (MapTilePlane[reference] == kGateTile) {
      reference = cells.Cell(along + L / 2, 2);
    }
    for (int across = 1; across >= -2; --across) {
      const int cell = cells.Cell(along, across);
      MapTilePlane[cell] = MapTilePlane[reference];
      MapShadePlane[cell] = 32;
      MapTerrainPlane[cell] = MapTerrainPlane[reference] | kTerrainProtected;
    }
  }
  if (IsCave()) {
    cells.ForEach(2, L - 6, -2, 1, [](int cell, int, int) { CeilingClearanceRule(cell); });
  } else {
    cells.ForEach(2, 2, -2, 1, [](int cell, int, int) { OpenCeiling(cell); });
  }
  cells.Protect();
}

void LowerGate(Thing* gate) {
  if (gate->word_0x2A_42 == 0) {
    gate->dword_0x8 = kPhaseOpened;
    FadeGateSound();
    return;
  }
  RequestThingSound(static_cast<uint16_t>(ThingIndex(gate)), -1, kGateSound);
  const GateCells cells(gate);
  for (int along = 2; along <= cells.L() - 5; ++along) {
    const int middle =
        (MapHeightPlane[cells.Cell(along, -2)] + MapHeightPlane[cells.Cell(along, 1)]) / 2;
    for (const int across : {0, -1}) {
      uint8_t& height = MapHeightPlane[cells.Cell(along, across)];
      if (middle < height) {
        --height;
      }
    }
  }
  if (--gate->word_0x2A_42 == 0) {
    RetileStrip(cells);
  }
}

// --- The cave door ---

// The door's cells: n rows x 2 columns (orientation 0) or 2 rows x n columns around its own
// cell, n = 2 x width + 4.
class DoorCells {
 public:
  explicit DoorCells(const Thing* door)
      : x_(door->array_0x4C_76.x >> 8),
        y_(door->array_0x4C_76.y >> 8),
        alongY_(door->word_0x2C_44 == 0),
        // mend: a width from a save (up to 65,535) made a door of 131,074 cells, walking the
        // map over and over each turn; past 256 cells a door only revisits cells.
        n_(std::min(2 * door->word_0x96_150 + 4, kLongestDoor)) {}

  int Step() const { return n_ / 4; }
  int Centre() const { return CellIndex(x_, y_); }
  int FirstRow() const { return alongY_ ? y_ - n_ / 2 : y_ - 1; }
  int FirstColumn() const { return alongY_ ? x_ - 1 : x_ - n_ / 2; }
  int Rows() const { return alongY_ ? n_ : 2; }
  int Columns() const { return alongY_ ? 2 : n_; }
  // The cell `offset` from the centre along the door's long axis.
  int AlongAxis(int offset) const {
    return alongY_ ? CellIndex(x_, y_ + offset) : CellIndex(x_ + offset, y_);
  }
  // Row by row, each with its three reference cells (on its row, or for a door along x on
  // its column, counted from the door's first column or row).
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (int row = FirstRow(); row < FirstRow() + Rows(); ++row) {
      for (int column = FirstColumn(); column < FirstColumn() + Columns(); ++column) {
        const int cell = CellIndex(column, row);
        if (alongY_) {
          const int start = FirstColumn();
          visit(cell, CellIndex(start - 1, row), CellIndex(start + 2, row),
                CellIndex(start + 3, row));
        } else {
          const int start = FirstRow();
          visit(cell, CellIndex(column, start - 1), CellIndex(column, start + 2),
                CellIndex(column, start + 3));
        }
      }
    }
  }

 private:
  static constexpr int kLongestDoor = 256;
  int x_, y_;
  bool alongY_;
  int n_;
};

bool Closed(int cell) { return (MapTerrainPlane[cell] & kTerrainClosed) != 0; }
void SetClosedByHeights(int cell) {
  if (MapHeightPlane[cell] >= MapLimitPlane[cell]) {
    MapTerrainPlane[cell] |= kTerrainClosed;
  } else {
    OpenCeiling(cell);
  }
}

// The nearest closed cell from the centre towards `direction` along the axis; -1 when none
// lies within one turn of the map.
int NearestWall(const DoorCells& cells, int direction) {
  for (int offset = 1; offset < 256; ++offset) {
    const int cell = cells.AlongAxis(direction * offset);
    if (Closed(cell)) {
      return cell;
    }
  }
  return -1;
}

void SetUpDoor(Thing* door) {
  door->dword_0x8 = kPhaseOpened;
  const DoorCells cells(door);
  const int low = NearestWall(cells, -1), high = NearestWall(cells, 1);
  // The door's z is a cell height: the mean of the walls' floors. Without a wall on both
  // sides it stays as it is.
  if (low >= 0 && high >= 0) {
    door->array_0x4C_76.z = static_cast<uint16_t>((MapHeightPlane[low] + MapHeightPlane[high]) / 2);
  }
  cells.ForEach([](int cell, int, int, int) { MapTerrainPlane[cell] |= kTerrainProtected; });
}

// `value` moved by at most `step` towards `goal`; true when it changed.
bool MoveToward(uint8_t& value, int goal, int step) {
  const int next = value < goal ? std::min(value + step, goal) : std::max(value - step, goal);
  const bool changed = next != value;
  value = static_cast<uint8_t>(next);
  return changed;
}

void CloseDoor(Thing* door) {
  RequestThingSound(static_cast<uint16_t>(ThingIndex(door)), -1, kGateSound);
  const DoorCells cells(door);
  const int step = cells.Step(), z = door->array_0x4C_76.z;
  const int centre = cells.Centre();
  const int floorGoal = std::min(std::max(MapHeightPlane[centre] + 1 + step, 0), z);
  const int ceilingGoal = std::min(std::max(MapLimitPlane[centre] - step - 1, z), 254);
  bool changed = false;
  cells.ForEach([&](int cell, int, int, int) {
    if (!Closed(cell)) {
      if (MapHeightPlane[cell] < floorGoal) {
        changed |= MoveToward(MapHeightPlane[cell], floorGoal, step);
      }
      if (MapLimitPlane[cell] > ceilingGoal) {
        changed |= MoveToward(MapLimitPlane[cell], ceilingGoal, step);
      }
    }
    SetClosedByHeights(cell);
  });
  if (!changed) {
    door->dword_0x8 = kPhaseClosed;
    FadeGateSound();
  }
}

// The level a reference row gives: the mean of a and b when they are close, else b when a
// and c differ, else a.
int ReferenceGoal(int a, int b, int c) {
  if (std::abs(a - b) < 5) {
    return (a + b) / 2;
  }
  return std::abs(a - c) > 4 ? b : a;
}

void OpenDoor(Thing* door) {
  RequestThingSound(static_cast<uint16_t>(ThingIndex(door)), -1, kGateSound);
  const DoorCells cells(door);
  const int step = cells.Step();
  bool changed = false;
  cells.ForEach([&](int cell, int a, int b, int c) {
    const int floorGoal = ReferenceGoal(MapHeightPlane[a], MapHeightPlane[b], MapHeightPlane[c]);
    const int ceilingGoal = ReferenceGoal(MapLimitPlane[a], MapLimitPlane[b], MapLimitPlane[c]);
    if (MapHeightPlane[cell] > floorGoal) {
      changed |= MoveToward(MapHeightPlane[cell], floorGoal, step);
    }
    if (MapLimitPlane[cell] < ceilingGoal) {
      changed |= MoveToward(MapLimitPlane[cell], ceilingGoal, step);
    }
    SetClosedByHeights(cell);
  });
  if (!changed) {
    door->dword_0x8 = kPhaseOpened;
    FadeGateSound();
  }
}

void KeepToGround(Thing* thing) {
  Axis3D& at = thing->array_0x4C_76;
  at.z = static_cast<uint16_t>(TerrainHeightAt(at.x, at.y));
}

constexpr uint8_t kNoSpellLevelUpdate = 0x04;
constexpr int16_t kBonusSound = 63;
constexpr uint32_t kBonusExperience = 4;
constexpr uint32_t kBonusExperienceMultiplayer = 50;
constexpr uint32_t kCastleSpellCap = 7;
constexpr uint8_t kCheatsAllowed = 0x80;  // GameModeFlags byte 1

void GiveBonus(WizardRecord& record) {
  SpellBook& book = record.str_611;
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    if (book.array_0x333_819x.SpellEnabled[kind] != 0) {
      book.spellsExperience_0x2CB_715x[kind] +=
          MultiplayerGame() ? kBonusExperienceMultiplayer : kBonusExperience;
    }
  }
  if (!(GameModeFlags[1] & kCheatsAllowed)) {
    // kept: the castle spell's experience is cut to 7 even when it was higher before.
    const uint32_t experience = book.spellsExperience_0x2CB_715x[2];
    book.spellsExperience_0x2CB_715x[2] = std::min(experience, kCastleSpellCap);
  }
  // kept: the sound names the local player's index as its thing.
  RequestThingSound(D41A0_0.LevelIndex_0xc, -1, kBonusSound);
  if (MultiplayerGame()) {
    ActorServices.spellsRefreshAll();
  } else {
    ActorServices.spellsRefreshLocal(0, 1);
  }
}

}  // namespace

Thing* FindShaperAtCell(Thing* thing) {
  const Axis3D& at = thing->array_0x4C_76;
  // kept: the cell one up and left of the nearest grid point, (x - 128) >> 8, not (x + 128).
  const int cell = CellIndex((at.x - 128) >> 8, (at.y - 128) >> 8);
  return FindThingInCell(cell, [](const Thing* candidate) {
    return candidate->type_0x3F_63 == 14 &&
           (candidate->subtype_0x40_64 == 1 || candidate->subtype_0x40_64 == 2);
  });
}

void GroundGateState_23AF60(Thing* gate) {
  switch (gate->dword_0x8) {
    case kPhaseSetUp:
      SetUpGate(gate);
      break;
    case kPhaseClose:
      RaiseGate(gate);
      break;
    case kPhaseOpen:
      LowerGate(gate);
      break;
    default:
      break;
  }
}

void CaveDoorState_23C100(Thing* door) {
  switch (door->dword_0x8) {
    case kPhaseSetUp:
      SetUpDoor(door);
      break;
    case kPhaseClose:
      CloseDoor(door);
      break;
    case kPhaseOpen:
      OpenDoor(door);
      break;
    default:
      break;
  }
}

void LevelEndMarkerAState_23AC40(Thing* marker) { KeepToGround(marker); }
void LevelEndMarkerBState_23AC60(Thing* marker) { KeepToGround(marker); }

void SpellBonusState_23AC80(Thing* bonus) {
  if (LevelRunFlags & kNoSpellLevelUpdate) {
    bonus->struct_byte_0xc_12_15 |= kThingHidden | kThingDead;
    return;
  }
  KeepToGround(bonus);
  ForEachInList(TurnThingLists[kTurnListLivingPlayers], [&](Thing* wizard) {
    if (wizard->subtype_0x40_64 != 0 || wizard->dword_0x8 < 0 || !BoxesOverlap(wizard, bonus)) {
      return;
    }
    WizardRecord* record = wizard->dword_0xA4_164x;
    // The shared record of no player is never written.
    if (record != nullptr && record != &UnownedPlayerRecord &&
        record->playerColorIndex_0x38_56 == D41A0_0.LevelIndex_0xc) {
      GiveBonus(*record);
    }
    MarkThingDead(bonus);
  });
}
