#pragma once
// Data sessions (one TCP connection per NetBIOS session), the map from NCB to session and
// the list of armed NCBs that wait for a data connection.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/net/framing.h"
#include "engine/net/heartbeat.h"
#include "engine/net/ncb.h"
#include "engine/net/net_clock.h"

// A message held back by fault injection until releaseAt.
struct HeldMessage {
  std::string message;
  NetMillis releaseAt = 0;
};

// What a session holds of its peer's messages that the game has not taken yet (held back by
// fault injection or queued for RECEIVE), counted whole, header included. A peer that sends
// past either limit loses its session.
inline constexpr std::size_t kMaxUnreadMessages = 512;
inline constexpr std::size_t kMaxUnreadBytes = 4 * 1024 * 1024;

class TcpSession {
 public:
  // A live session on a connected non-blocking socket; its activity starts now.
  TcpSession(OwnedSocket socket, std::string peerAddress, uint32_t peerPort, NCB* ncb);
  ~TcpSession();
  TcpSession(const TcpSession&) = delete;
  TcpSession& operator=(const TcpSession&) = delete;

  // Logs ("DATA TX") and sends one frame under sendLock; false at once when the session is
  // dead or closed, and a failed send marks it dead.
  bool Send(const std::string& message);
  // Marks the session dead, empties its receive queue and ends the connection. The socket
  // is closed at once on NetThread (or while none runs); elsewhere it is only shut down and
  // NetThread closes it (Retire), or it goes with the last reference to the session.
  void Close();
  // NetThread, for a dead session: frees what only NetThread touches and closes a socket
  // that a Close elsewhere left shut down.
  void Retire();

  bool IsAlive() const { return alive.load(std::memory_order_acquire); }
  void MarkDead() { alive.store(false, std::memory_order_release); }
  // The socket for reads on NetThread (kInvalidSocket once closed).
  Socket socket() const { return fd_.load(std::memory_order_acquire); }

  // The receive queue of MESS_DIRECT_SEND messages, oldest first, under queueLock.
  // QueueReceived appends and returns the new length, or 0 (queueing nothing) when the
  // session would hold more unread than the limits allow.
  std::size_t QueueReceived(std::string message);
  bool TakeOldestReceived(std::string& message);
  void ClearReceived();
  std::size_t ReceivedCount();
  // NetThread: holds a message back until releaseAt (false, holding nothing, past the
  // limits), and takes the oldest one whose time has come.
  bool Hold(std::string message, NetMillis releaseAt);
  bool TakeReleased(NetMillis now, std::string& message);
  // Unread messages and bytes, held and queued together.
  std::size_t UnreadMessages();
  std::size_t UnreadBytes();

  RecvState recv;  // NetThread only
  const std::string peerAddress;
  const uint32_t peerPort;  // the data port the peer announced, else its TCP port
  NCB* const ncb;           // a key and back-reference; never freed here
  LinkTimes link;           // lastHeard is the session's last activity; NetThread only
  std::atomic<bool> alive{true};

 private:
  // Whether one more message of size bytes stays within the limits. Under queueLock.
  bool RoomForLocked(std::size_t size) const;

  std::atomic<Socket> fd_;
  bool shutDown_ = false;  // Close left the socket to NetThread; under sendLock
  std::mutex sendLock_;
  std::mutex queueLock_;
  std::deque<std::string> receiveQueue_;
  std::size_t queuedBytes_ = 0;        // under queueLock
  std::deque<HeldMessage> holdQueue_;  // under queueLock, used on NetThread
  std::size_t heldBytes_ = 0;          // under queueLock
};

// SessionMap: NCB address -> shared session, under SessionMapLock.
std::shared_ptr<TcpSession> FindSession(const NCB* ncb);
// Stores session for ncb, dropping the reference stored before.
void PutSession(NCB* ncb, std::shared_ptr<TcpSession> session);
// Closes the stored session and erases it.
void RemoveSession(const NCB* ncb);
// Empties the receive queue of every stored session.
void ClearReceiveQueues();
// References to every session in map order (by NCB address), for a poll outside the lock.
std::vector<std::shared_ptr<TcpSession>> SnapshotSessions();
// Closes every session and empties the map (a new match).
void CloseAllSessions();

// ArmedListens, under ArmedListenLock: each NCB at most once.
void ArmListen(NCB* ncb);
void DisarmListen(const NCB* ncb);
std::vector<NCB*> CopyArmedListens();
bool IsArmed(const NCB* ncb);
// Walks the list in order under the lock until visit returns false. visit may look up
// sessions (ArmedListenLock is the outer lock of SessionMapLock) but must not arm or
// disarm.
void VisitArmedListens(const std::function<bool(NCB*)>& visit);
void ClearArmedListens();
