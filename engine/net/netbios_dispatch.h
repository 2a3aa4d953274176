#pragma once
// The NetBIOS dispatcher: the commands the game has issued and not yet seen completed,
// and the completion passes NetThread runs over them.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/ncb.h"
#include "engine/net/net_clock.h"

class NetworkClass;

// The state of the server's answer to a command.
enum PendingKind : int32_t {
  kKindNone = 0,
  kKindAddNameSent = 1,
  kKindNameRefused = 2,
  kKindNameGranted = 3,
  kKindCallSent = 4,
  kKindCallAccepted = 5,
  kKindCallRefused = 6,
  kKindListenArmed = 7,
  kKindReceiveWaiting = 9,
};

// One issue of a command on an NCB. The command is recorded here: the NCB's own command
// byte belongs to the game, which may already be filling in its next command.
struct PendingCommand {
  NCB* ncb = nullptr;
  uint8_t command = 0;
  NetMillis start = 0;
  NetMillis budget = 0;
  int32_t commandIndex = 0;
  int32_t kind = kKindNone;
  int32_t retries = 0;
  // The request of a command that is asked again (CALL, ADD NAME), as it was first sent.
  // mend: the resend was built from the NCB on NetThread while the game thread could be
  // giving the command up and writing its next one there (the lobby's re-wiring cancels a
  // CALL and calls anew every second): a data race, and a resend could carry the next
  // command's names under this one's index.
  std::string request;
};

// The time budget after which a pending command is looked at again (0 for unknown codes).
NetMillis CommandBudgetMs(uint8_t command);
// A CALL the server refuses or leaves unanswered is sent again this many times.
inline constexpr int32_t kMaxCallRetries = 8;
// The address poll runs at most this often while the control connection is unconfirmed.
inline constexpr NetMillis kAddressPollGapMs = 250;
// An armed NCB's session counts as alive while it was heard within this time.
inline constexpr NetMillis kSessionSilenceLimitMs = 5000;

// The next command index: 1, 2, ..., 1,000,000, 0, 1, ... (race-free: both threads take them).
int32_t NextCommandIndex();

// The SEND step of CallNetbios: sends ncb.length bytes of ncb.buffer on the NCB's session.
void SendNetwork(NCB* ncb, int32_t commandIndex);

// One completion cycle (NetThread): address poll, then deliveries, time-outs, clean-up and
// the session watch under the pending-commands lock.
void CompletePendingCommands(NetworkClass& transport);
// When CompletePendingCommands next has a command whose time limit ran out to deal with
// (a CALL to ask again or give up, a HANGUP or ADDNAME to complete); kNoDeadlineMs when
// none is waiting for its time.
inline constexpr NetMillis kNoDeadlineMs = std::numeric_limits<NetMillis>::max();
NetMillis NextCommandDeadline();

// Completes with 0x0A every pending command waiting for the named node (the name up to
// its first NUL, trailing blanks and NULs dropped; an empty name does nothing).
void ReleaseCommandsForPeer(std::string_view nameField);

// Runs fn on the first pending command with this index under the pending-commands lock
// (the control client records the server's answers this way); false when there is none.
bool WithPendingCommand(int32_t commandIndex, const std::function<void(PendingCommand&)>& fn);
bool SetPendingCommandKind(int32_t commandIndex, int32_t kind);
// A copy of the list, in order (for the game level and tests).
std::vector<PendingCommand> CopyPendingCommands();
// Empties the list (a new match).
void ClearPendingCommands();
// Completes every pending command with 0x0A and empties the list (the network stopped).
void FailPendingCommands();

// This node's granted name and the name its ADD NAME waits for, trailing blanks removed.
std::string OwnNodeName();
void SetOwnNodeName(std::string name);
std::string PendingNodeName();
void SetPendingNodeName(std::string name);

namespace net_testing {
// Sets the counter so that the next index is value + 1 (or 0 after 1,000,000).
void SetCommandIndex(int32_t value);
// Back to the state of program start: no commands, no names, counters at 0.
void ResetDispatcher();
}  // namespace net_testing
