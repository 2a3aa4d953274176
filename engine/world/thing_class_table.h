#pragma once
// ThingClassTable: what a thing does, chosen by its class and state. Each class has a table
// of update records (what runs each turn in each state) and a table of creation records
// (how a thing of the class is made, by creation state). Behaviours are named by numeric
// procedure ids; the dispatcher maps an update id to its procedure, the creation dispatcher
// a creation id to its routine. The tables are constant data.
#include <cstddef>
#include <cstdint>

using ProcedureId = uint32_t;

// One record of an update or creation table. A record is valid for state s only when its
// `state` equals s; `enabled` 0 means no procedure for the state.
struct ThingStateRecord {
  uint16_t state;
  ProcedureId id;
  uint32_t enabled;
};

inline constexpr int kThingClassCount = 16;

// The number of records of the class's update and creation tables; 0 for a class without
// one and for classes of 16 and above.
std::size_t UpdateRecordCount(unsigned thingClass);
std::size_t CreationRecordCount(unsigned thingClass);

namespace thing_class_detail {
// The update table of each class (null and 0 for a class without one).
struct TableView {
  const ThingStateRecord* records;
  std::size_t count;
};
extern const TableView kUpdateTables[kThingClassCount];
}  // namespace thing_class_detail

// The update record at `state` in the class's update table; null when the class has no
// table or the state lies beyond it. The caller still checks the record's state field.
// Inline: the per-turn walk asks once per thing.
inline const ThingStateRecord* UpdateRecordOf(unsigned thingClass, unsigned state) {
  if (thingClass >= kThingClassCount) {
    return nullptr;
  }
  const thing_class_detail::TableView& table = thing_class_detail::kUpdateTables[thingClass];
  return state < table.count ? &table.records[state] : nullptr;
}

// The creation record at `index` in the class's creation table; null outside the table.
const ThingStateRecord* CreationRecordOf(unsigned thingClass, unsigned index);

// The update record of (class, state) when it is valid: inside the table and carrying that
// state number; null otherwise (a thing in such a state is marked dead by the update).
inline const ThingStateRecord* ValidUpdateRecordOf(unsigned thingClass, unsigned state) {
  const ThingStateRecord* record = UpdateRecordOf(thingClass, state);
  return record && record->state == state ? record : nullptr;
}
