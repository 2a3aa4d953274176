// The game-state records against the 1995 field table: every member's offset in the
// 1995 image (with its width there) and its offset in memory. The packed columns are
// data for the layout conversion and the regression field names; the test checks that
// they chain without gaps or overlaps, so a transcription slip shows up here.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/shell/core/game_state.h"

namespace {

struct LayoutRow {
  const char* member;        // member path, as the 1995 field table writes it
  std::size_t packedOffset;  // in the 1995 image of the record
  std::size_t packedWidth;   // bytes in the 1995 image (the whole array for arrays)
  std::size_t memoryOffset;  // in memory, from the field table
  std::size_t actualOffset;  // offsetof here
  std::size_t actualWidth;   // sizeof here
};

struct RecordLayout {
  const char* record;
  std::vector<LayoutRow> rows;
  std::size_t packedSize;  // the record in the 1995 image
  std::size_t memorySize;  // the record here
  std::size_t actualSize;  // sizeof here
};

// The records and their rows, from the one field table the build checks too.
const std::vector<RecordLayout> kRecords = [] {
  std::vector<RecordLayout> records;
#define VELKOR_RECORD(Record, packedSize, memorySize) \
  records.push_back({#Record, {}, packedSize, memorySize, sizeof(Record)});
#define VELKOR_FIELD(Record, member, packedOffset, packedWidth, memoryOffset)               \
  records.back().rows.push_back(LayoutRow{#member, packedOffset, packedWidth, memoryOffset, \
                                          offsetof(Record, member),                         \
                                          sizeof(std::declval<Record&>().member)});
#define VELKOR_OFFSET(Record, member, memoryOffset)
#include "engine/shell/core/game_state_fields.inc"
#undef VELKOR_RECORD
#undef VELKOR_FIELD
#undef VELKOR_OFFSET
  return records;
}();

const std::vector<LayoutRow>& kGameStateRows = kRecords.front().rows;

TEST(GameStateLayout, EveryRecordHasItsInMemorySize) {
  for (const RecordLayout& record : kRecords) {
    EXPECT_EQ(record.actualSize, record.memorySize) << record.record;
  }
}

TEST(GameStateLayout, MembersSitAtTheirInMemoryOffsets) {
  for (const RecordLayout& record : kRecords) {
    for (const LayoutRow& row : record.rows) {
      EXPECT_EQ(row.actualOffset, row.memoryOffset) << record.record << "." << row.member;
    }
  }
}

// Each member starts where the one before it ends, in both layouts, and the last ends
// at the record's size: no gap, no overlap, nothing left out of a table.
TEST(GameStateLayout, MembersFollowEachOtherInBothLayouts) {
  for (const RecordLayout& record : kRecords) {
    std::size_t packedEnd = 0;
    std::size_t memoryEnd = 0;
    for (const LayoutRow& row : record.rows) {
      EXPECT_EQ(row.packedOffset, packedEnd) << record.record << "." << row.member;
      EXPECT_EQ(row.memoryOffset, memoryEnd) << record.record << "." << row.member;
      packedEnd = row.packedOffset + row.packedWidth;
      memoryEnd = row.memoryOffset + row.actualWidth;
    }
    EXPECT_EQ(packedEnd, record.packedSize) << record.record;
    EXPECT_EQ(memoryEnd, record.memorySize) << record.record;
  }
}

// The members that take more room in memory than in the 1995 image: pointers and
// pointers-or-numbers (8 bytes instead of 4) and the arrays of records holding them.
// Every other member has the same width in both layouts.
struct GrowingMember {
  const char* record;
  const char* member;
};
const GrowingMember kGrowingMembers[] = {
    {"GameStateBlock", "pointers_0x246"},
    {"GameStateBlock", "dword_0x11EA"},
    {"GameStateBlock", "struct_0x6E8E"},
    {"GameStateBlock", "str_2FECE"},
    {"GameStateBlock", "struct_0x3654C"},
    {"GameStateBlock", "array_0x365F4"},
    {"GameStateBlock", "str_0x3664C"},
    {"GameStateBlock", "dword_0x36DF6"},
    {"Thing", "next_0"},
    {"Thing", "dword_0xA0_160x"},
    {"Thing", "dword_0xA4_164x"},
    {"LevelRecord", "array_0x3647A"},
    {"LevelOrderEntry", "str_0x3647C_4"},
    {"Objective", "str_36552_un"},
    {"LevelOrderState", "str_0x3647C_4"},
    {"DynamicLight", "dword_A"},
};

bool Grows(std::string_view record, std::string_view member) {
  for (const GrowingMember& growing : kGrowingMembers) {
    if (record == growing.record && member == growing.member) {
      return true;
    }
  }
  return false;
}

TEST(GameStateLayout, OnlyPointerMembersChangeWidth) {
  for (const RecordLayout& record : kRecords) {
    for (const LayoutRow& row : record.rows) {
      if (Grows(record.record, row.member)) {
        EXPECT_GT(row.actualWidth, row.packedWidth) << record.record << "." << row.member;
      } else {
        EXPECT_EQ(row.actualWidth, row.packedWidth) << record.record << "." << row.member;
      }
    }
  }
}

TEST(GameStateLayout, GrowingMembersGrowByTheirElements) {
  struct Case {
    const char* member;
    std::size_t count;
    std::size_t packedElement;
    std::size_t memoryElement;
  };
  const Case cases[] = {
      {"struct_0x6E8E", 1000, 168, sizeof(Thing)},
      {"str_2FECE", 1, kStoredLevelRecordBytes, sizeof(LevelRecord)},
      {"struct_0x3654C", 8, 10, sizeof(Objective)},
      {"array_0x365F4", 11, 8, sizeof(LevelOrderState)},
      {"str_0x3664C", 50, 39, sizeof(DynamicLight)},
      {"pointers_0x246", 1000, 4, sizeof(Thing*)},
      {"dword_0x11EA", 1000, 4, sizeof(Thing*)},
      {"dword_0x36DF6", 1, 4, sizeof(ThingTypeRecord*)},
  };
  for (const Case& c : cases) {
    const LayoutRow* found = nullptr;
    for (const LayoutRow& row : kGameStateRows) {
      if (std::string_view(row.member) == c.member) {
        found = &row;
      }
    }
    ASSERT_NE(found, nullptr) << c.member;
    EXPECT_EQ(found->packedWidth, c.count * c.packedElement) << c.member;
    EXPECT_EQ(found->actualWidth, c.count * c.memoryElement) << c.member;
  }
}

// Offsets that other code copies or addresses directly.
TEST(GameStateLayout, AnchorsOtherCodeRelyOn) {
  EXPECT_EQ(kPackedGameStateBytes, 224791u);
  EXPECT_EQ(kPackedThingBytes, 168u);
  EXPECT_EQ(kStoredLevelRecordBytes, 26116u);
  // Spans of the spell book the recorder and the save load copy, from the start of the
  // player record; and the wizard record at byte 998.
  EXPECT_EQ(offsetof(PlayerRecord, dword_0x3E6_2BE4_12228), 998u);
  EXPECT_EQ(offsetof(PlayerRecord, dword_0x3E6_2BE4_12228.str_611.array_0x263_611x), 1609u);
  EXPECT_EQ(offsetof(PlayerRecord, dword_0x3E6_2BE4_12228.str_611.array_0x333_819x), 1817u);
  EXPECT_EQ(offsetof(PlayerRecord, dword_0x3E6_2BE4_12228.str_611.array_0x39B_923x), 1921u);
  EXPECT_EQ(offsetof(PlayerRecord, dword_0x3E6_2BE4_12228.str_611.array_0x3B5_949x), 1947u);
  EXPECT_EQ(offsetof(PlayerRecord, dword_0x3E6_2BE4_12228.str_611.array_0x3E9_1001x), 1999u);
  EXPECT_EQ(offsetof(PlayerRecord, dword_0x3E6_2BE4_12228.str_611.array_0x41D_1053z), 2051u);
  EXPECT_EQ(offsetof(PlayerRecord, dword_0x3E6_2BE4_12228.str_611.array_0x437_1079x), 2077u);
  // The display-settings span kept across a load: 48 bytes.
  EXPECT_EQ(offsetof(GameStateBlock, str_0x21B6) + 4 - offsetof(GameStateBlock, m_GameSettings),
            48u);
  // Thing i of the block, and the table that points at each of them.
  EXPECT_EQ(sizeof(D41A0_0), 245115u);
  EXPECT_EQ(sizeof(ThingPointerTable) / sizeof(ThingPointerTable[0]), 1001u);
  const auto* base = reinterpret_cast<const unsigned char*>(&D41A0_0);
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(&D41A0_0.struct_0x6E8E[999]) - base,
            36302 + 999 * 180);
}

// The 1995 image keeps only the low half of a pointer-or-number; writing the number
// form must leave the high half alone, and the word view is the low word.
TEST(GameStateLayout, PointerOrNumberNumberFormIsTheLowHalf) {
  PointerOrNumber ref{};
  ref.raw = 0xAAAABBBBCCCCDDDDull;
  ref.dword = 0x00010002u;
  EXPECT_EQ(ref.raw, 0xAAAABBBB00010002ull);
  EXPECT_EQ(ref.axis.word, 0x0002u);
  EXPECT_EQ(ref.axis.word_2, 0x0001u);
  unsigned char bytes[8];
  std::memcpy(bytes, &ref, sizeof bytes);
  EXPECT_EQ(bytes[0], 0x02u);
  EXPECT_EQ(bytes[7], 0xAAu);
}

}  // namespace
