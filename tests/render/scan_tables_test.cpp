// The rolled-sprite scan tables: the listed angles, and every angle on several view sizes
// against a 64-bit model of the staircase.
#include "engine/render/scan_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "tests/support/log_capture.h"

namespace {

// Holds everything BuildScanTables fills; 811 records is the capacity, as the 812-wide view below
// is refused.
struct Tables {
  ScanStateRecord state;
  std::array<ScanRecord, 811> records{};
  std::array<int32_t, 811> steps{};
};

// Only width, height and pitch are set; the other fields keep their defaults.
ViewPortRecord View(uint16_t width, uint16_t height, int32_t pitch) {
  ViewPortRecord view;
  view.ViewWidth = width;
  view.ViewHeight = height;
  view.ViewPitch = pitch;
  return view;
}

// c is the angle: 2048 units make a full turn, 256 per octant, so c >> 8 indexes kRules.
void Build(Tables& t, const ViewPortRecord& view, uint16_t c) {
  BuildScanTables(t.state, t.records, t.steps, view, c);
}

TEST(ScanTables, ListedAngles) {
  Tables t;
  const ViewPortRecord view = View(320, 200, 640);
  Build(t, view, 0);
  EXPECT_EQ(t.state.Octant, 0);
  EXPECT_EQ(t.state.Slope, 0);
  EXPECT_EQ(t.state.StepCount, 0);
  EXPECT_EQ(t.state.LastStep, -1);
  // At angle 0 records run along the 320 columns, so each offset is its index and the cross step
  // is the pitch.
  EXPECT_EQ(t.state.CrossStep, 640);
  EXPECT_EQ(t.state.Along, 320);
  EXPECT_EQ(t.state.Across, 200);
  EXPECT_EQ(t.state.WidthPlusHeight, 520);
  for (int i = 0; i < 320; ++i) {
    ASSERT_EQ(t.records[i].Offset, i);
    ASSERT_EQ(t.records[i].Delta, i == 0 ? 0 : 1);
  }

  Build(t, view, 256);
  EXPECT_EQ(t.state.Octant, 1);
  // At 256, the diagonal, every record steps, so record i lies at i * (640 + 1), and 320 - 200
  // leaves 120 across.
  EXPECT_EQ(t.state.Slope, 65536);
  EXPECT_EQ(t.state.Along, 200);
  EXPECT_EQ(t.state.StepCount, 200);
  EXPECT_EQ(t.state.LastStep, 199);
  EXPECT_EQ(t.state.AcrossMinusSteps, 120);
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(t.records[i].Offset, i * 641);
    ASSERT_EQ(t.records[i].StepsBefore, i);
    ASSERT_EQ(t.steps[i], i + 1);
  }

  Build(t, view, 512);
  EXPECT_EQ(t.state.Octant, 2);
  EXPECT_EQ(t.state.StepCount, 0);
  EXPECT_EQ(t.state.CrossStep, -1);
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(t.records[i].Offset, i * 640);
  }

  Build(t, view, 1024);
  EXPECT_EQ(t.state.Octant, 4);
  EXPECT_EQ(t.state.CrossStep, -640);
  for (int i = 0; i < 320; ++i) {
    ASSERT_EQ(t.records[i].Offset, -i);
  }
}

// Per octant: records along columns, base and extra step (units of 1 and of the pitch).
struct OctantRule {
  bool columns;
  int base1, baseP, extra1, extraP;
};
// Octant 1, rows with base pitch and extra +1, gives the 641 per record seen at angle 256.
constexpr OctantRule kRules[8] = {{true, 1, 0, 0, 1},   {false, 0, 1, 1, 0},  {false, 0, 1, -1, 0},
                                  {true, -1, 0, 0, 1},  {true, -1, 0, 0, -1}, {false, 0, -1, -1, 0},
                                  {false, 0, -1, 1, 0}, {true, 1, 0, 0, -1}};

TEST(ScanTables, EveryAngleMatchesTheStaircaseModel) {
  struct Size {
    uint16_t width, height;
  };
  // The 1 x 1 and 640 x 1 sizes cover views with a single record across or along.
  for (const Size size : {Size{320, 200}, Size{640, 480}, Size{1, 1}, Size{640, 1}}) {
    const int32_t pitch = 1000;
    const ViewPortRecord view = View(size.width, size.height, pitch);
    Tables t;
    for (int c = 0; c < 2048; ++c) {
      Build(t, view, static_cast<uint16_t>(c));
      const OctantRule& rule = kRules[c >> 8];
      const int32_t n = rule.columns ? size.width : size.height;
      // The diagonals are angles 256, 768, 1280 and 1792, where the slope is exactly 65536.
      const bool diagonal = c % 512 == 256;
      const int64_t slope = t.state.Slope;
      ASSERT_EQ(t.state.Along, n);
      ASSERT_TRUE(diagonal ? slope == 65536 : (slope >= 0 && slope < 65536)) << c;
      std::vector<int32_t> stepping;
      for (int32_t i = 0; i < n; ++i) {
        // Record i steps off the diagonals when (i + 1) t and i t lie in different 65,536s.
        const bool steps = diagonal || (i >= 1 && ((i + 1) * slope) >> 16 != (i * slope) >> 16);
        const ScanRecord& record = t.records[i];
        ASSERT_EQ(record.StepsBefore, static_cast<int32_t>(stepping.size()))
            << "c " << c << " record " << i;
        ASSERT_EQ(record.Offset, i * (rule.base1 + rule.baseP * pitch) +
                                     record.StepsBefore * (rule.extra1 + rule.extraP * pitch))
            << "c " << c << " record " << i;
        ASSERT_EQ(record.Delta, i == 0 ? 0 : record.Offset - t.records[i - 1].Offset);
        if (steps) {
          // Step entries hold the record index plus one, matching steps[i] == i + 1 at angle 256.
          stepping.push_back(i + 1);
        }
      }
      ASSERT_EQ(t.state.StepCount, static_cast<int32_t>(stepping.size())) << c;
      ASSERT_EQ(t.state.MinusStepCount, -t.state.StepCount);
      ASSERT_EQ(t.state.LastStep, t.state.StepCount - 1);
      ASSERT_EQ(std::vector<int32_t>(t.steps.begin(), t.steps.begin() + t.state.StepCount),
                stepping)
          << c;
    }
  }
}

// A view needing more records than the tables hold is refused with a log line.
TEST(ScanTables, TooManyRecordsAreRefused) {
  ScopedLogCapture log;
  Tables t;
  // The value 7 shows which records the refused build leaves untouched.
  t.records.fill(ScanRecord{7, 7, 7});
  // At angle 0, width 812 needs 812 records, one more than the 811 held.
  Build(t, View(812, 10, 812), 0);
  EXPECT_EQ(t.state.Along, 0);
  EXPECT_EQ(t.state.StepCount, 0);
  EXPECT_EQ(t.records[0].Offset, 7);
  bool logged = false;
  for (const std::string& line : log.sink().Lines()) {
    logged |= line.find("812 records needed") != std::string::npos;
  }
  EXPECT_TRUE(logged);
}

}  // namespace
