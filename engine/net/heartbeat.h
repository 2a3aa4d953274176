#pragma once
// The liveness rule every connection follows: probe after 1 s of silence, declare the peer
// gone after 5 s. Control links probe once a second while the silence lasts; data links
// probe once per silence.
#include <cstdint>
#include <string>
#include <utility>

#include "engine/net/net_clock.h"

inline constexpr NetMillis kProbeAfterSilenceMs = 1000;
inline constexpr NetMillis kProbeGapMs = 1000;
inline constexpr NetMillis kPeerGoneAfterMs = 5000;

enum class LinkKind { kControl, kData };
enum class HeartbeatVerdict { kQuiet, kProbe, kGone };

// The times the rule looks at. lastHeard kNeverMs on a control link means "not connected
// yet" and keeps the rule quiet.
struct LinkTimes {
  NetMillis lastHeard = kNeverMs;  // last message received (or the link's creation)
  NetMillis lastProbe = kNeverMs;  // last probe sent
  bool probeSent = false;          // a probe is out and nothing has arrived since
};

// Every message received ends a silence.
void NoteTraffic(LinkTimes& link, NetMillis now);

// Applies the rule at now; on kProbe it records the probe (the caller sends it).
HeartbeatVerdict ApplyHeartbeatRule(LinkKind kind, LinkTimes& link, NetMillis now);

// mend: every heartbeat of a burst was answered on its own, so a peer sending thousands at
// once had NetThread write as many answers, and wait once the peer stopped reading them. The
// heartbeats of one read of a connection get one answer: a live peer sends one after each
// second of silence and sees no difference.
class HeartbeatAnswers {
 public:
  // True for the first heartbeat of the read, which is answered.
  bool Due() { return !std::exchange(answered_, true); }

 private:
  bool answered_ = false;
};

// MESS_HEARTBEAT and MESS_HEARTBEAT_ACK as every side builds them.
std::string BuildHeartbeat(int32_t senderDataPort);
std::string BuildHeartbeatAck(int32_t senderDataPort);
