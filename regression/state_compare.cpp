// The comparison of the live map planes and packed game state with recorded frames, and
// the names of the packed state's bytes for its reports.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/logging.h"
#include "regression/harness.h"

namespace {

constexpr size_t kPlayerBytes = 2124;
constexpr size_t kThingsStart = 28302;
constexpr size_t kThingBytes = 168;
constexpr size_t kThingCount = 1000;
constexpr size_t kThingsEnd = kThingsStart + kThingBytes * kThingCount;

// Bytes of a marked thing's record that vary with the host's timing of spell levels.
constexpr std::array<bool, kThingBytes> MarkedThingSkips() {
  std::array<bool, kThingBytes> skip{};
  for (size_t b : {42, 43, 48, 49, 59, 60, 61, 70}) {
    skip[b] = true;
  }
  for (size_t b = 136; b <= 147; ++b) {
    skip[b] = true;
  }
  return skip;
}
constexpr std::array<bool, kThingBytes> kMarkedThingSkips = MarkedThingSkips();

bool InPlayerRange(size_t offset, size_t first, size_t last) {
  for (size_t p = 0; p < 8; ++p) {
    const size_t shift = kPlayerBytes * p;
    if (offset >= first + shift && offset <= last + shift) {
      return true;
    }
  }
  return false;
}

bool IsSkipped(size_t i) {
  return InPlayerRange(i, 11258, 11306) || i == 12153 || i == 12221 || i == 12228 ||
         (i >= 12248 && i <= 12251) || InPlayerRange(i, 13340, 13341) || i == 224770 ||
         i == 224772 || InPlayerRange(i, 12621, 12624) || i == 565;
}

bool IsZeronessWord(size_t i) {
  if (i >= 582 && i <= 8581) {
    return true;
  }
  switch (i) {
    case 222546:
    case 222556:
    case 222559:
    case 222566:
    case 222576:
    case 222728:
    case 222752:
    case 224758:
      return true;
    default:
      break;
  }
  if (i >= 222760 && i <= 222767) {
    return true;
  }
  if (i >= 222806 && i < 222806 + 39 * 50 && (i - 222806) % 39 == 0) {
    return true;
  }
  if (i >= 28462 && i < 28462 + kThingBytes * kThingCount) {
    return (i - 28462) % kThingBytes <= 8;
  }
  return false;
}

const std::vector<uint8_t>& ClassTable() {
  static const std::vector<uint8_t> table = [] {
    std::vector<uint8_t> classes(kStateFrameBytes);
    for (size_t i = 0; i < classes.size(); ++i) {
      classes[i] = ClassifyStateOffset(i);
    }
    return classes;
  }();
  return table;
}

// Four words read at once, tested for zero lane by lane.
using Words4 = uint32_t __attribute__((vector_size(16)));

// Lane masks of a 16-byte read of words: the first n lanes.
constexpr uint32_t kAll = 0xFFFFFFFFu;
const Words4 kLeadingLanes[5] = {{0, 0, 0, 0},
                                 {kAll, 0, 0, 0},
                                 {kAll, kAll, 0, 0},
                                 {kAll, kAll, kAll, 0},
                                 {kAll, kAll, kAll, kAll}};

bool IsMarkedThingSkip(size_t i) {
  return i >= kThingsStart && i < kThingsEnd && kMarkedThingSkips[(i - kThingsStart) % kThingBytes];
}

uint32_t LoadWord(const uint8_t* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, 4);
  return value;
}

// The walk of the comparison laid out once: the runs of bytes it compares exactly and the
// words it tests for zero. A thing's marked bytes never start a word, so the walk lands on
// the same offsets whatever ThingCompareMask holds; only the exact runs of a marked thing
// lose their marked bytes.
struct ComparePlan {
  struct Run {
    uint32_t start = 0;
    uint32_t length = 0;
    int32_t thing = -1;  // the thing whose marked bytes the run holds; -1: none
    uint32_t firstPiece = 0;
    uint32_t pieceCount = 0;  // the run's parts outside the marked bytes
  };
  struct Piece {
    uint32_t start, length;
  };
  // Words in a row, read 16 bytes at a time; the last read uses its first lastLanes lanes.
  // Every read lies inside the frame.
  struct WordGroup {
    uint32_t start, vectors, lastLanes;
  };
  std::vector<Run> runs;
  std::vector<Piece> pieces;
  std::vector<WordGroup> wordGroups;
  // False when a mark could move the walk or a read pass the frame: the walk alone decides.
  bool usable = true;
};

const ComparePlan& Plan() {
  static const ComparePlan plan = [] {
    const std::vector<uint8_t>& classes = ClassTable();
    ComparePlan made;
    std::vector<bool> exact(kStateFrameBytes, false);
    std::vector<uint32_t> words;
    for (size_t i = 0; i < kStateFrameBytes;) {
      if (classes[i] == kCompareZeroness) {
        made.usable = made.usable && !IsMarkedThingSkip(i);
        words.push_back(uint32_t(i));
        i += 4;
      } else {
        exact[i] = classes[i] == kCompareExact;
        ++i;
      }
    }
    for (size_t w = 0; w < words.size();) {
      size_t count = 1;
      while (w + count < words.size() && words[w + count] == words[w] + 4 * count) {
        ++count;
      }
      const uint32_t vectors = uint32_t((count + 3) / 4);
      made.wordGroups.push_back({words[w], vectors, uint32_t(count - 4 * (vectors - 1))});
      made.usable = made.usable && words[w] + 16 * vectors <= kStateFrameBytes;
      w += count;
    }
    auto startsThing = [](size_t i) {
      return i >= kThingsStart && i <= kThingsEnd && (i - kThingsStart) % kThingBytes == 0;
    };
    for (size_t i = 0; i < kStateFrameBytes;) {
      if (!exact[i]) {
        ++i;
        continue;
      }
      ComparePlan::Run run;
      run.start = uint32_t(i);
      run.firstPiece = uint32_t(made.pieces.size());
      bool marked = false;
      size_t piece = i;
      do {
        if (IsMarkedThingSkip(i)) {
          marked = true;
          if (piece < i) {
            made.pieces.push_back({uint32_t(piece), uint32_t(i - piece)});
          }
          piece = i + 1;
        }
        ++i;
      } while (i < kStateFrameBytes && exact[i] && !startsThing(i));
      if (marked && piece < i) {
        made.pieces.push_back({uint32_t(piece), uint32_t(i - piece)});
      }
      run.length = uint32_t(i - run.start);
      if (marked) {
        run.thing = int32_t((run.start - kThingsStart) / kThingBytes);
        run.pieceCount = uint32_t(made.pieces.size()) - run.firstPiece;
      } else {
        made.pieces.resize(run.firstPiece);
      }
      made.runs.push_back(run);
    }
    return made;
  }();
  return plan;
}

Words4 Load16(const uint8_t* at) {
  Words4 value;
  std::memcpy(&value, at, 16);
  return value;
}

bool SameBytes(const uint8_t* a, const uint8_t* b, uint32_t start, uint32_t length) {
  return std::memcmp(a + start, b + start, length) == 0;
}

// True when the walk finds no difference, decided by whole runs: the exact runs with
// memcmp and the zero-tested words four at a time.
bool PlanFindsNoDifference(const uint8_t* recorded, const uint8_t* packed) {
  const ComparePlan& plan = Plan();
  if (!plan.usable) {
    return false;
  }
  for (const ComparePlan::Run& run : plan.runs) {
    if (run.thing < 0 || ThingCompareMask[run.thing] == 0) {
      if (!SameBytes(recorded, packed, run.start, run.length)) {
        return false;
      }
      continue;
    }
    for (uint32_t p = run.firstPiece; p < run.firstPiece + run.pieceCount; ++p) {
      const ComparePlan::Piece& piece = plan.pieces[p];
      if (!SameBytes(recorded, packed, piece.start, piece.length)) {
        return false;
      }
    }
  }
  // A lane of all ones where exactly one of the two words is zero.
  Words4 differ{};
  for (const ComparePlan::WordGroup& group : plan.wordGroups) {
    const uint8_t* a = recorded + group.start;
    const uint8_t* b = packed + group.start;
    for (uint32_t k = 0; k < group.vectors; ++k, a += 16, b += 16) {
      const Words4 zeroA = Words4(Load16(a) == 0);
      const Words4 zeroB = Words4(Load16(b) == 0);
      differ |= (zeroA ^ zeroB) & kLeadingLanes[k + 1 < group.vectors ? 4 : group.lastLanes];
    }
  }
  return (differ[0] | differ[1] | differ[2] | differ[3]) == 0;
}

// The folder of a checkpoint's sequences: the running test's under the harness, else the
// recorder's output folders beside the data.
std::string SequencePath(const char* name, bool upperLimit) {
  std::string folder;
  if (UnderHarness) {
    folder = RegressionTestFolder;
  } else {
    folder = FindDataFile("");
    folder += upperLimit ? CommandLineOptions.memimages_path + "regressions"
                         : std::string("../../velkor-tracer/vs2015");
  }
  return folder + "/sequence-" + name;
}

void LogCompareError(const char* what, size_t at, int step, uint8_t recorded, uint8_t current) {
  Log().error("Compare error: {}, byte: {}/{:#x}, step: {}/{:#x}, {:#x}/{:#x}", what, at, at, step,
              step, recorded, current);
}

void DumpDifference(const uint8_t* recorded, const uint8_t* current, size_t at) {
  // kept: "adress" is how the report has always read.
  for (size_t j = at; j < at + 10 && j < kStateFrameBytes; ++j) {
    std::printf("buffer[%zu] = %u   adress[%zu] = %u\n", j, unsigned(recorded[j]), j,
                unsigned(current[j]));
  }
  std::fflush(stdout);
}

// Replaces each "%d" of a name format by the next index.
std::string FillIndexes(const std::string& format, std::initializer_list<size_t> indexes) {
  std::string name;
  auto next = indexes.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format.compare(i, 2, "%d") == 0 && next != indexes.end()) {
      name += std::to_string(*next++);
      ++i;
    } else {
      name += format[i];
    }
  }
  return name;
}

struct FieldGroup {
  const char* prefix;
  size_t base, count, stride;
};

struct FieldRow {
  size_t offset, size, count1, stride1, count2, stride2;
  const char* name;
};

struct FieldRowsBuilder {
  std::vector<D41A0FieldInfo> entries;
  FieldGroup group{};

  void Group(const char* prefix, size_t base, size_t count, size_t stride) {
    group = {prefix, base, count, stride};
  }

  void Row(const FieldRow& row) {
    const std::string name = row.name;
    const bool strided = name.size() > 5 && name.compare(name.size() - 5, 5, "[%zu]") == 0;
    for (size_t g = 0; g < group.count; ++g) {
      const std::string prefix = FillIndexes(group.prefix, {g});
      const size_t start = group.base + g * group.stride + row.offset;
      if (strided) {
        entries.push_back({start, row.count1 * row.stride1, prefix + name, row.stride1});
        continue;
      }
      for (size_t a = 0; a < row.count1; ++a) {
        for (size_t b = 0; b < row.count2; ++b) {
          entries.push_back({start + a * row.stride1 + b * row.stride2, row.size,
                             prefix + FillIndexes(name, {a, b}), 0});
        }
      }
    }
  }
};

}  // namespace

StateOffsetClass ClassifyStateOffset(size_t offset) {
  if (IsSkipped(offset)) {
    return kCompareSkip;
  }
  return IsZeronessWord(offset) ? kCompareZeroness : kCompareExact;
}

const std::vector<D41A0FieldInfo>& D41A0FieldTable() {
  static const std::vector<D41A0FieldInfo> table = [] {
    FieldRowsBuilder rows;
#define VELKOR_FIELD_GROUP(prefix, base, count, stride) rows.Group(prefix, base, count, stride);
#define VELKOR_FIELD_ROW(offset, size, c1, s1, c2, s2, name) \
  rows.Row({offset, size, c1, s1, c2, s2, name});
#include "regression/state_field_rows.inc"
#undef VELKOR_FIELD_GROUP
#undef VELKOR_FIELD_ROW
    return std::move(rows.entries);
  }();
  return table;
}

std::string D41A0FieldName(size_t offset) {
  // The rows do not overlap, so the entries sorted by offset find the one holding a byte.
  static const std::vector<const D41A0FieldInfo*> byOffset = [] {
    std::vector<const D41A0FieldInfo*> sorted;
    for (const D41A0FieldInfo& entry : D41A0FieldTable()) {
      sorted.push_back(&entry);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](auto* a, auto* b) { return a->offset < b->offset; });
    return sorted;
  }();
  auto after = std::upper_bound(byOffset.begin(), byOffset.end(), offset,
                                [](size_t at, const D41A0FieldInfo* e) { return at < e->offset; });
  if (after != byOffset.begin()) {
    const D41A0FieldInfo& entry = **(after - 1);
    if (offset < entry.offset + entry.size) {
      if (entry.stride == 0) {
        return entry.name;
      }
      const size_t at = entry.name.rfind("%zu");
      return entry.name.substr(0, at) + std::to_string((offset - entry.offset) / entry.stride) +
             entry.name.substr(at + 3);
    }
  }
  char unknown[48];
  std::snprintf(unknown, sizeof unknown, "<unknown offset 0x%zx>", offset);
  return unknown;
}

int compare_with_sequence(const char* name, const uint8_t* region, int step, uint32_t size,
                          uint8_t* recorded, uint8_t* current, uint32_t offset, bool upperLimit) {
  const uint8_t* frame = SequenceFrameBytes(SequencePath(name, upperLimit), step,
                                            kMemoryImageFrameBytes, offset, size);
  if (size == 0 || std::memcmp(frame, region, size) == 0) {
    return int(size);
  }
  uint32_t i = 0;
  while (frame[i] == region[i]) {
    ++i;
  }
  *recorded = frame[i];
  *current = region[i];
  LogCompareError("compare_with_sequence", i, step, frame[i], region[i]);
  HarnessExit(-1);
}

int compare_with_sequence_D41A0(const char* name, const uint8_t* packed, int step,
                                uint8_t* recorded, uint8_t* current, bool upperLimit) {
  const uint8_t* frame = SequenceFrameBytes(SequencePath(name, upperLimit), step, kStateFrameBytes,
                                            0, kStateFrameBytes);
  if (PlanFindsNoDifference(frame, packed)) {
    return int(kStateFrameBytes);
  }
  // The walk itself finds the first difference in its order, with its messages.
  const std::vector<uint8_t>& classes = ClassTable();
  size_t i = 0;
  bool found = false;
  while (i < kStateFrameBytes) {
    if (i >= kThingsStart && i < kThingsEnd) {
      const size_t thing = (i - kThingsStart) / kThingBytes;
      if (ThingCompareMask[thing] != 0 && kMarkedThingSkips[(i - kThingsStart) % kThingBytes]) {
        ++i;
        continue;
      }
    }
    const uint8_t kind = classes[i];
    if (kind == kCompareSkip) {
      ++i;
    } else if (kind == kCompareZeroness) {
      if ((LoadWord(&frame[i]) == 0) != (LoadWord(&packed[i]) == 0)) {
        found = true;
        break;
      }
      i += 4;
    } else {
      if (frame[i] != packed[i]) {
        DumpDifference(frame, packed, i);
        found = true;
        break;
      }
      ++i;
    }
  }
  if (!found) {
    return int(kStateFrameBytes);
  }
  *recorded = frame[i];
  *current = packed[i];
  LogCompareError("compare_with_sequence_D41A0", i, step, frame[i], packed[i]);
  Log().error("Difference in: shadow_D41A0_BYTESTR_0.{}", D41A0FieldName(i));
  // kept: a byte difference is dumped a second time after the two lines.
  DumpDifference(frame, packed, i);
  HarnessExit(-1);
}
