// A user level file through the editor's read, then the entity operations with indexes
// from the input: nothing reads or writes outside the table, and no entity reference or
// entity-naming objective is pushed past it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "editor/editor_document.h"
#include "editor/user_level_files.h"

namespace {

bool IsEntityObjective(uint8_t kind) {
  return kind == 1 || kind == 2 || kind == 4 || kind == 6 || kind == 7 || kind == 9;
}

// The document's entity references and entity-naming objectives, each replaced by what
// `visit` makes of it (the fields are packed: visited by value).
template <class Visit>
void ForEachIndex(EditorDocument& document, Visit visit) {
  for (LevelThingEntry& e : document.EditorEntityTable) {
    e.par1_14 = visit(e.par1_14);
    e.par2_16 = visit(e.par2_16);
    e.par3_18 = visit(e.par3_18);
  }
  for (ObjectiveDefinition& objective : document.record().str_0x36442) {
    if (IsEntityObjective(objective.index_0)) {
      objective.stage_1 = visit(objective.stage_1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static auto record = std::make_unique<LevelRecord>();
  static EditorDocument document(*record);
  std::memset(record.get(), 0, sizeof(LevelRecord));
  document.ClearEntityTable();
  // Each input starts a history of its own; the slots stay reserved.
  document.UndoHistory.count = 0;
  document.UndoHistory.redoLimit = 0;

  // The file as the editor reads it: any size; only 26,160 bytes load. Other inputs are
  // laid into an image too, so the operations below get to run on them.
  std::span<const uint8_t> bytes(data, size);
  // A longer input is a file followed by the operations: its first 26,160 bytes load.
  if (!document.ApplyUserLevelBytes(bytes) &&
      !document.ApplyUserLevelBytes(bytes.first(std::min(size, kEditorLevelImageBytes)))) {
    std::memcpy(record.get(), data, std::min(size, sizeof(LevelRecord)));
    std::memcpy(document.EditorEntityTable.data(), record->array_0x30311,
                sizeof record->array_0x30311);
  }
  // The indexes are only ever compared, never followed, so bringing them into the table
  // loses nothing; from there on none may leave it.
  ForEachIndex(document,
               [](uint16_t index) { return static_cast<uint16_t>(index % kEditorEntityCount); });
  // The operations: from the bytes after the image, or from the image's first bytes.
  const std::span<const uint8_t> script = size > kEditorLevelImageBytes
                                              ? bytes.subspan(kEditorLevelImageBytes)
                                              : bytes.first(std::min<std::size_t>(size, 64));
  EditorListLines lines;
  for (std::size_t at = 0; at + 3 <= script.size(); at += 3) {
    const int index = script[at + 1] | (script[at + 2] << 8);
    switch (script[at] % 8) {
      case 0:
        document.DeleteEntity(index);
        break;
      case 1:
        document.currentEntityLine = index % 1300 - 50;
        document.DuplicateEntity(static_cast<int16_t>(index), static_cast<int16_t>(-index));
        break;
      case 2:
        document.PushUndoSnapshot();
        break;
      case 3:
        document.UndoStep();
        break;
      case 4:
        document.RedoStep();
        break;
      case 5:
        document.currentEntityLine = index % 1300 - 50;
        document.NewEntityInSlot();
        break;
      case 6:
        document.EntitySelectedFlags[static_cast<std::size_t>(index) % kEditorEntityCount] ^= 1;
        document.EntityInactiveFlags[static_cast<std::size_t>(index >> 3) % kEditorEntityCount] ^=
            1;
        break;
      default:
        document.ClearEntities();
        break;
    }
    ForEachIndex(document, [](uint16_t index) {
      if (index >= kEditorEntityCount) {
        std::abort();
      }
      return index;
    });
  }
  document.FormatEntityList(lines);
  document.FormatStageList(lines);
  document.FormatVarList(lines);
  const std::string csv = EntityCsvText(document);
  if (std::count(csv.begin(), csv.end(), '\n') != static_cast<long>(kEditorEntityCount)) {
    std::abort();
  }
  return 0;
}
