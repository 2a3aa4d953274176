#pragma once
// RecordingProcedures: for its scope, the services the per-turn update calls directly
// record each call, in order, with the thing's index and the procedure's
// further arguments. An optional script runs inside each call (to create, free or change
// things as a procedure would) and gives the result of procedures that return one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct Thing;

struct ProcedureCall {
  std::string name;
  int thing = -1;              // -1: the call has no thing
  std::vector<int> arguments;  // the arguments after the thing
};

class RecordingProcedures {
 public:
  // Runs inside every recorded call; `thing` may be null. Its result is what a procedure
  // with a result returns.
  using Script = std::function<int(const ProcedureCall& call, Thing* thing)>;

  explicit RecordingProcedures(Script script = {});
  ~RecordingProcedures();
  RecordingProcedures(const RecordingProcedures&) = delete;
  RecordingProcedures& operator=(const RecordingProcedures&) = delete;

  const std::vector<ProcedureCall>& Calls() const { return calls_; }
  // The names of the calls, in order.
  std::vector<std::string> Names() const;
  void Clear() { calls_.clear(); }
  void SetScript(Script script) { script_ = std::move(script); }

  // What every fake calls.
  template <typename... Arguments>
  int Record(const char* name, Thing* thing, Arguments... arguments) {
    return RecordCall(name, thing, {static_cast<int>(arguments)...});
  }
  int Record(const char* name) { return RecordCall(name, nullptr, {}, false); }

 private:
  int RecordCall(const char* name, Thing* thing, std::vector<int> arguments, bool hasThing = true);

  struct Fakes;
  std::vector<ProcedureCall> calls_;
  Script script_;
  std::unique_ptr<Fakes> fakes_;
};

// For its scope the procedure ids given run `script` in place of what they ran (built
// procedures included); each id gets its procedure back at the end. One at a time.
class ScopedThingProcedures {
 public:
  ScopedThingProcedures(std::vector<uint32_t> ids, std::function<void(Thing* thing)> script);
  ~ScopedThingProcedures();
  ScopedThingProcedures(const ScopedThingProcedures&) = delete;
  ScopedThingProcedures& operator=(const ScopedThingProcedures&) = delete;

 private:
  std::vector<std::pair<uint32_t, void (*)(Thing*)>> saved_;
};
