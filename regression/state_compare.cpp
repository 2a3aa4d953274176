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

uint32_t LoadWord(const uint8_t* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, 4);
  return value;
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
  std::vector<uint8_t> frame(size);
  ReadSequenceFrame(SequencePath(name, upperLimit), step, kMemoryImageFrameBytes, offset, size,
                    frame.data());
  for (uint32_t i = 0; i < size; ++i) {
    if (frame[i] != region[i]) {
      *recorded = frame[i];
      *current = region[i];
      LogCompareError("compare_with_sequence", i, step, frame[i], region[i]);
      HarnessExit(-1);
    }
  }
  return int(size);
}

int compare_with_sequence_D41A0(const char* name, const uint8_t* packed, int step,
                                uint8_t* recorded, uint8_t* current, bool upperLimit) {
  std::vector<uint8_t> frame(kStateFrameBytes);
  ReadSequenceFrame(SequencePath(name, upperLimit), step, kStateFrameBytes, 0, kStateFrameBytes,
                    frame.data());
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
        DumpDifference(frame.data(), packed, i);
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
  DumpDifference(frame.data(), packed, i);
  HarnessExit(-1);
}
