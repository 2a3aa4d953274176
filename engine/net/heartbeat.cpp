/*
 * Tracks each link's silence: NoteTraffic restarts it on every received message, and
 * ApplyHeartbeatRule, polled with the current time, turns it into quiet, probe or gone, recording
 * any probe it allows.
 */
#include "engine/net/heartbeat.h"

#include "engine/net/wire_format.h"

void NoteTraffic(LinkTimes& link, NetMillis now) {
  link.lastHeard = now;
  link.probeSent = false;
}

HeartbeatVerdict ApplyHeartbeatRule(LinkKind kind, LinkTimes& link, NetMillis now) {
  if (link.lastHeard == kNeverMs) {
    return HeartbeatVerdict::kQuiet;
  }
  const NetMillis silence = now - link.lastHeard;
  if (silence >= kPeerGoneAfterMs) {
    return HeartbeatVerdict::kGone;
  }
  if (silence < kProbeAfterSilenceMs) {
    return HeartbeatVerdict::kQuiet;
  }
  const bool gapOver = link.lastProbe == kNeverMs || now - link.lastProbe >= kProbeGapMs;
  // A control link may probe again every kProbeGapMs, while a data link also needs NoteTraffic to
  // clear probeSent first.
  const bool allowed = kind == LinkKind::kControl ? gapOver : gapOver && !link.probeSent;
  if (!allowed) {
    return HeartbeatVerdict::kQuiet;
  }
  link.lastProbe = now;
  link.probeSent = true;
  return HeartbeatVerdict::kProbe;
}

std::string BuildHeartbeat(int32_t senderDataPort) {
  return PackTransportMessage(MESS_HEARTBEAT, 0, senderDataPort);
}

std::string BuildHeartbeatAck(int32_t senderDataPort) {
  return PackTransportMessage(MESS_HEARTBEAT_ACK, 0, senderDataPort);
}
