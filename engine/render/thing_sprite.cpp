#include "engine/render/thing_sprite.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/render/reciprocal_division.h"
#include "engine/render/view_port.h"
#include "engine/render/wrapping_math.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/data/level_textures.h"

namespace {

// A source side this long wraps its 16.16 position and reads outside the image.
constexpr int32_t kSideLimit = 32768;
constexpr int32_t kHighestTiltedMode = 8;
constexpr int32_t kHighestUprightMode = 7;
constexpr uint8_t kWizardClass = 3;

int32_t ShiftLeft16(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 16); }

// What the drawing modes combine a source pixel with besides the screen pixel.
struct ModeInputs {
  const uint8_t* table;     // ColourLookupBlock
  const uint8_t* shadeRow;  // its row Shade >> 8
  uint8_t colour;           // the low byte of Colour
};

template <int kMode>
inline uint8_t Combine(const ModeInputs& in, uint8_t v, uint8_t d) {
  const auto blend = [&](uint8_t a, uint8_t b) { return in.table[(64 + a) * 256 + b]; };
  if constexpr (kMode == 0) {
    return v;
  } else if constexpr (kMode == 1) {
    return in.shadeRow[v];
  } else if constexpr (kMode == 2) {
    return blend(v, d);
  } else if constexpr (kMode == 3) {
    return blend(d, v);
  } else if constexpr (kMode == 4) {
    return blend(in.colour, v);
  } else if constexpr (kMode == 5) {
    return blend(v, in.colour);
  } else if constexpr (kMode == 6) {
    return in.shadeRow[blend(v, d)];
  } else if constexpr (kMode == 7) {
    return in.shadeRow[blend(d, v)];
  } else {
    return in.shadeRow[d];  // the shadow: the image's shape shades the screen
  }
}

// Runs `body` with the mode as a constant; modes above `highest` run nothing.
template <class Body>
void WithMode(int32_t mode, int32_t highest, Body&& body) {
  if (mode < 0 || mode > highest) {
    return;
  }
  switch (mode) {
    case 0:
      return body(std::integral_constant<int, 0>{});
    case 1:
      return body(std::integral_constant<int, 1>{});
    case 2:
      return body(std::integral_constant<int, 2>{});
    case 3:
      return body(std::integral_constant<int, 3>{});
    case 4:
      return body(std::integral_constant<int, 4>{});
    case 5:
      return body(std::integral_constant<int, 5>{});
    case 6:
      return body(std::integral_constant<int, 6>{});
    case 7:
      return body(std::integral_constant<int, 7>{});
    default:
      return body(std::integral_constant<int, 8>{});
  }
}

ModeInputs ModeInputsOf(const SpriteDrawParams& p) {
  return ModeInputs{ColourLookupBlock, ColourLookupBlock + std::ptrdiff_t{p.Shade >> 8} * 256,
                    static_cast<uint8_t>(p.Colour)};
}

// mend: a side of 32,768 or more wraps the 16.16 source steps, and a side of 0 leaves no
// pixel to read; such images are not drawn.
bool SourceFits(const SpriteDrawParams& p) {
  return p.SourceWidth >= 1 && p.SourceWidth < kSideLimit && p.SourceHeight >= 1 &&
         p.SourceHeight < kSideLimit;
}

// --- Path A: upright, not tilted ---------------------------------------------------------

// Kept out of line: inlined into DrawThingSprite, its band loops changed how the compiler
// laid out the tilted path, which drew a fifth slower.
[[gnu::noinline]] void DrawUntilted(const SpriteTarget& target, SpriteDrawParams& p,
                                    SpriteAnchor anchor) {
  // mend: sizes below 1 (from products of a huge focal scale that wrapped) would divide by 0
  // or trap; such images are not drawn.
  if (p.ProjWidth < 1 || p.ProjHeight < 1 || !SourceFits(p)) {
    return;
  }
  const ViewProjectionRecord& pr = target.projection;
  const int32_t q = WrapAdd(p.ProjHeight, p.ProjWidth) >> 2;
  if (anchor == SpriteAnchor::Upright) {
    p.ScreenX = WrapSub(p.ScreenX, WrapAdd(WrapMul(q, pr.SinRoll) >> 16, q));
    p.ScreenY = WrapSub(p.ScreenY, WrapAdd(WrapMul(q, pr.CosRoll) >> 16, q));
  } else if (anchor == SpriteAnchor::Reflection) {
    p.ScreenX = WrapAdd(p.ScreenX, WrapSub(WrapMul(q, pr.SinRoll) >> 16, q));
    p.ScreenY = WrapAdd(p.ScreenY, WrapSub(WrapMul(q, pr.CosRoll) >> 16, q));
  }
  const int32_t w = ViewPort.ViewWidth;
  const int32_t h = ViewPort.ViewHeight;
  if (p.ScreenX >= w) {
    return;
  }
  const int32_t cs = ShiftLeft16(p.SourceStep) / p.ProjWidth;
  // mend: the clip sums are taken wide, so a position near the 32-bit limit cannot wrap past
  // the view's edge.
  if (p.ScreenX >= 0) {
    p.SourceColumnPos = 0;
    if (int64_t{p.ScreenX} + p.ProjWidth > w) {
      p.ProjWidth = w - p.ScreenX;
    }
  } else {
    p.ProjWidth += p.ScreenX;
    if (p.ProjWidth < 1) {
      return;
    }
    p.SourceColumnPos = WrapMul(-cs, p.ScreenX);
    p.ScreenX = 0;
    p.ProjWidth = std::min(p.ProjWidth, w);
  }
  if (p.ScreenY >= h) {
    return;
  }
  const int32_t rs = ShiftLeft16(p.SourceHeight) / p.ProjHeight;
  if (p.ScreenY >= 0) {
    p.SourceRowPos = 0;
    if (int64_t{p.ScreenY} + p.ProjHeight > h) {
      p.ProjHeight = h - p.ScreenY;
    }
  } else {
    p.ProjHeight += p.ScreenY;
    if (p.ProjHeight < 1) {
      return;
    }
    p.SourceRowPos = WrapMul(-rs, p.ScreenY);
    p.ScreenY = 0;
    p.ProjHeight = std::min(p.ProjHeight, h);
  }
  if (static_cast<std::size_t>(p.ProjWidth) > target.columnTable.size()) {
    return;  // a target whose tables are smaller than its view
  }
  int32_t* columns = target.columnTable.data();
  for (int32_t i = 0, position = p.SourceColumnPos; i < p.ProjWidth; ++i) {
    columns[i] = position >> 16;
    position = WrapAdd(position, cs);
  }
  if (anchor == SpriteAnchor::Upright && p.CurrentThing != nullptr) {
    const InGameHelpAccess help = UiServices.inGameHelp();
    if (help.enabled != 0) {
      ThingMarkerSprite(target.differences, help, *p.CurrentThing,
                        static_cast<uint16_t>(WrapAdd(p.ScreenX, p.ProjWidth >> 1)),
                        static_cast<uint16_t>(WrapAdd(p.ScreenY, p.ProjHeight >> 1)));
    }
  }
  const ModeInputs inputs = ModeInputsOf(p);
  // Everything the loops read is held in locals: the pixel stores may alias any byte.
  const int32_t width = p.ProjWidth;
  const int32_t height = p.ProjHeight;
  const int32_t sourceWidth = p.SourceWidth;
  const uint8_t* const pixels = p.Pixels;
  const std::ptrdiff_t pitch = ViewPort.ViewPitch;
  WithMode(p.Mode, kHighestUprightMode, [&](auto mode) {
    // The image is drawn in bands of columns. Within a band a source row is gathered through
    // the column table once and combined into every screen row that shows it: a magnified
    // image shows each source row on several, and the combination of a gathered row runs
    // many pixels an instruction.
    constexpr int32_t kBand = 256;
    uint8_t gathered[kBand];
    for (int32_t left = 0; left < width; left += kBand) {
      const int32_t n = std::min(kBand, width - left);
      const int32_t* const bandColumns = columns + left;
      uint8_t* row = ViewPort.Row(p.ScreenY) + p.ScreenX + left;
      int32_t rowPos = p.SourceRowPos;
      int32_t gatheredRow = INT32_MIN;  // no source row reaches it
      for (int32_t r = 0; r < height; ++r) {
        if (rowPos >> 16 != gatheredRow) {
          gatheredRow = rowPos >> 16;
          const uint8_t* source = pixels + std::ptrdiff_t{gatheredRow} * sourceWidth;
          for (int32_t i = 0; i < n; ++i) {
            gathered[i] = source[bandColumns[i]];
          }
        }
        for (int32_t i = 0; i < n; ++i) {
          // Colour 0 keeps the screen pixel; chosen without a branch (a combination with 0
          // reads inside the colour table too), which the compiler can keep in registers.
          const uint8_t v = gathered[i];
          const uint8_t d = row[i];
          row[i] = v != 0 ? Combine<decltype(mode)::value>(inputs, v, d) : d;
        }
        rowPos = WrapAdd(rowPos, rs);
        row += pitch;
      }
    }
  });
  p.SourceRowPos = WrapAdd(p.SourceRowPos, WrapMul(rs, p.ProjHeight));
}

// --- Path B: tilted with the roll --------------------------------------------------------

// The tilted image: its rows run along the scan lines, one line apart.
class TiltedImage {
 public:
  TiltedImage(const SpriteTarget& target, SpriteDrawParams& p)
      : target_(target),
        p_(p),
        scan_(target.scan),
        octant_(scan_.Octant & 7),
        even_((octant_ & 1) == 0),
        along_(scan_.Along),
        across_(scan_.Across),
        steps_(scan_.StepCount),
        recordStep_(ScanRecordStep(octant_, ViewPort.ViewPitch)) {}

  void Draw(SpriteAnchor anchor) {
    if (!SourceFits(p_) || !TablesHoldTheView()) {
      return;
    }
    if (!Measure(anchor) || !Place() || !ClipFirstLine() || !LimitRows()) {
      return;
    }
    BuildSpans();
    ClipSpansToLines();
    if (!BuildColumns()) {
      return;
    }
    const ModeInputs inputs = ModeInputsOf(p_);
    int32_t rowPos = p_.SourceRowPos;
    // The rows' lines are one line apart, so their starts are a fixed distance apart.
    const std::ptrdiff_t firstLine = LineStart(LineOf(0));
    const std::ptrdiff_t lineDistance = LineStart(LineOf(1)) - firstLine;
    WithMode(p_.Mode, kHighestTiltedMode, [&](auto mode) {
      for (int32_t r = 0; r < rows_;) {
        const SpriteSpan& span = target_.spanTable[r];
        // The rows that follow on the same run of their lines and the same source row draw the
        // same pixels on the next lines: they are drawn together.
        int32_t together = 1;
        int32_t next = WrapAdd(rowPos, rowStep_);
        while (r + together < rows_ && next >> 16 == rowPos >> 16 &&
               SameRun(target_.spanTable[r + together], span)) {
          ++together;
          next = WrapAdd(next, rowStep_);
        }
        if (span.count > 0) {
          DrawSpan<decltype(mode)::value>(span, firstLine + r * lineDistance, lineDistance,
                                          together, rowPos, inputs);
        }
        rowPos = next;
        r += together;
      }
    });
    p_.SourceRowPos = WrapAdd(p_.SourceRowPos, WrapMul(rowStep_, rows_));
  }

 private:
  // A target whose scan tables describe another view, or whose work tables are smaller than
  // the view, draws nothing (the renderers size them for their largest view).
  bool TablesHoldTheView() const {
    const int32_t widthPlusHeight = ViewPort.ViewWidth + ViewPort.ViewHeight;
    return scan_.WidthPlusHeight == widthPlusHeight &&
           target_.columnTable.size() > static_cast<std::size_t>(widthPlusHeight) &&
           target_.spanTable.size() >= static_cast<std::size_t>(widthPlusHeight) &&
           target_.runPixels.size() >= static_cast<std::size_t>(widthPlusHeight) &&
           target_.scanRecords.size() >= static_cast<std::size_t>(std::max(along_, 0)) &&
           target_.scanSteps.size() >= static_cast<std::size_t>(std::max(steps_, 0));
  }

  // Steps 2 and 3: pixels per row, the rows, the source row step, the shift between rows.
  bool Measure(SpriteAnchor anchor) {
    const int32_t f = even_ ? scan_.CosValue : scan_.SinValue;
    const int32_t g = even_ ? scan_.SinValue : scan_.CosValue;
    width_ = WrapMul(f, p_.ProjWidth) >> 16;
    if (width_ < 1 || f < 1) {
      return false;
    }
    rows_ = ShiftLeft16(p_.ProjHeight) / f;
    if (rows_ < 1) {
      return false;
    }
    // Two quotients by the row count for the price of one division (exact, as integer ones).
    const Divisor byRows(rows_);
    rowStep_ = byRows.Quotient(ShiftLeft16(p_.SourceHeight));
    if (anchor == SpriteAnchor::Upright) {
      p_.SourceRowPos = 0;
    } else {
      // Shadows and reflections are turned upside down.
      p_.SourceRowPos = WrapMul(rows_ - 1, rowStep_);
      rowStep_ = WrapSub(0, rowStep_);
    }
    shift_ = byRows.Quotient(WrapMul(g, p_.ProjHeight));
    return true;
  }

  // Step 4: the start along the first line and the first line.
  bool Place() {
    const int32_t t = scan_.Slope;
    const int32_t x = p_.ScreenX;
    const int32_t y = p_.ScreenY;
    const auto start = [](int32_t along) { return ShiftLeft16(along); };
    const auto rise = [t](int32_t along) { return WrapMul(t, along) >> 16; };
    switch (octant_) {
      case 0:
        along0_ = start(x);
        line0_ = WrapSub(y, rise(x));
        break;
      case 1:
        along0_ = start(y);
        line0_ = WrapSub(x, rise(y));
        break;
      case 2:
        along0_ = start(y);
        line0_ = WrapSub(WrapSub(across_, rise(y)), x);
        break;
      case 3:
        along0_ = start(WrapSub(along_, x));
        line0_ = WrapSub(y, rise(WrapSub(along_, x)));
        break;
      case 4:
        along0_ = start(WrapSub(along_, x));
        line0_ = WrapSub(WrapSub(across_, rise(WrapSub(along_, x))), y);
        break;
      case 5:
        along0_ = start(WrapSub(along_, y));
        line0_ = WrapSub(WrapSub(across_, rise(WrapSub(along_, y))), x);
        break;
      case 6:
        along0_ = start(WrapSub(along_, y));
        line0_ = WrapSub(x, rise(WrapSub(along_, y)));
        break;
      default:
        if (x >= along_) {
          return false;
        }
        along0_ = start(x);
        line0_ = WrapSub(WrapSub(across_, rise(x)), y);
        break;
    }
    return true;
  }

  // Step 5: rows whose lines come before the first line that crosses the view are dropped
  // (in odd octants the lines run the other way: past the last one).
  bool ClipFirstLine() {
    int64_t dropped = 0;
    if (even_) {
      if (line0_ < -steps_) {
        dropped = int64_t{-steps_} - line0_;
      }
    } else {
      if (line0_ < -steps_) {
        return false;
      }
      if (line0_ > across_) {
        dropped = int64_t{line0_} - across_;
      }
    }
    if (dropped == 0) {
      return true;
    }
    // mend: the count is taken wide; the 32-bit one could wrap into more rows.
    if (dropped >= rows_) {
      return false;
    }
    const auto d = static_cast<int32_t>(dropped);
    rows_ -= d;
    p_.SourceRowPos = WrapAdd(p_.SourceRowPos, WrapMul(d, rowStep_));
    along0_ = even_ ? WrapSub(along0_, WrapMul(d, shift_)) : WrapAdd(along0_, WrapMul(d, shift_));
    line0_ = even_ ? -steps_ : across_;
    return true;
  }

  // Step 6: no more rows than lines cross the view.
  bool LimitRows() {
    const int64_t lines = int64_t{across_} + steps_;
    int64_t rows = rows_;
    if (even_) {
      if (line0_ < 1) {
        rows = std::min(rows, lines);
      } else if (line0_ + rows > lines) {
        rows = lines - line0_;
      }
    } else {
      rows = std::min({rows, lines, int64_t{line0_} + steps_});
    }
    if (rows < 1) {
      return false;
    }
    rows_ = static_cast<int32_t>(rows);
    return true;
  }

  int32_t LineOf(int32_t row) const { return even_ ? line0_ + row : line0_ - row; }

  // Step 7: each row's run along its line, cut at the line's start and end. In even
  // octants the image ends at a row that lies wholly before the line's start.
  void BuildSpans() {
    minSkip_ = INT32_MAX;
    int32_t along = along0_;
    int32_t built = 0;
    for (; built < rows_; ++built) {
      const int32_t a = along >> 16;
      SpriteSpan span{a, width_, 0};
      if (a < 0) {
        span = SpriteSpan{0, a + width_, -a};
      }
      if (span.count < 1) {
        if (even_) {
          break;
        }
        span.count = 0;
      }
      if (span.start + span.count > along_) {
        span.count = along_ - span.start;
      }
      minSkip_ = std::min(minSkip_, span.skip);
      target_.spanTable[built] = span;
      along = even_ ? WrapSub(along, shift_) : WrapAdd(along, shift_);
    }
    rows_ = built;
  }

  // Step 8: on the lines that cross a corner of the view only part of the run lies inside.
  void ClipSpansToLines() {
    const int32_t firstFullLine = across_ - steps_;
    // The lines run one way from the first row to the last: when both lie on lines that
    // cross the whole view, every row does, and no run is cut.
    if (rows_ > 0 && std::min(LineOf(0), LineOf(rows_ - 1)) >= 0 &&
        std::max(LineOf(0), LineOf(rows_ - 1)) < firstFullLine) {
      return;
    }
    for (int32_t r = 0; r < rows_; ++r) {
      SpriteSpan& span = target_.spanTable[r];
      const int32_t line = LineOf(r);
      if (line < -steps_ || line > across_ - 1) {
        span.count = 0;
        continue;
      }
      if (line < 0) {
        const int32_t entry = target_.scanSteps[-1 - line];
        if (span.start < entry) {
          const int32_t cut = entry - span.start;
          span.skip += cut;
          span.count = std::max(span.count - cut, 0);
          span.start = entry;
        }
      }
      if (line >= firstFullLine) {
        const int32_t end = target_.scanSteps[across_ - 1 - line];
        if (span.start + span.count > end) {
          span.count = end - span.start;
        }
        if (end <= span.start) {
          if (even_) {
            rows_ = r;
            return;
          }
          span.count = 0;
        }
      }
    }
  }

  // Step 9: the source column of each pixel along a row, shared by all rows.
  bool BuildColumns() {
    if (rows_ < 1) {
      return false;
    }
    columnStep_ = ShiftLeft16(p_.SourceStep) / width_;
    // A mirrored image runs from its last column.
    columnStart_ = p_.SourceStep < 0 ? WrapMul(1 - width_, columnStep_) : 0;
    const int64_t entries = std::min<int64_t>(int64_t{width_} - minSkip_, scan_.WidthPlusHeight);
    if (entries <= 0) {
      return false;
    }
    p_.SourceColumnPos = WrapAdd(columnStart_, WrapMul(columnStep_, minSkip_));
    tableEntries_ = static_cast<int32_t>(entries + 1);
    int32_t position = p_.SourceColumnPos;
    for (int32_t j = 0; j < tableEntries_; ++j) {
      target_.columnTable[j] = position >> 16;
      position = WrapAdd(position, columnStep_);
    }
    return true;
  }

  // The offset of line `line`'s first pixel from the view's first pixel.
  std::ptrdiff_t LineStart(int32_t line) const {
    const std::ptrdiff_t pitch = ViewPort.ViewPitch;
    const std::ptrdiff_t l = line;
    const std::ptrdiff_t lastAlong = along_ - 1;
    const std::ptrdiff_t fromEnd = std::ptrdiff_t{across_} - 1 - l;
    switch (octant_) {
      case 0:
        return l * pitch;
      case 1:
        return l;
      case 2:
        return fromEnd;
      case 3:
        return l * pitch + lastAlong;
      case 4:
        return fromEnd * pitch + lastAlong;
      case 5:
        return lastAlong * pitch + fromEnd;
      case 6:
        return l + lastAlong * pitch;
      default:
        return fromEnd * pitch;
    }
  }

  static bool SameRun(const SpriteSpan& a, const SpriteSpan& b) {
    return a.start == b.start && a.count == b.count && a.skip == b.skip;
  }

  // Step 10 for `rows` rows on one run, their lines `lineDistance` bytes apart from the one
  // starting `lineOffset` bytes into the view: the source pixels are gathered, then combined
  // with the screen along each line.
  template <int kMode>
  void DrawSpan(const SpriteSpan& span, std::ptrdiff_t lineOffset, std::ptrdiff_t lineDistance,
                int32_t rows, int32_t rowPos, const ModeInputs& inputs) {
    const uint8_t* const run = GatherRun(span, rowPos);
    // Everything the loops read is held in locals: the pixel stores may alias any byte.
    uint8_t* const lineStart = ViewPort.ViewPointer + lineOffset;
    const ScanRecord* const records = target_.scanRecords.data() + span.start;
    const int32_t count = span.count;
    const ModeInputs in = inputs;
    // A run on which the staircase takes no step lies on one row (or column) of the view:
    // its pixels are a fixed stride apart and need no record each.
    if (records[count - 1].StepsBefore == records[0].StepsBefore &&
        int64_t{records[count - 1].Offset} - records[0].Offset ==
            int64_t{count - 1} * recordStep_) {
      uint8_t* const first = lineStart + records[0].Offset;
      if (recordStep_ == 1) {
        CombineRuns<kMode>(first, std::integral_constant<int, 1>{}, lineDistance, rows, run, count,
                           in);
      } else {
        CombineRuns<kMode>(first, recordStep_, lineDistance, rows, run, count, in);
      }
      return;
    }
    for (int32_t row = 0; row < rows; ++row) {
      uint8_t* const line = lineStart + row * lineDistance;
      for (int32_t k = 0; k < count; ++k) {
        uint8_t* const pixel = line + records[k].Offset;
        const uint8_t v = run[k];
        const uint8_t d = *pixel;
        *pixel = v != 0 ? Combine<kMode>(in, v, d) : d;
      }
    }
  }

  // The source pixels of a row's run into the target's run buffer: pixel k of the run takes
  // column entry skip - m + k; an entry past the table is the column the table would hold
  // there. A magnified image shows a source row on several rows in turn, and when they share
  // the run's skip and length the pixels gathered for the first serve them all.
  const uint8_t* GatherRun(const SpriteSpan& span, int32_t rowPos) {
    uint8_t* const run = target_.runPixels.data();
    const int32_t sourceRow = rowPos >> 16;
    if (sourceRow == gatheredRow_ && span.skip == gatheredSkip_ && span.count == gatheredCount_) {
      return run;
    }
    gatheredRow_ = sourceRow;
    gatheredSkip_ = span.skip;
    gatheredCount_ = span.count;
    const uint8_t* const source = p_.Pixels + std::ptrdiff_t{sourceRow} * p_.SourceWidth;
    const int32_t count = span.count;
    const int32_t first = span.skip - minSkip_;
    const int32_t fromTable = std::clamp(tableEntries_ - first, 0, count);
    const int32_t* const columns = target_.columnTable.data() + first;
    for (int32_t k = 0; k < fromTable; ++k) {
      run[k] = source[columns[k]];
    }
    const int32_t step = columnStep_;
    int32_t position = WrapAdd(columnStart_, WrapMul(WrapAdd(span.skip, fromTable), step));
    for (int32_t k = fromTable; k < count; ++k) {
      run[k] = source[position >> 16];
      position = WrapAdd(position, step);
    }
    return run;
  }

  // The gathered pixels of a straight run, `stride` bytes apart, on `rows` lines
  // `lineDistance` bytes apart. Colour 0 keeps the screen
  // pixel, chosen without a branch (the image's holes would mispredict one), which lets the
  // compiler combine many pixels an instruction on a run along a screen row. Kept out of
  // line: inlined into the row step, its loops made every row of a tilted image dearer to
  // set up, which the short rows of small images pay for most.
  template <int kMode, class Stride>
  [[gnu::noinline]] static void CombineRuns(uint8_t* first, Stride stride,
                                            std::ptrdiff_t lineDistance, int32_t rows,
                                            const uint8_t* run, int32_t count,
                                            const ModeInputs& in) {
    const std::ptrdiff_t s = stride;
    for (int32_t row = 0; row < rows; ++row, first += lineDistance) {
      uint8_t* pixel = first;
      for (int32_t k = 0; k < count; ++k, pixel += s) {
        const uint8_t v = run[k];
        const uint8_t d = *pixel;
        *pixel = v != 0 ? Combine<kMode>(in, v, d) : d;
      }
    }
  }

  const SpriteTarget& target_;
  SpriteDrawParams& p_;
  const ScanStateRecord& scan_;
  const int32_t octant_;
  const bool even_;
  const int32_t along_;       // A
  const int32_t across_;      // C
  const int32_t steps_;       // S
  const int32_t recordStep_;  // offset from one record to the next where no step is taken
  int32_t width_ = 0;         // n: pixels along a line per row
  int32_t rows_ = 0;
  int32_t rowStep_ = 0;
  int32_t shift_ = 0;  // s: along-line shift from one row to the next
  int32_t along0_ = 0;
  int32_t line0_ = 0;
  int32_t minSkip_ = 0;
  int32_t columnStep_ = 0;
  int32_t columnStart_ = 0;
  int32_t tableEntries_ = 0;
  // The source row, skip and length of the run in the run buffer (none yet: no source row
  // lies so far out).
  int32_t gatheredRow_ = INT32_MIN;
  int32_t gatheredSkip_ = 0;
  int32_t gatheredCount_ = 0;
};

// Step 1 of path B: the first corner of the tilted image.
void PlaceTiltedCorner(const ViewProjectionRecord& pr, SpriteDrawParams& p, SpriteAnchor anchor) {
  if (anchor == SpriteAnchor::Upright) {
    p.ScreenX = WrapSub(
        p.ScreenX,
        WrapAdd(WrapMul(p.ProjWidth, pr.CosRoll) >> 1, WrapMul(p.ProjHeight, pr.SinRoll)) >> 16);
    p.ScreenY = WrapSub(
        p.ScreenY,
        WrapSub(WrapMul(p.ProjHeight, pr.CosRoll), WrapMul(pr.SinRoll, p.ProjWidth) >> 1) >> 16);
  } else {
    p.ScreenX = WrapSub(p.ScreenX, WrapMul(p.ProjWidth, pr.CosRoll) >> 17);
    p.ScreenY = WrapSub(p.ScreenY, WrapSub(0, WrapMul(pr.SinRoll, p.ProjWidth)) >> 17);
  }
}

// Step 11 of path B, also when nothing was drawn: the wizard's name label, the help's
// marker and the drawing report.
void FinishUprightImage(const SpriteTarget& target, const SpriteDrawParams& p) {
  Thing* thing = p.CurrentThing;
  if (thing == nullptr) {
    return;
  }
  if (WizardNamesOff == 0 && thing->type_0x3F_63 == kWizardClass && thing->subtype_0x40_64 <= 1) {
    DrawPlayerNameLabel(target.differences, *thing, static_cast<uint16_t>(p.ScreenX),
                        static_cast<int16_t>(p.ScreenY), static_cast<uint16_t>(p.ProjWidth));
  }
  const InGameHelpAccess help = UiServices.inGameHelp();
  if (help.enabled != 0) {
    ThingMarkerSprite(target.differences, help, *thing,
                      static_cast<uint16_t>(WrapAdd(p.ScreenX, p.ProjWidth >> 1)),
                      static_cast<uint16_t>(WrapAdd(p.ScreenY, p.ProjHeight >> 1)));
  }
  // kept: reported whether or not any pixel was drawn.
  if (DrawingFlags(*thing) & kReportDrawingFlag) {
    thing->word_0x2A_42 |= kDrawnReportBit;
  }
}

}  // namespace

void DrawThingSprite(const SpriteTarget& target, SpriteDrawParams& params, SpriteAnchor anchor) {
  if (target.pass.ThingPassFlag != 0) {
    DrawUntilted(target, params, anchor);
    return;
  }
  PlaceTiltedCorner(target.projection, params, anchor);
  TiltedImage(target, params).Draw(anchor);
  if (anchor == SpriteAnchor::Upright) {
    FinishUprightImage(target, params);
  }
}
