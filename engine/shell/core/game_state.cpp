#include "engine/shell/core/game_state.h"

#include <cstdio>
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

void SetMessageLine(PlayerRecord& record, const char* text, uint16_t duration, uint16_t kind) {
  // mend: a text longer than the line (a language text, a formatted one) was copied whole,
  // past the 49-byte field; it is cut at 48 characters.
  std::snprintf(record.CurrentNotificationText_0x01c_2BFA_11258,
                sizeof record.CurrentNotificationText_0x01c_2BFA_11258, "%.48s", text);
  record.CurrentNotificationDuration_0x04d_2C2B_11307 = duration;
  record.word_0x04f_2C2D_11309 = kind;
}
