#pragma once
// The procedure dispatcher: runs the procedure of an update record's id for one thing, and
// the tracer that reports each id the first time it runs.
#include <cstdint>
#include <span>

#include "engine/world/thing_class_table.h"

struct Thing;

// Runs the procedure of `id` with the thing. An id no procedure answers (the tables' stop
// records, class 13's id 0, anything else) ends the program through
// StopOnUnknownProcedure. The tracer sees every id first while --no_show_new_procedures is
// off.
void CallThingProcedure(ProcedureId id, Thing* thing);

// Runs the procedure of `id` with the thing; false, with nothing run, for an id no
// procedure answers. Ids whose records do nothing answer true.
bool RunThingProcedure(ProcedureId id, Thing* thing);

// One id of the update tables and what it runs.
using ThingProcedure = void (*)(Thing* thing);
struct ThingProcedureEntry {
  ProcedureId id;
  ThingProcedure run;
};
// Makes each entry's id run its procedure. The world's own ids answer from the start; the
// creatures, wizards, spells and players stand on the world and register theirs at start-up
// (InstallActorServices). An id outside the update tables' range is refused with a critical
// log line.
void RegisterThingProcedures(std::span<const ThingProcedureEntry> entries);
// What `id` runs now (null: nothing, or an id outside the tables), for a test that puts a
// procedure in for a while and back after.
ThingProcedure RegisteredThingProcedure(ProcedureId id);

// Counts a call of `id`: the first call of an id prints "%d - new procedure:%08X\n" through
// DebugPrintf with the number of calls counted before it; each id is counted up to 255
// times. Ids from 0x260000 up are ignored.
void TraceProcedureCall(ProcedureId id);

// The orderly stop on a procedure id no routine answers (update or creation): a critical
// log line with the id, the class, the state and the thing index (-1: no thing yet), a wait
// of 10 s (SleepMs), then exit status 1 (ExitProcess). Tests record it through the
// process hooks.
[[noreturn]] void StopOnUnknownProcedure(ProcedureId id, unsigned thingClass, unsigned state,
                                         int thingIndex);

// Forgets every traced id, as at process start (the tracer is process-wide).
void ResetProcedureTracer();
