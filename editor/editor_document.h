#pragma once
// The level the editor edits: the engine's level record, read and written in place, a
// working copy of its entity table with two flag arrays per entity, and the undo history.
//
// The entity table here is the authority for entities; the record's own table is refreshed
// from it by every undo snapshot and every save (and, active entities only, by the terrain
// regeneration). Every operation stays inside the 1,200 entries and never leaves an entity
// index or an objective naming one beyond the table.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/shell/core/level_record.h"
#include "engine/shell/data/level_loader.h"

inline constexpr std::size_t kEditorEntityCount = 1200;
inline constexpr std::size_t kEditorObjectiveCount = 8;
inline constexpr std::size_t kEditorLevelOrderCount = 11;
inline constexpr std::size_t kUndoSlotCount = 5001;

// The level numbers the level selector loads from LEVELS.DAT (102 of them).
std::span<const int16_t> SelectableLevels();
bool IsSelectableLevel(int level);

struct UndoSnapshot {
  uint8_t levelImage[kEditorLevelImageBytes];
  uint8_t inactiveFlags[kEditorEntityCount];
  uint8_t selectedFlags[kEditorEntityCount];
};
static_assert(sizeof(UndoSnapshot) * kUndoSlotCount == 142828560);

struct EditorUndoHistory {
  struct FreeSlots {
    void operator()(UndoSnapshot* slots) const;
  };
  int count = 0;
  int redoLimit = 0;
  // The 5,001 slots, zero-filled, from the first push on.
  std::unique_ptr<UndoSnapshot[], FreeSlots> slots;
};

// One offset of a brush of the Add button, in map cells.
struct BrushOffset {
  int16_t dx = 0;
  int16_t dy = 0;
};

// A list box's lines, emptied and refilled whole; the strings keep their storage across
// refills, so a refill allocates nothing once the list has been filled.
using EditorListLines = std::vector<std::string>;

class EditorDocument {
 public:
  // The editor's document is over D41A0_0.str_2FECE; tests give their own record.
  explicit EditorDocument(LevelRecord& record) : record_(record) {}
  EditorDocument(const EditorDocument&) = delete;
  EditorDocument& operator=(const EditorDocument&) = delete;

  LevelRecord& record() { return record_; }
  const LevelRecord& record() const { return record_; }

  // Level `level` from LEVELS.DAT into the record, its entities into the table, both flag
  // arrays cleared. A level that does not load (a levels file missing, damaged or empty, the
  // level not in it) changes nothing and is logged in one line with the reason; false then.
  bool LoadEditorLevel(int16_t level);
  // All 1,200 entries and both flag arrays zeroed; the record stays.
  void ClearEntityTable();
  // Entities 2..1199 and their flags zeroed, in the table and in the record.
  void ClearEntities();
  // Removes entity N (1..1199), moving the later ones down and renumbering the references
  // and objectives above N. Refused (false, nothing changed) when an entity's PAR or an
  // objective of an entity-naming kind names N.
  bool DeleteEntity(int n);
  // Copies the current entity C into C + 1 (the later ones move up, references and
  // objectives follow) and moves the copy by (dx, dy). False, nothing changed, when the
  // current line is outside 0..1198 or the move would push an entity or an index past 1199.
  bool DuplicateEntity(int16_t dx, int16_t dy);
  // DuplicateEntity once per offset, in order.
  void AddEntitiesWithBrush(std::span<const BrushOffset> brush);
  // The current entity and its two flags zeroed.
  void NewEntityInSlot();

  void PushUndoSnapshot();
  void UndoStep();
  void RedoStep();

  void FormatEntityList(EditorListLines& lines) const;
  void FormatStageList(EditorListLines& lines) const;
  void FormatVarList(EditorListLines& lines) const;

  // The record's entity table from EditorEntityTable (all entries, inactive ones too).
  void CopyEntitiesToRecord();
  // A whole 26,160-byte level image into the record and its entities into the table; the
  // flags and the undo history stay. False, nothing changed, for any other size.
  bool ApplyUserLevelBytes(std::span<const uint8_t> bytes);

  // The current list line (entity index - 1; -1 none) and the current stage (-1 none).
  int currentEntityLine = -1;
  int currentStage = -1;

  std::array<LevelThingEntry, kEditorEntityCount> EditorEntityTable{};
  std::array<uint8_t, kEditorEntityCount> EntityInactiveFlags{};
  std::array<uint8_t, kEditorEntityCount> EntitySelectedFlags{};
  EditorUndoHistory UndoHistory;

 private:
  void RestoreSnapshot(const UndoSnapshot& slot);
  void CopyEntitiesFromRecord();

  LevelRecord& record_;
};
