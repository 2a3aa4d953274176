/*
 * Converts between the engine's GameStateBlock and its packed image. The field table is included
 * several times under different macro definitions, giving each record an id, its packed and memory
 * sizes, and one row per field. At compile time the rows become steps, with neighbouring steps of
 * one kind merged, and static asserts check that the steps add up to the packed sizes. PackRecord
 * and UnpackRecord walk a record's steps: they copy plain runs, narrow or widen pointer slots, and
 * recurse into nested records.
 */
#include "engine/shell/core/game_state_image.h"

#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#include "engine/shell/core/level_record.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/thing_record.h"

FloorHook<void(uint8_t* out)> PackGameStateHook{"PackGameStateHook", kTestStandIn};

namespace {

// Copying a pointer's first four bytes keeps its low half only on a little-endian machine.
static_assert(std::endian::native == std::endian::little,
              "a pointer's low 32 bits are its first four bytes");

// Every record of the field table gets a number in table order.
constexpr int kFirstRecordCounter = __COUNTER__;
// Types outside the table keep -1, which is the element id of every member that is not a record.
template <typename Record>
inline constexpr int kRecordId = -1;
// Each record expansion takes one counter value, so ids run 0, 1, 2 in table order. Any other use
// of __COUNTER__ in between would leave gaps.
#define VELKOR_RECORD(Record, packedSize, memorySize) \
  template <>                                         \
  inline constexpr int kRecordId<Record> = __COUNTER__ - kFirstRecordCounter - 1;
#define VELKOR_FIELD(Record, member, packedOffset, packedWidth, memoryOffset)
#define VELKOR_OFFSET(Record, member, memoryOffset)
#include "engine/shell/core/game_state_fields.inc"
#undef VELKOR_RECORD
#undef VELKOR_FIELD
#undef VELKOR_OFFSET
// With N records the counter has advanced N + 1 past its base, so this gives N.
constexpr int kRecordCount = __COUNTER__ - kFirstRecordCounter - 1;

struct RecordSizes {
  uint32_t packed;
  uint32_t memory;
};
// Indexed by record id, since both lists follow the table order.
constexpr RecordSizes kRecordSizes[] = {
#define VELKOR_RECORD(Record, packedSize, memorySize) {packedSize, memorySize},
#define VELKOR_FIELD(Record, member, packedOffset, packedWidth, memoryOffset)
#define VELKOR_OFFSET(Record, member, memoryOffset)
#include "engine/shell/core/game_state_fields.inc"
#undef VELKOR_RECORD
#undef VELKOR_FIELD
#undef VELKOR_OFFSET
};
static_assert(std::size(kRecordSizes) == kRecordCount);

// How a member converts: bytes as they are, 8-byte pointers or refs stored in 4 bytes, or
// elements of a record whose own rows say how.
enum class MemberKind : uint8_t { kPlain, kPointer, kRef, kRecords };

// A member whose packed width equals its memory size is copied as bytes. Otherwise its element
// type decides: Thing*[1000], packed in 4,000 of its 8,000 bytes, becomes kPointer.
template <typename Member>
constexpr MemberKind KindOf(uint32_t packedWidth) {
  using Element = std::remove_all_extents_t<Member>;
  if (packedWidth == sizeof(Member)) {
    return MemberKind::kPlain;
  }
  if constexpr (std::is_pointer_v<Element>) {
    return MemberKind::kPointer;
  } else if constexpr (std::is_same_v<Element, PointerOrNumber>) {
    return MemberKind::kRef;
  } else {
    return MemberKind::kRecords;
  }
}

struct Row {
  int record;
  uint32_t packed;
  uint32_t memory;
  uint32_t packedWidth;
  MemberKind kind;
  int element;     // the element's record, kRecords only
  uint32_t count;  // elements
};

#define VELKOR_MEMBER_TYPE(Record, member) \
  std::remove_reference_t<decltype(std::declval<Record&>().member)>
// The count is the member size over the element size: 50 for DynamicLight[50], 1 for a scalar.
constexpr Row kRows[] = {
#define VELKOR_RECORD(Record, packedSize, memorySize)
#define VELKOR_FIELD(Record, member, packedOffset, packedWidth, memoryOffset) \
  {kRecordId<Record>,                                                         \
   packedOffset,                                                              \
   memoryOffset,                                                              \
   packedWidth,                                                               \
   KindOf<VELKOR_MEMBER_TYPE(Record, member)>(packedWidth),                   \
   kRecordId<std::remove_all_extents_t<VELKOR_MEMBER_TYPE(Record, member)>>,  \
   sizeof(VELKOR_MEMBER_TYPE(Record, member)) /                               \
       sizeof(std::remove_all_extents_t<VELKOR_MEMBER_TYPE(Record, member)>)},
#define VELKOR_OFFSET(Record, member, memoryOffset)
#include "engine/shell/core/game_state_fields.inc"
#undef VELKOR_RECORD
#undef VELKOR_FIELD
#undef VELKOR_OFFSET
};
#undef VELKOR_MEMBER_TYPE

// One step of a conversion: a run of plain bytes (`count` bytes), `count` pointers or refs
// 4 bytes apart packed and 8 apart in memory, or `count` records of `element`.
struct Step {
  MemberKind kind;
  uint32_t packed;
  uint32_t memory;
  uint32_t count;
  int element;
};

constexpr uint32_t kPackedRefBytes = 4;
constexpr uint32_t kMemoryRefBytes = 8;

// Example: a pointer run at packed 0, memory 0, count 2 extends to a next step at packed 8, memory
// 16. Record steps never merge, because each element needs its own recursion.
constexpr bool Extends(const Step& run, const Step& next) {
  if (run.kind != next.kind || next.kind == MemberKind::kRecords) {
    return false;
  }
  const bool plain = next.kind == MemberKind::kPlain;
  const uint32_t packedBytes = plain ? run.count : run.count * kPackedRefBytes;
  const uint32_t memoryBytes = plain ? run.count : run.count * kMemoryRefBytes;
  return run.packed + packedBytes == next.packed && run.memory + memoryBytes == next.memory;
}

// A plain step counts bytes, its packed width, which KindOf made equal to its memory size. Pointer
// and ref steps count elements.
constexpr Step StepOf(const Row& row) {
  switch (row.kind) {
    case MemberKind::kPlain:
      return {row.kind, row.packed, row.memory, row.packedWidth, -1};
    case MemberKind::kPointer:
    case MemberKind::kRef:
      return {row.kind, row.packed, row.memory, row.count, -1};
    case MemberKind::kRecords:
      break;
  }
  return {row.kind, row.packed, row.memory, row.count, row.element};
}

// The rows of each record, neighbouring runs of one kind merged.
struct Steps {
  // A step comes from at most one row, so the row count bounds the array.
  std::array<Step, std::size(kRows)> steps{};
  // Record r owns steps begin[r] up to begin[r + 1]; the extra entry closes the last record.
  std::array<int, kRecordCount + 1> begin{};
};

// Each record scans every row, keeping table order within the record. A step merges only into the
// record's own previous step, never into another record's last one.
constexpr Steps BuildSteps() {
  Steps result;
  int used = 0;
  for (int record = 0; record < kRecordCount; ++record) {
    result.begin[record] = used;
    for (const Row& row : kRows) {
      if (row.record != record) {
        continue;
      }
      const Step step = StepOf(row);
      if (used > result.begin[record] && Extends(result.steps[used - 1], step)) {
        result.steps[used - 1].count += step.count;
      } else {
        result.steps[used++] = step;
      }
    }
  }
  result.begin[kRecordCount] = used;
  return result;
}
constexpr Steps kSteps = BuildSteps();

// Nested records recurse through their element's steps; a thing array adds count times 168.
constexpr uint32_t PackedBytesOf(int record) {
  uint32_t bytes = 0;
  for (int i = kSteps.begin[record]; i < kSteps.begin[record + 1]; ++i) {
    const Step& step = kSteps.steps[i];
    switch (step.kind) {
      case MemberKind::kPlain:
        bytes += step.count;
        break;
      case MemberKind::kPointer:
      case MemberKind::kRef:
        bytes += step.count * kPackedRefBytes;
        break;
      case MemberKind::kRecords:
        bytes += step.count * PackedBytesOf(step.element);
        break;
    }
  }
  return bytes;
}
constexpr int kBlock = kRecordId<GameStateBlock>;
// Adding or resizing a table row without matching sizes fails the build here.
static_assert(PackedBytesOf(kBlock) == kPackedGameStateBytes, "the steps cover the whole image");
static_assert(PackedBytesOf(kRecordId<Thing>) == kPackedThingBytes);
static_assert(kSteps.begin[kRecordId<Thing> + 1] - kSteps.begin[kRecordId<Thing>] == 3,
              "a thing packs in three steps: next_0, its plain run, its two pointers");

// Both pointers mark the record's start in their layout; step offsets are relative to it.
void PackRecord(int record, uint8_t* packed, const uint8_t* memory) {
  for (int i = kSteps.begin[record]; i < kSteps.begin[record + 1]; ++i) {
    const Step& step = kSteps.steps[i];
    uint8_t* to = packed + step.packed;
    const uint8_t* from = memory + step.memory;
    switch (step.kind) {
      case MemberKind::kPlain:
        std::memcpy(to, from, step.count);
        break;
      case MemberKind::kPointer:
      case MemberKind::kRef:
        for (uint32_t n = 0; n < step.count; ++n) {
          // The low 32 bits of each 8-byte slot go to each 4-byte packed slot.
          std::memcpy(to + n * kPackedRefBytes, from + n * kMemoryRefBytes, kPackedRefBytes);
        }
        break;
      case MemberKind::kRecords: {
        // Elements advance by the packed size in the image and the memory size in the block.
        const RecordSizes sizes = kRecordSizes[step.element];
        for (uint32_t n = 0; n < step.count; ++n) {
          PackRecord(step.element, to + n * sizes.packed, from + n * sizes.memory);
        }
        break;
      }
    }
  }
}

void UnpackRecord(int record, const uint8_t* packed, uint8_t* memory) {
  for (int i = kSteps.begin[record]; i < kSteps.begin[record + 1]; ++i) {
    const Step& step = kSteps.steps[i];
    const uint8_t* from = packed + step.packed;
    uint8_t* to = memory + step.memory;
    switch (step.kind) {
      case MemberKind::kPlain:
        std::memcpy(to, from, step.count);
        break;
      case MemberKind::kPointer:
        for (uint32_t n = 0; n < step.count; ++n) {
          std::memcpy(to + n * kMemoryRefBytes, from + n * kPackedRefBytes, kPackedRefBytes);
          // The high half is zeroed, so the widened value is the stored 32 bits zero-extended.
          std::memset(to + n * kMemoryRefBytes + kPackedRefBytes, 0,
                      kMemoryRefBytes - kPackedRefBytes);
        }
        break;
      case MemberKind::kRef:
        // kept: a ref's high half keeps what the block held; only the stored 32 bits arrive.
        for (uint32_t n = 0; n < step.count; ++n) {
          std::memcpy(to + n * kMemoryRefBytes, from + n * kPackedRefBytes, kPackedRefBytes);
        }
        break;
      case MemberKind::kRecords: {
        const RecordSizes sizes = kRecordSizes[step.element];
        for (uint32_t n = 0; n < step.count; ++n) {
          UnpackRecord(step.element, from + n * sizes.packed, to + n * sizes.memory);
        }
        break;
      }
    }
  }
}

}  // namespace

void PackGameState(uint8_t* out) {
  // While the hook is set, it fills the image and the block is not read.
  if (PackGameStateHook.IsSet()) {
    PackGameStateHook(out);
    return;
  }
  // `out` must hold kPackedGameStateBytes; AllocPackedStateImage returns such a buffer.
  PackRecord(kBlock, out, reinterpret_cast<const uint8_t*>(&D41A0_0));
}

void UnpackGameState(const uint8_t* in) { UnpackGameStateInto(in, D41A0_0); }

void UnpackGameStateInto(const uint8_t* in, GameStateBlock& block) {
  // The map type is corrected after the unpack; a stored 5, for example, becomes 0.
  UnpackRecord(kBlock, in, reinterpret_cast<uint8_t*>(&block));
  // kept: only the night and cave map types survive; anything else reads as a day level.
  uint8_t& mapType = block.str_2FECE.MapType;
  if (mapType != 1 && mapType != 2) {
    mapType = 0;
  }
}

std::unique_ptr<uint8_t[]> AllocPackedStateImage() {
  // The array form of make_unique value-initializes, so every byte starts at zero.
  return std::make_unique<uint8_t[]>(kPackedGameStateBytes);
}
