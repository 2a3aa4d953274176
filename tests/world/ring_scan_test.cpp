// The ring scan: the table built from SEARCH.DAT, the slot pool and the visiting order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/map_cells.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/game_main.h"
#include "engine/shell/shell_services.h"
#include "engine/world/ring_scan.h"
#include "tests/support/game_tree.h"
#include "tests/support/headless_game.h"
#include "tests/support/log_capture.h"
#include "tests/support/rnc_pack.h"
#include "tests/support/search_dat_writer.h"
#include "tests/support/temp_dir.h"

namespace {

// A cell offset from the scan centre; the defaulted equality lets whole visit sequences be
// compared with EXPECT_EQ.
struct Offset {
  int dx, dy;
  bool operator==(const Offset&) const = default;
};

// Lets gtest print offsets as (dx, dy) when sequences differ.
void PrintTo(const Offset& offset, std::ostream* out) {
  *out << "(" << offset.dx << ", " << offset.dy << ")";
}

// ASSERT_TRUE in a void helper only returns from the helper, so a refused build is reported as a
// failure but the calling test still runs on with whatever table was there.
void BuildFrom(const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(BuildRingOffsetTable(bytes.data(), bytes.size()));
}

// The offsets of ring r in table order, straight from the grid: rows outer, columns inner,
// from the centre cell (column, row).
std::vector<Offset> RingFromGrid(const std::vector<uint8_t>& grid, int ring,
                                 Offset centre = {16, 16}) {
  std::vector<Offset> offsets;
  for (int row = 0; row < 32; ++row) {
    for (int column = 0; column < 32; ++column) {
      // The byte is read as signed, so grid values 128..255 come out negative and match no ring
      // from 0 to 31; 0xFF, for instance, reads as -1.
      if (static_cast<int8_t>(grid[row * 32 + column]) == ring) {
        // The offset is relative to the centre: with the default centre (16, 16), the cell at
        // column 16, row 16 gives (0, 0).
        offsets.push_back({column - centre.dx, row - centre.dy});
      }
    }
  }
  return offsets;
}

// Runs a scan to its end; what it visited.
std::vector<Offset> Scan(int first, int last) {
  // Slot 0 means the scan was refused, so a real scan always gets a slot from 1 up.
  const int slot = BeginRingScan(first, last);
  EXPECT_NE(slot, 0);
  std::vector<Offset> visited;
  RingOffsetEntry offset;
  while (StepRingScan(slot, offset)) {
    visited.push_back({offset.dx, offset.dy});
    // No scan can list more entries than the grid has cells, so this bound turns a scan that never
    // ends into a failure instead of a hang.
    if (visited.size() > kSearchDatBytes) {
      ADD_FAILURE() << "the scan does not end";
      break;
    }
  }
  // A finished scan leaves its slot's currentRing at -1, which is what lets the pool hand the slot
  // out again.
  EXPECT_EQ(RingScanSlots[slot].currentRing, -1);
  return visited;
}

// Takes the first list by value and appends the second to that copy.
std::vector<Offset> Joined(std::vector<Offset> a, const std::vector<Offset>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A scan never visits the last entry of its last ring, so expected sequences drop it here.
std::vector<Offset> WithoutLast(std::vector<Offset> offsets) {
  offsets.pop_back();
  return offsets;
}

// The slot pool and the ring table are globals, so each test starts from the default table and
// ends every slot afterwards; this keeps one test's scans from filling the pool for the next.
class RingScanTest : public testing::Test {
 protected:
  void SetUp() override { BuildFrom(grid_); }
  void TearDown() override {
    for (int slot = 1; slot < kRingScanSlots; ++slot) {
      EndRingScan(slot);
    }
  }
  std::vector<uint8_t> grid_ = SearchDatBytes();
};

TEST_F(RingScanTest, TheLowestFreeSlotIsTakenAndAFullPoolChangesNothing) {
  // Slots are handed out lowest free first, starting at 1.
  EXPECT_EQ(BeginRingScan(0, 3), 1);
  EXPECT_EQ(BeginRingScan(0, 3), 2);
  EXPECT_EQ(BeginRingScan(0, 3), 3);
  EndRingScan(1);
  EXPECT_EQ(BeginRingScan(0, 3), 1);
  // Takes every remaining slot from 4 upwards, so the pool is full.
  for (int slot = 4; slot < kRingScanSlots; ++slot) {
    EXPECT_EQ(BeginRingScan(2, 5), slot);
  }
  // The snapshot shows that a refused start writes nothing into any slot.
  RingScanSlot before[kRingScanSlots];
  std::memcpy(before, RingScanSlots, sizeof before);
  EXPECT_EQ(BeginRingScan(0, 3), 0);
  EXPECT_EQ(std::memcmp(before, RingScanSlots, sizeof before), 0);
  // A scan that runs to its end frees its slot for the next one.
  RingOffsetEntry offset;
  // Slot 42 was started on rings 2 to 5 in the loop above; stepping it until StepRingScan returns
  // false frees it, so the next start gets it back.
  while (StepRingScan(42, offset)) {
  }
  EXPECT_EQ(BeginRingScan(0, 3), 42);
}

TEST_F(RingScanTest, FirstRingOutsideTheTableGetsNoSlot) {
  for (int first : {-1, 32, 1000}) {
    EXPECT_EQ(BeginRingScan(first, 31), 0) << first;
  }
  // The three refusals took no slot, so slot 1 is still the lowest free one.
  EXPECT_EQ(BeginRingScan(0, 0), 1);  // no slot was taken by the refusals
}

// One visiting case: its name becomes the test name, and the expected offsets are computed from
// the same grid the table was built from.
struct VisitCase {
  const char* name;
  int first, last;
  std::function<std::vector<Offset>(const std::vector<uint8_t>& grid)> expected;
};

void PrintTo(const VisitCase& c, std::ostream* out) { *out << c.name; }

// Each parameter runs on the fixture, so every case starts from the default table and an empty
// pool.
class RingScanVisits : public RingScanTest, public testing::WithParamInterface<VisitCase> {};

TEST_P(RingScanVisits, InTableOrderLeavingOutTheLastEntryOfTheLastRing) {
  EXPECT_EQ(Scan(GetParam().first, GetParam().last), GetParam().expected(grid_));
}

const VisitCase kVisitCases[] = {
    {"RingsTwoToThree", 2, 3,
     [](const auto& grid) {
       // All of ring 2, then ring 3 without its last entry.
       return Joined(RingFromGrid(grid, 2), WithoutLast(RingFromGrid(grid, 3)));
     }},
    {"SingleEntryRingVisitsNothing", 0, 0, [](const auto&) { return std::vector<Offset>{}; }},
    {"CentreAndRingOne", 0, 1,
     [](const auto& grid) {
       // Ring 0 is the centre alone, so this gives the centre, then ring 1 without its last entry.
       return Joined(RingFromGrid(grid, 0), WithoutLast(RingFromGrid(grid, 1)));
     }},
    {"EmptyRingsVisitNothing", 17, 31, [](const auto&) { return std::vector<Offset>{}; }},
    // Ring 16 is the last ring with entries; the scan's last ring is empty and loses nothing.
    {"EmptyLastRingsArePassedOver", 16, 20,
     [](const auto& grid) { return RingFromGrid(grid, 16); }},
    {"LastRingAboveTheTableEndsAfterRing31", 15, 1000,
     [](const auto& grid) { return Joined(RingFromGrid(grid, 15), RingFromGrid(grid, 16)); }},
    {"LastBeforeFirstScansTheFirstRingOnly", 3, 1,
     [](const auto& grid) { return WithoutLast(RingFromGrid(grid, 3)); }},
};

// gtest requires generated names to be identifiers, which is why the case names have no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, RingScanVisits, testing::ValuesIn(kVisitCases),
                         [](const testing::TestParamInfo<VisitCase>& info) {
                           return info.param.name;
                         });

// Centred on a cell at the map's edge, the scan must reach a cell across the opposite edge, and
// every cell index must stay inside the map.
TEST_F(RingScanTest, OffsetsWrapAtTheMapEdges) {
  std::vector<int> cells;
  const int slot = BeginRingScan(1, 2);
  RingOffsetEntry offset;
  while (StepRingScan(slot, offset)) {
    cells.push_back(RingScanCell(255, 0, offset));
  }
  EXPECT_NE(std::find(cells.begin(), cells.end(), CellIndex(0, 255)), cells.end());
  for (int cell : cells) {
    EXPECT_LT(cell, kMapCells);
  }
}

TEST_F(RingScanTest, EveryRingFullReadsNothingPastTheTable) {
  // Ring = column: 32 rings of 32 entries; the centre is the first cell of ring 0 in row
  // order, the grid's top-left cell.
  const std::vector<uint8_t> grid = SearchDatBytes([](int dx, int) { return dx + 16; });
  BuildFrom(grid);
  std::vector<Offset> all;
  for (int ring = 0; ring < 32; ++ring) {
    all = Joined(all, RingFromGrid(grid, ring, {0, 0}));
  }
  // The last ring is clamped to 31, so the scan visits all 1024 cells but the last one: 1023
  // entries, with no read past ring 31.
  EXPECT_EQ(Scan(0, 1000), WithoutLast(all));
}

TEST_F(RingScanTest, ValuesAboveRing31AndNegativeValuesAreNeverListed) {
  BuildFrom(SearchDatBytes([](int dx, int dy) {
    if (dx == 0 && dy == 0) {
      return 0;
    }
    return dx < 0 ? -1 - (dy + 16) : 32 + 3 * (dy + 16);  // -1..-32 and 32..125
  }));
  // Summing the counts of all 32 ring records gives 1, because only the centre holds a value from
  // 0 to 31.
  int listed = 0;
  for (const RingRecord& ring : RingOffsetTable) {
    listed += ring.count;
  }
  EXPECT_EQ(listed, 1);
  // Ring 0 has only the centre, and the scan drops the last entry of its last ring, so nothing is
  // visited.
  EXPECT_EQ(Scan(0, 0), std::vector<Offset>{});
  EXPECT_EQ(Scan(0, 31),
            (std::vector<Offset>{{0, 0}}));  // the last ring, 31, is empty and loses nothing
}

// --- SEARCH.DAT as the start-up reads it ------------------------------------------------

struct SearchFileCase {
  const char* name;
  std::function<SearchDatFile()> file;  // none written when the path is empty
  // Whether BuildRingOffsetTable is expected to accept the loaded bytes.
  bool builds;
};

// 1023 bytes, one short of the grid.
std::vector<uint8_t> TruncatedGrid() {
  std::vector<uint8_t> bytes = SearchDatBytes();
  bytes.pop_back();
  return bytes;
}

// A build is refused for a missing or short file, and for grids with no ring-0 cell or with every
// value above 31. A packed file loads through LoadPackedFile. The lower-case case expects the load
// of the upper-case path to find search.dat.
const SearchFileCase kSearchFileCases[] = {
    {"Square", [] { return SearchDatFile{}; }, true},
    {"Missing", [] { return SearchDatFile{.relativePath = ""}; }, false},
    {"OneByteShort", [] { return SearchDatFile{.bytes = TruncatedGrid()}; }, false},
    {"NoRingZero",
     [] { return SearchDatFile{.bytes = SearchDatBytes([](int, int) { return 1; })}; }, false},
    {"AllAboveRing31",
     [] { return SearchDatFile{.bytes = SearchDatBytes([](int, int) { return 40; })}; }, false},
    {"RncPacked", [] { return SearchDatFile{.packed = true}; }, true},
    {"LowerCaseName", [] { return SearchDatFile{.relativePath = "CD_Files/DATA/search.dat"}; },
     true},
    {"LongerFileUsesTheFirst1024Bytes",
     [] {
       SearchDatFile file;
       // The zero bytes past the grid would be extra ring-0 cells; the ring checks below show that
       // only the first 1024 bytes are read.
       file.bytes.resize(4096, 0);  // more ring-0 cells, after the grid
       return file;
     },
     true},
};

void PrintTo(const SearchFileCase& c, std::ostream* out) { *out << c.name; }

class SearchDatFiles : public testing::TestWithParam<SearchFileCase> {};

TEST_P(SearchDatFiles, BuildTheSquareTableOrRefuse) {
  GameTree tree;
  const std::string path = tree.root() + "/CD_Files/DATA/SEARCH.DAT";
  // Clears the default file so the Missing case really loads nothing.
  std::filesystem::remove(path);  // whatever the tree carries by default
  const SearchDatFile file = GetParam().file();
  if (!file.relativePath.empty()) {
    WriteSearchDat(tree, file);
  }
  std::vector<uint8_t> buffer(1000000);
  // A failed load can give a size of zero or below, and that is passed to the build as 0 bytes.
  const int32_t size = LoadPackedFile(path.c_str(), buffer.data(), buffer.size());
  // A refused build leaves the table as it was: the square one built first.
  BuildFrom(SearchDatBytes());
  const bool built =
      BuildRingOffsetTable(buffer.data(), size > 0 ? static_cast<std::size_t>(size) : 0);
  EXPECT_EQ(built, GetParam().builds);
  // Whether the build was accepted or refused, the table must match the default grid's: its rings
  // 0 and 1, 63 entries in ring 16 and none in ring 17.
  EXPECT_EQ(Scan(0, 1), WithoutLast(Joined(RingFromGrid(SearchDatBytes(), 0),
                                           RingFromGrid(SearchDatBytes(), 1))));
  EXPECT_EQ(RingOffsetTable[16].count, 63);
  EXPECT_EQ(RingOffsetTable[17].count, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchDatFiles, testing::ValuesIn(kSearchFileCases),
                         [](const testing::TestParamInfo<SearchFileCase>& info) {
                           return info.param.name;
                         });

// The start-up stops with the failure exit and names the file.
TEST(SearchDatAtStartUp, AnUnusableFileStopsTheStartUpNamingIt) {
  HeadlessGame game;
  GameTree tree;
  WriteSearchDat(tree, {.bytes = TruncatedGrid()});
  ScopedEnv home("HOME", tree.home().c_str());
  ScopedLogCapture capture;
  // Stays 0 if the run ends without FatalStop, so the check below fails.
  int code = 0;
  try {
    game.Run();
  } catch (const FatalStop& exit) {
    code = exit.code;
  }
  // -1 is the failure exit the start-up stops with.
  EXPECT_EQ(code, -1);
  EXPECT_TRUE(capture.sink().Contains("The ring table could not be built from " + tree.root() +
                                      "/CD_Files/DATA/SEARCH.DAT; the game cannot start"));
}

}  // namespace
