/*
 * Keeps the level being edited as two copies of its entity table: the working EditorEntityTable,
 * with parallel selected and inactive flag arrays, and the table inside record_, the level image.
 * Edits act on the working table, and CopyEntitiesToRecord and CopyEntitiesFromRecord move it
 * between the two copies. Undo snapshots, restores, loading and applied byte images all pass
 * through record_. Deleting or duplicating an entry shifts the entries behind it and renumbers the
 * PAR and objective references past it, refusing when a reference would land on the wrong entry or
 * off the table. The Format functions turn the table, objectives and level-order entries into hex
 * text lines.
 */
#include "editor/editor_document.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/shell/core/hex_text.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/data/level_loader.h"

namespace {

constexpr int kLastEntity = static_cast<int>(kEditorEntityCount) - 1;
// The whole table is copied as raw bytes, so its size in bytes is fixed here once.
constexpr std::size_t kEntityTableBytes = kEditorEntityCount * sizeof(LevelThingEntry);
// These pin where the three tables sit inside LevelRecord, which the whole-image memcpy calls
// below depend on.
static_assert(offsetof(LevelRecord, array_0x30311) == 1091);
static_assert(offsetof(LevelRecord, str_0x36442) == 25972);
static_assert(offsetof(LevelRecord, array_0x3647A) == 26028);

// Kept in ascending order, because IsSelectableLevel finds a level by binary search.
constexpr int16_t kSelectableLevels[] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,
    17,  18,  19,  20,  21,  22,  23,  24,  27,  30,  31,  32,  33,  38,  39,  40,  46,
    48,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,
    68,  69,  70,  71,  72,  73,  74,  77,  80,  81,  82,  83,  84,  85,  87,  88,  89,
    90,  91,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 105, 106, 107, 108,
    109, 110, 111, 112, 113, 114, 115, 116, 117, 120, 121, 122, 123, 124, 125, 126, 127};
static_assert(std::size(kSelectableLevels) == 102);

// The objective kinds whose parameter the game reads as a level-entry index.
bool NamesAnEntity(uint8_t objectiveKind) {
  switch (objectiveKind) {
    case 1:
    case 2:
    case 4:
    case 6:
    case 7:
    case 9:
      return true;
    default:
      return false;
  }
}

// Buildings (class 10, model 45) and triggers (class 11) hold numbers in their PARs that
// need not be entity indexes.
bool HoldsFreeParameters(const LevelThingEntry& entity) {
  return (entity.type_0x30311 == 10 && entity.subtype_0x30311 == 45) || entity.type_0x30311 == 11;
}

bool IsPathPoint(const LevelThingEntry& entity) {
  return entity.type_0x30311 == 10 && entity.subtype_0x30311 == 29;
}

// Shifts entries [from, to) of a per-entity array to start at `into`.
template <class T, std::size_t N>
void MoveEntries(std::array<T, N>& entries, int from, int to, int into) {
  // memmove because source and target overlap: deleting entry 5 moves entries 6 onward down by
  // one.
  std::memmove(&entries[static_cast<std::size_t>(into)], &entries[static_cast<std::size_t>(from)],
               static_cast<std::size_t>(to - from) * sizeof(T));
}

void StoreLine(EditorListLines& lines, std::size_t index, const char* begin, const char* end) {
  lines[index].assign(begin, end);
}

}  // namespace

void EditorUndoHistory::FreeSlots::operator()(UndoSnapshot* slots) const { std::free(slots); }

std::span<const int16_t> SelectableLevels() { return kSelectableLevels; }

bool IsSelectableLevel(int level) {
  return std::binary_search(std::begin(kSelectableLevels), std::end(kSelectableLevels), level);
}

bool EditorDocument::LoadEditorLevel(int16_t level) {
  // Loaded into a copy, so a level that fails part way leaves the document whole.
  auto loaded = std::make_unique<LevelRecord>(record_);
  std::string problem;
  // mend: an empty LEVELS.DAT loaded as a success, so the window showed a blank level without
  // a word; it is refused as a missing or damaged file is.
  if (!LevelDecompress_533B0(level, *loaded, std::string(), &problem, EmptyLevelsFile::Refused)) {
    Log().error("Level {} does not load ({}); the editor keeps the level it has", level, problem);
    return false;
  }
  record_ = *loaded;
  CopyEntitiesFromRecord();
  // After a successful load, every entry is unselected and active; on failure, record_, the table
  // and the flags all stay as they were.
  EntityInactiveFlags.fill(0);
  EntitySelectedFlags.fill(0);
  return true;
}

void EditorDocument::ClearEntityTable() {
  // Clears only the working table and the flags; record_ keeps its entities until
  // CopyEntitiesToRecord runs.
  EditorEntityTable.fill(LevelThingEntry{});
  EntityInactiveFlags.fill(0);
  EntitySelectedFlags.fill(0);
}

void EditorDocument::ClearEntities() {
  // Entries 0 and 1 survive; from entry 2 on, the working table and record_ are emptied together.
  for (std::size_t i = 2; i < kEditorEntityCount; ++i) {
    EditorEntityTable[i] = LevelThingEntry{};
    record_.array_0x30311[i] = LevelThingEntry{};
    EntityInactiveFlags[i] = 0;
    EntitySelectedFlags[i] = 0;
  }
}

bool EditorDocument::DeleteEntity(int n) {
  // Entry 0 can never be deleted.
  if (n < 1 || n > kLastEntity) {
    return false;
  }
  const auto named = static_cast<uint16_t>(n);
  // Buildings of model 45 and triggers are skipped; any other entry naming n in PAR1, PAR2 or PAR3
  // blocks the deletion.
  for (const LevelThingEntry& entity : EditorEntityTable) {
    if (!HoldsFreeParameters(entity) &&
        (entity.par3_18 == named || entity.par1_14 == named || entity.par2_16 == named)) {
      return false;
    }
  }
  // mend: an objective naming N kept N and so named whatever moved into N's place; it now
  // refuses the deletion as a PAR reference does.
  for (const ObjectiveDefinition& objective : record_.str_0x36442) {
    if (NamesAnEntity(objective.index_0) && objective.stage_1 == named) {
      return false;
    }
  }

  if (n < kLastEntity) {
    // Entries n+1 through the last move down one place with their flags, so entry 7 becomes entry
    // 6 when n is 6.
    MoveEntries(EditorEntityTable, n + 1, kLastEntity + 1, n);
    MoveEntries(EntitySelectedFlags, n + 1, kLastEntity + 1, n);
    MoveEntries(EntityInactiveFlags, n + 1, kLastEntity + 1, n);
    for (ObjectiveDefinition& objective : record_.str_0x36442) {
      // Objectives naming a later entry follow it down one place; those naming n were already
      // refused above.
      if (NamesAnEntity(objective.index_0) && objective.stage_1 > named &&
          objective.stage_1 <= kLastEntity) {
        objective.stage_1 = static_cast<uint16_t>(objective.stage_1 - 1);
      }
    }
  }
  // mend: the last entry kept its content after the move, so the entity that had been last
  // stood twice, and deleting entity 1199 deleted nothing yet reported success.
  EditorEntityTable[kLastEntity] = LevelThingEntry{};
  EntitySelectedFlags[kLastEntity] = 0;
  EntityInactiveFlags[kLastEntity] = 0;

  // Renumbering runs over every entry after the move: with n = 5, a PAR2 of 8 becomes 7 and a PAR2
  // of 3 stays. A PAR of 0 never changes because n is at least 1, and PAR1 is left alone in
  // entries holding free parameters.
  for (LevelThingEntry& entity : EditorEntityTable) {
    if (entity.par3_18 > named) {
      --entity.par3_18;
    }
    if (entity.par2_16 > named) {
      --entity.par2_16;
    }
    if (entity.par1_14 > named && !HoldsFreeParameters(entity)) {
      --entity.par1_14;
    }
  }
  return true;
}

bool EditorDocument::DuplicateEntity(int16_t dx, int16_t dy) {
  // The entry duplicated is c = currentEntityLine + 1, and this bound keeps c inside the table.
  if (currentEntityLine < 0 || currentEntityLine > kLastEntity - 1) {
    return false;
  }
  const int c = currentEntityLine + 1;
  const auto last = static_cast<uint16_t>(kLastEntity);
  // mend: the move dropped a used last entry, and references and objectives naming it grew
  // to 1200, past the table, where the path drawing then read.
  if (c < kLastEntity && EditorEntityTable[kLastEntity].type_0x30311 != 0) {
    return false;
  }
  // A PAR2 or PAR3, or a path point's PAR1, that names the last entry would be raised past the
  // table by the renumbering below, so such a reference refuses the duplication.
  for (const LevelThingEntry& entity : EditorEntityTable) {
    if (entity.par3_18 == last || entity.par2_16 == last ||
        (IsPathPoint(entity) && entity.par1_14 == last)) {
      return false;
    }
  }
  if (c < kLastEntity) {
    for (const ObjectiveDefinition& objective : record_.str_0x36442) {
      if (NamesAnEntity(objective.index_0) && objective.stage_1 == last) {
        return false;
      }
    }
    for (ObjectiveDefinition& objective : record_.str_0x36442) {
      // Objectives naming entries after c move up with them; an objective naming c itself keeps c.
      if (NamesAnEntity(objective.index_0) && objective.stage_1 > c && objective.stage_1 < last) {
        objective.stage_1 = static_cast<uint16_t>(objective.stage_1 + 1);
      }
    }
    // Entries c through the one before last move up one place, leaving entry c's content at both c
    // and c+1.
    MoveEntries(EditorEntityTable, c, kLastEntity, c + 1);
    MoveEntries(EntityInactiveFlags, c, kLastEntity, c + 1);
    MoveEntries(EntitySelectedFlags, c, kLastEntity, c + 1);
  }

  // kept: unlike a deletion, references to C itself follow to the copy, and PAR1 follows
  // only in path points.
  const auto from = static_cast<uint16_t>(c);
  // With currentEntityLine 9, c is 10: a PAR2 of 10 becomes 11 and one of 12 becomes 13, so
  // references to c now name the entry at c+1.
  for (LevelThingEntry& entity : EditorEntityTable) {
    if (entity.par3_18 >= from) {
      ++entity.par3_18;
    }
    if (entity.par2_16 >= from) {
      ++entity.par2_16;
    }
    if (IsPathPoint(entity) && entity.par1_14 >= from) {
      ++entity.par1_14;
    }
  }

  // The entry at c stays in place and loses its flags, while c+1 keeps the flags moved along with
  // it. It is c+1 that dx and dy shift below. When c is the last entry, nothing is moved or
  // offset.
  EntityInactiveFlags[static_cast<std::size_t>(c)] = 0;
  EntitySelectedFlags[static_cast<std::size_t>(c)] = 0;
  if (c < kLastEntity) {
    LevelThingEntry& copy = EditorEntityTable[static_cast<std::size_t>(c + 1)];
    // The sum wraps in 16 bits, so a negative dx moves the entry left.
    copy.axis2d_4.x = static_cast<uint16_t>(copy.axis2d_4.x + dx);
    copy.axis2d_4.y = static_cast<uint16_t>(copy.axis2d_4.y + dy);
  }
  return true;
}

void EditorDocument::AddEntitiesWithBrush(std::span<const BrushOffset> brush) {
  // Each offset duplicates the same entry c again and pushes earlier copies up one place. A
  // refused duplication is skipped, and the remaining offsets still run.
  for (const BrushOffset& offset : brush) {
    DuplicateEntity(offset.dx, offset.dy);
  }
}

void EditorDocument::NewEntityInSlot() {
  // Uses the same bounds as DuplicateEntity; entry currentEntityLine + 1 is blanked in place, with
  // nothing shifted and no reference renumbered.
  if (currentEntityLine < 0 || currentEntityLine > kLastEntity - 1) {
    return;
  }
  const auto c = static_cast<std::size_t>(currentEntityLine + 1);
  EditorEntityTable[c] = LevelThingEntry{};
  EntityInactiveFlags[c] = 0;
  EntitySelectedFlags[c] = 0;
}

void EditorDocument::PushUndoSnapshot() {
  // kept: recording stops after 5,001 snapshots; undo and redo go on over the stored ones.
  if (UndoHistory.count > static_cast<int>(kUndoSlotCount) - 1) {
    return;
  }
  if (!UndoHistory.slots) {
    // calloc: the slots read as zero before their first use and cost no memory until then.
    auto* slots = static_cast<UndoSnapshot*>(std::calloc(kUndoSlotCount, sizeof(UndoSnapshot)));
    if (slots == nullptr) {
      Log().error("No memory for the editor's undo history ({} bytes); nothing is recorded",
                  kUndoSlotCount * sizeof(UndoSnapshot));
      return;
    }
    UndoHistory.slots.reset(slots);
  }
  // The working table is written into record_ first, so the stored image holds the current
  // entities.
  CopyEntitiesToRecord();
  UndoSnapshot& slot = UndoHistory.slots[static_cast<std::size_t>(UndoHistory.count)];
  std::memcpy(slot.inactiveFlags, EntityInactiveFlags.data(), kEditorEntityCount);
  std::memcpy(slot.selectedFlags, EntitySelectedFlags.data(), kEditorEntityCount);
  std::memcpy(slot.levelImage, &record_, kEditorLevelImageBytes);
  ++UndoHistory.count;
  // Setting redoLimit to count drops any snapshots that undo had stepped back over.
  UndoHistory.redoLimit = UndoHistory.count;
}

void EditorDocument::UndoStep() {
  // The first snapshot is never undone. After pushes A, B and C, count is 3; UndoStep makes it 2
  // and restores B, and RedoStep then restores C and makes it 3 again.
  if (UndoHistory.count <= 1) {
    return;
  }
  --UndoHistory.count;
  RestoreSnapshot(UndoHistory.slots[static_cast<std::size_t>(UndoHistory.count - 1)]);
}

void EditorDocument::RedoStep() {
  if (UndoHistory.count >= UndoHistory.redoLimit) {
    return;
  }
  RestoreSnapshot(UndoHistory.slots[static_cast<std::size_t>(UndoHistory.count)]);
  ++UndoHistory.count;
}

void EditorDocument::RestoreSnapshot(const UndoSnapshot& slot) {
  // record_ is restored before CopyEntitiesFromRecord, so the working table comes from the
  // snapshot's image.
  std::memcpy(&record_, slot.levelImage, kEditorLevelImageBytes);
  std::memcpy(EntityInactiveFlags.data(), slot.inactiveFlags, kEditorEntityCount);
  std::memcpy(EntitySelectedFlags.data(), slot.selectedFlags, kEditorEntityCount);
  CopyEntitiesFromRecord();
}

void EditorDocument::CopyEntitiesToRecord() {
  std::memcpy(record_.array_0x30311, EditorEntityTable.data(), kEntityTableBytes);
}

void EditorDocument::CopyEntitiesFromRecord() {
  std::memcpy(EditorEntityTable.data(), record_.array_0x30311, kEntityTableBytes);
}

bool EditorDocument::ApplyUserLevelBytes(std::span<const uint8_t> bytes) {
  // Only a byte count that UserLevelLayoutOfSize classifies as an editor image is taken; any other
  // size leaves the document as it was. The flags are not touched either way.
  if (UserLevelLayoutOfSize(bytes.size()) != UserLevelLayout::EditorImage) {
    return false;
  }
  std::memcpy(&record_, bytes.data(), kEditorLevelImageBytes);
  CopyEntitiesFromRecord();
  return true;
}

void EditorDocument::FormatEntityList(EditorListLines& lines) const {
  // One line per entry from 1 to the last, so line i-1 holds entry i.
  lines.resize(kEditorEntityCount - 1);
  char line[96];
  for (std::size_t i = 1; i < kEditorEntityCount; ++i) {
    const LevelThingEntry& e = EditorEntityTable[i];
    // The ten words of an entry in display order, each printed by PutHex at width 4; the subtype
    // goes through SignWidened first.
    const uint32_t words[10] = {e.type_0x30311, SignWidened(e.subtype_0x30311),
                                e.axis2d_4.x,   e.axis2d_4.y,
                                e.DisId,        e.word_10,
                                e.stageTag_12,  e.par1_14,
                                e.par2_16,      e.par3_18};
    char* out = PutEntryNumber(line, static_cast<uint32_t>(i));
    for (uint32_t word : words) {
      *out++ = '|';
      out = PutHex(out, word, 4);
    }
    *out++ = EntitySelectedFlags[i] != 0 ? 'S' : 'N';
    *out++ = EntityInactiveFlags[i] != 0 ? 'I' : 'A';
    StoreLine(lines, i - 1, line, out);
  }
}

void EditorDocument::FormatStageList(EditorListLines& lines) const {
  lines.resize(kEditorObjectiveCount);
  char line[64];
  for (std::size_t i = 0; i < kEditorObjectiveCount; ++i) {
    const ObjectiveDefinition& stage = record_.str_0x36442[i];
    char* out = PutHex(line, static_cast<uint32_t>(i), 1);
    *out++ = ' ';
    *out++ = '|';
    out = PutHex(out, stage.index_0, 2);
    // The objective's number and its two position words go through SignWidened before printing.
    for (uint16_t word : {stage.stage_1, stage._axis_2d.x, stage._axis_2d.y}) {
      *out++ = '|';
      out = PutHex(out, SignWidened(word), 4);
    }
    StoreLine(lines, i, line, out);
  }
}

void EditorDocument::FormatVarList(EditorListLines& lines) const {
  lines.resize(kEditorLevelOrderCount);
  char line[64];
  // Order entries are read as raw bytes: two single bytes, then three 16-bit words at offsets 2, 4
  // and 6, each built low byte first, so bytes 0x34 0x12 give 0x1234.
  const auto* orders = reinterpret_cast<const uint8_t*>(record_.array_0x3647A);
  for (std::size_t i = 0; i < kEditorLevelOrderCount; ++i) {
    const uint8_t* order = orders + i * sizeof(LevelOrderEntry);
    char* out = PutHex(line, static_cast<uint32_t>(i), 1);
    *out++ = ' ';
    *out++ = '|';
    out = PutHex(out, order[0], 2);
    *out++ = '|';
    out = PutHex(out, order[1], 2);
    for (std::size_t at : {2, 4, 6}) {
      *out++ = '|';
      out = PutHex(out, static_cast<uint32_t>(order[at] | order[at + 1] << 8), 4);
    }
    StoreLine(lines, i, line, out);
  }
}
