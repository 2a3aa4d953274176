#include "engine/shell/core/game_state.h"

#include <type_traits>

GameStateBlock D41A0_0;
Thing* ThingPointerTable[kThingCount + 1];

// Saves, recordings, the regression comparison and the editor's level files copy spans of
// these records by offset, so a layout change must fail the build, not a replay.
static_assert(std::is_trivially_copyable_v<GameStateBlock> &&
                  std::is_standard_layout_v<GameStateBlock>,
              "the block is cleared and copied as raw bytes");

#define VELKOR_RECORD(Record, packedSize, memorySize) \
  static_assert(sizeof(Record) == (memorySize), #Record);
#define VELKOR_FIELD(Record, member, packedOffset, packedWidth, memoryOffset) \
  static_assert(offsetof(Record, member) == (memoryOffset), #Record "." #member);
#define VELKOR_OFFSET(Record, member, memoryOffset) VELKOR_FIELD(Record, member, 0, 0, memoryOffset)
#include "engine/shell/core/game_state_fields.inc"
#undef VELKOR_RECORD
#undef VELKOR_FIELD
#undef VELKOR_OFFSET
