/*
 * Records calls into engine services for tests. RecordingProcedures owns a Fakes whose ScopedHook
 * members pair each ActorServices entry with a lambda that forwards to Record, which logs the call
 * and returns the script's answer. ScopedThingProcedures registers one shared trampoline for the
 * given ids and registers the saved procedures again on destruction.
 */
#include "tests/support/recording_procedures.h"

#include <cstdint>

#include "engine/actors/actors.h"
#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/floor_services.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/thing_table.h"

// Held through a unique_ptr, so the this that every lambda captures stays valid for the owner's
// lifetime.
struct RecordingProcedures::Fakes {
  explicit Fakes(RecordingProcedures* owner) : recorder(owner) {}
  RecordingProcedures* recorder;

  // The services the per-turn update calls directly.
  ScopedHook<void(Thing*)> checkOrder{
      ActorServices.creatureCheckLevelOrder,
      [this](Thing* creature) { recorder->Record("CreatureCheckLevelOrder", creature); }};
  ScopedHook<void()> hostility{ActorServices.aiRecordHostility,
                               [this] { recorder->Record("AiRecordHostility"); }};
  ScopedHook<void()> tally{ActorServices.tallyPlayerMana,
                           [this] { recorder->Record("TallyPlayerMana"); }};
  ScopedHook<uint8_t(Thing*)> missiles{
      ActorServices.destroyMissilesNear, [this](Thing* thing) {
        // The script's int is truncated to uint8_t, so 300 becomes 44.
        return static_cast<uint8_t>(recorder->Record("DestroyMissilesNear", thing));
      }};
};

RecordingProcedures::RecordingProcedures(Script script)
    : script_(std::move(script)), fakes_(std::make_unique<Fakes>(this)) {}

// Defined here, where Fakes is complete, as the unique_ptr deleter requires.
RecordingProcedures::~RecordingProcedures() = default;

std::vector<std::string> RecordingProcedures::Names() const {
  std::vector<std::string> names;
  names.reserve(calls_.size());
  for (const ProcedureCall& call : calls_) {
    names.push_back(call.name);
  }
  return names;
}

int RecordingProcedures::RecordCall(const char* name, Thing* thing, std::vector<int> arguments,
                                    bool hasThing) {
  // A call without a thing, or with a null one, stores -1; with no script every call returns 0.
  ProcedureCall call{name, hasThing && thing ? ThingIndex(thing) : -1, std::move(arguments)};
  calls_.push_back(call);
  return script_ ? script_(call, thing) : 0;
}

namespace {
std::function<void(Thing*)> overrideScript;
// A plain function pointer, since an entry holds no closure; it reaches the script through
// overrideScript, of which there is only one.
void RunOverrideScript(Thing* thing) { overrideScript(thing); }
}  // namespace

ScopedThingProcedures::ScopedThingProcedures(std::vector<uint32_t> ids,
                                             std::function<void(Thing* thing)> script) {
  overrideScript = std::move(script);
  for (const uint32_t id : ids) {
    // The old procedure is saved before the override replaces it.
    saved_.emplace_back(id, RegisteredThingProcedure(id));
    const ThingProcedureEntry entry{id, RunOverrideScript};
    RegisterThingProcedures({&entry, 1});
  }
}

ScopedThingProcedures::~ScopedThingProcedures() {
  for (const auto& [id, run] : saved_) {
    const ThingProcedureEntry entry{id, run};
    RegisterThingProcedures({&entry, 1});
  }
  overrideScript = nullptr;
}
