#pragma once
// Data sessions between nodes: the caller's connect, the listener's binding of an incoming
// connection to its LISTEN, and the servicing of every session each NetThread cycle, with
// the optional fault injection that holds received messages back.
#include <cstdint>
#include <string>

#include "engine/net/ncb.h"
#include "engine/net/net.h"
#include "engine/net/net_clock.h"

class NetworkClass;
struct PendingConnection;
struct UnpackedMessage;

// A data connect gives up after this long; NetThread never waits longer.
inline constexpr int kDataConnectLimitMs = 1000;
// At most this many queue-depth notes are written in the life of the process.
inline constexpr int32_t kMaxQueueDepthNotes = 10;
inline constexpr uint32_t kFaultSeedStart = 12345;

// Opens the data connection of an accepted CALL and sends the hello; false when no
// connection could be made (the CALL then has no session).
bool ConnectDataToPeer(NetworkClass& transport, NCB* ncb, const std::string& address, int64_t port);
// Binds a data connection to the LISTEN waiting for its caller; false parks it.
bool AcceptPeer(NetworkClass& transport, PendingConnection& connection,
                const UnpackedMessage& hello);
// Step 6 of every cycle: receives, queues, probes and watches every live session.
void PollSessions(NetworkClass& transport);

// The address the server announced for the caller of a LISTEN (set when the announcement
// marks the LISTEN): a connection without the caller's name binds to a marked LISTEN only
// from that address.
void RememberAnnouncedCaller(const NCB* listen, std::string address);
std::string AnnouncedCaller(const NCB* listen);

// The extra hold of the next received data message, drawn from the process-wide fault
// state (the seed, the stall counter); writes the stall line when a stall falls due.
NetMillis NextFaultDelay(const NetFaultSettings& fault);

namespace net_testing {
// The fault seed, stall counter and note counter back to program start; no announced
// callers.
void ResetDataSessions();
}  // namespace net_testing
