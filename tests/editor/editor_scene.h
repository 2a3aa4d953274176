#pragma once
// The editor tests' document: a level record of their own (built by the fixture kit's
// LevelRecordBuilder, in the editor's 26,160-byte image) under an EditorDocument.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "editor/editor_document.h"
#include "engine/shell/core/level_record.h"
#include "tests/support/level_record_builder.h"

// One scene for the entity operations:
//   1 a plain entity (class 2)          2 class 5, PAR2 names 4
//   3 a trigger (class 11): PAR1 5, PAR2 7        4 class 5       5 class 7
//   6 a building (10/45): PAR1 8        7 class 3       8 class 2
//   9 → 10 → 11 → 12 a chain of path points (10/29) linked through PAR1
// and the objectives 0: kind 1 naming 11, 1: kind 2 naming 8, 2: kind 5 with parameter 8,
// 3: kind 7 naming 12; the other four are empty (kind 255).
inline LevelRecordBuilder EditorScene() {
  LevelRecordBuilder level;
  level.FillPattern(54).LevelId(540).MapType(1);
  for (std::size_t i = 0; i < 1200; ++i) {
    level.Entry(i, 0, 0, 0, 0).EntryParams(i, 0, 0, 0);
  }
  level.Entry(1, 2, 1, 10, 10);
  level.Entry(2, 5, 3, 20, 21).EntryParams(2, 0, 0, 0, 0, 4, 0);
  level.Entry(3, 11, 2, 30, 31).EntryParams(3, 0, 0, 0, 5, 7, 0);
  level.Entry(4, 5, 4, 40, 41);
  level.Entry(5, 7, 6, 50, 51);
  level.Entry(6, 10, 45, 60, 61).EntryParams(6, 0, 0, 0, 8, 0, 0);
  level.Entry(7, 3, 1, 70, 71);
  level.Entry(8, 2, 2, 80, 81);
  for (uint16_t i = 9; i <= 12; ++i) {
    level.Entry(i, 10, 29, static_cast<uint16_t>(90 + i), 99)
        .EntryParams(i, 0, 0, 0, i == 12 ? 0 : static_cast<uint16_t>(i + 1));
  }
  level.Objective(0, 1, 11, 0, 0).Objective(1, 2, 8, 0, 0).Objective(2, 5, 8, 3, 4);
  level.Objective(3, 7, 12, 0, 0);
  for (std::size_t i = 4; i < 8; ++i) {
    level.Objective(i, 255, 0, 0, 0);
  }
  return level;
}

// A record and the document over it, loaded with `level`'s editor image.
struct DocumentFixture {
  explicit DocumentFixture(const LevelRecordBuilder& level = EditorScene()) {
    const std::vector<uint8_t> image = level.EditorImage();
    std::memcpy(record.get(), image.data(), image.size());
    document.EditorEntityTable.fill(LevelThingEntry{});
    std::memcpy(document.EditorEntityTable.data(), record->array_0x30311,
                sizeof record->array_0x30311);
  }

  LevelThingEntry& entity(std::size_t i) { return document.EditorEntityTable[i]; }
  ObjectiveDefinition& objective(std::size_t i) { return record->str_0x36442[i]; }

  // Everything the document holds but the undo history, to show a refusal changed nothing.
  std::vector<uint8_t> State() const {
    std::vector<uint8_t> bytes(sizeof(LevelRecord) + sizeof document.EditorEntityTable + 2400);
    uint8_t* out = bytes.data();
    std::memcpy(out, record.get(), sizeof(LevelRecord));
    out += sizeof(LevelRecord);
    std::memcpy(out, document.EditorEntityTable.data(), sizeof document.EditorEntityTable);
    out += sizeof document.EditorEntityTable;
    std::memcpy(out, document.EntityInactiveFlags.data(), 1200);
    std::memcpy(out + 1200, document.EntitySelectedFlags.data(), 1200);
    return bytes;
  }

  std::unique_ptr<LevelRecord> record = std::make_unique<LevelRecord>();
  EditorDocument document{*record};
};
