/*
 * Manages TCP sessions, one per NCB, and the list of NCBs with an armed LISTEN. Each TcpSession
 * serialises its sends under sendLock_. Under queueLock_ it keeps two queues: received messages
 * waiting for delivery, and held messages each with a release time. Both queues share one limit on
 * message count and bytes. A table maps each NCB to its session under SessionMapLock, and a
 * separate list holds the armed NCBs under ArmedListenLock. Sessions are handed out as shared_ptr,
 * so a snapshot keeps a session and its descriptor alive after it is removed from the table.
 */
#include "engine/net/session.h"

#include <sys/socket.h>
#include <algorithm>
#include <map>

#include "engine/net/message_log.h"
#include "engine/net/transport.h"

TcpSession::TcpSession(OwnedSocket socket, std::string peerAddress, uint32_t peerPort, NCB* ncb)
    : peerAddress(std::move(peerAddress)), peerPort(peerPort), ncb(ncb), fd_(socket.release()) {
  // The silence clock starts when the session is created, not at its first message.
  link.lastHeard = NetNow();
}

// exchange leaves kInvalidSocket behind, so a descriptor already closed by Close or Retire is not
// handed to CloseSocket again.
TcpSession::~TcpSession() { CloseSocket(fd_.exchange(kInvalidSocket)); }

bool TcpSession::Send(const std::string& message) {
  if (!IsAlive() || socket() == kInvalidSocket) {
    return false;
  }
  std::lock_guard<std::mutex> guard(sendLock_);
  // Checked again under the lock, because Close may have run while this thread waited for it.
  if (!IsAlive() || socket() == kInvalidSocket) {
    return false;
  }
  LogPackedNetMessage(kDataTxTag, peerAddress, peerPort, message);
  const bool sent = SendFrame(socket(), message);
  if (!sent) {
    // After a failed send the session is dead, so later sends return false without writing.
    MarkDead();
  }
  return sent;
}

void TcpSession::Close() {
  MarkDead();
  // mend: a dead session delivers nothing, yet its queue was kept until the session was
  // removed (a stranger's flood stayed in memory after the session timed out).
  ClearReceived();
  std::lock_guard<std::mutex> guard(sendLock_);
  // mend: closed from the main thread, the descriptor could be reused by a new connection
  // while NetThread was about to read this session, and NetThread then read the newcomer's
  // bytes. Off NetThread the connection only ends here; its descriptor stays this
  // session's until NetThread, or the last holder of the session, closes it.
  if (ReadsConnectionsHere()) {
    CloseSocket(fd_.exchange(kInvalidSocket));
  } else if (socket() != kInvalidSocket && !shutDown_) {
    ::shutdown(socket(), SHUT_RDWR);
    shutDown_ = true;
  }
}

void TcpSession::Retire() {
  // Retire empties the framing state and both queues, then closes any descriptor that Close only
  // shut down.
  recv = {};
  {
    std::lock_guard<std::mutex> guard(queueLock_);
    receiveQueue_.clear();
    queuedBytes_ = 0;
    holdQueue_.clear();
    heldBytes_ = 0;
  }
  std::lock_guard<std::mutex> guard(sendLock_);
  if (shutDown_) {
    CloseSocket(fd_.exchange(kInvalidSocket));
    shutDown_ = false;
  }
}

bool TcpSession::RoomForLocked(std::size_t size) const {
  // The message count and the bytes cover both queues together. A message that would bring the
  // bytes exactly to kMaxUnreadBytes still fits.
  return receiveQueue_.size() + holdQueue_.size() < kMaxUnreadMessages &&
         queuedBytes_ + heldBytes_ + size <= kMaxUnreadBytes;
}

std::size_t TcpSession::QueueReceived(std::string message) {
  std::lock_guard<std::mutex> guard(queueLock_);
  if (!RoomForLocked(message.size())) {
    // When the queues are full the message is dropped, and 0 reports that. A message that was
    // queued gives the new length, which is at least 1.
    return 0;
  }
  queuedBytes_ += message.size();
  receiveQueue_.push_back(std::move(message));
  return receiveQueue_.size();
}

bool TcpSession::TakeOldestReceived(std::string& message) {
  std::lock_guard<std::mutex> guard(queueLock_);
  if (receiveQueue_.empty()) {
    return false;
  }
  message = std::move(receiveQueue_.front());
  receiveQueue_.pop_front();
  // queuedBytes_ stays equal to the sum of the queued sizes, which RoomForLocked relies on.
  queuedBytes_ -= message.size();
  return true;
}

void TcpSession::ClearReceived() {
  std::lock_guard<std::mutex> guard(queueLock_);
  receiveQueue_.clear();
  queuedBytes_ = 0;
}

std::size_t TcpSession::ReceivedCount() {
  std::lock_guard<std::mutex> guard(queueLock_);
  return receiveQueue_.size();
}

bool TcpSession::Hold(std::string message, NetMillis releaseAt) {
  std::lock_guard<std::mutex> guard(queueLock_);
  if (!RoomForLocked(message.size())) {
    return false;
  }
  heldBytes_ += message.size();
  holdQueue_.push_back({std::move(message), releaseAt});
  return true;
}

bool TcpSession::TakeReleased(NetMillis now, std::string& message) {
  std::lock_guard<std::mutex> guard(queueLock_);
  // Held messages come out only in order: a front message whose time has not come blocks later
  // ones, even when their times have passed.
  if (holdQueue_.empty() || holdQueue_.front().releaseAt > now) {
    return false;
  }
  message = std::move(holdQueue_.front().message);
  holdQueue_.pop_front();
  heldBytes_ -= message.size();
  return true;
}

std::size_t TcpSession::UnreadMessages() {
  std::lock_guard<std::mutex> guard(queueLock_);
  return receiveQueue_.size() + holdQueue_.size();
}

std::size_t TcpSession::UnreadBytes() {
  std::lock_guard<std::mutex> guard(queueLock_);
  return queuedBytes_ + heldBytes_;
}

namespace {

struct SessionTable {
  std::mutex lock;  // SessionMapLock
  std::map<const NCB*, std::shared_ptr<TcpSession>> sessions;
};

SessionTable& Sessions() {
  static SessionTable table;
  return table;
}

struct ArmedList {
  std::mutex lock;  // ArmedListenLock
  std::vector<NCB*> ncbs;
};

ArmedList& Armed() {
  static ArmedList list;
  return list;
}

}  // namespace

std::shared_ptr<TcpSession> FindSession(const NCB* ncb) {
  SessionTable& table = Sessions();
  std::lock_guard<std::mutex> guard(table.lock);
  const auto it = table.sessions.find(ncb);
  return it == table.sessions.end() ? nullptr : it->second;
}

void PutSession(NCB* ncb, std::shared_ptr<TcpSession> session) {
  // Declared before the guard, so the previous session is destroyed after the lock is released,
  // and its destructor closes its socket outside SessionMapLock.
  std::shared_ptr<TcpSession> previous;  // released outside the lock
  SessionTable& table = Sessions();
  std::lock_guard<std::mutex> guard(table.lock);
  auto& slot = table.sessions[ncb];
  previous = std::move(slot);
  slot = std::move(session);
}

void RemoveSession(const NCB* ncb) {
  SessionTable& table = Sessions();
  std::lock_guard<std::mutex> guard(table.lock);
  const auto it = table.sessions.find(ncb);
  if (it == table.sessions.end()) {
    return;
  }
  // Closed before it is erased, so any other holder of the shared_ptr sees it dead.
  it->second->Close();
  table.sessions.erase(it);
}

void ClearReceiveQueues() {
  SessionTable& table = Sessions();
  std::lock_guard<std::mutex> guard(table.lock);
  for (auto& entry : table.sessions) {
    entry.second->ClearReceived();
  }
}

std::vector<std::shared_ptr<TcpSession>> SnapshotSessions() {
  SessionTable& table = Sessions();
  std::lock_guard<std::mutex> guard(table.lock);
  std::vector<std::shared_ptr<TcpSession>> copy;
  copy.reserve(table.sessions.size());
  for (auto& entry : table.sessions) {
    copy.push_back(entry.second);
  }
  return copy;
}

void CloseAllSessions() {
  SessionTable& table = Sessions();
  std::lock_guard<std::mutex> guard(table.lock);
  for (auto& entry : table.sessions) {
    entry.second->Close();
  }
  table.sessions.clear();
}

void ArmListen(NCB* ncb) {
  ArmedList& list = Armed();
  std::lock_guard<std::mutex> guard(list.lock);
  // An NCB is armed only once, however often ArmListen is called.
  if (std::find(list.ncbs.begin(), list.ncbs.end(), ncb) == list.ncbs.end()) {
    list.ncbs.push_back(ncb);
  }
}

void DisarmListen(const NCB* ncb) {
  ArmedList& list = Armed();
  std::lock_guard<std::mutex> guard(list.lock);
  std::erase(list.ncbs, ncb);
}

std::vector<NCB*> CopyArmedListens() {
  ArmedList& list = Armed();
  std::lock_guard<std::mutex> guard(list.lock);
  return list.ncbs;
}

bool IsArmed(const NCB* ncb) {
  ArmedList& list = Armed();
  std::lock_guard<std::mutex> guard(list.lock);
  return std::find(list.ncbs.begin(), list.ncbs.end(), ncb) != list.ncbs.end();
}

// Stops at the first false. visit runs under ArmedListenLock, so it must not call the other
// armed-list functions, which take the same non-recursive mutex.
void VisitArmedListens(const std::function<bool(NCB*)>& visit) {
  ArmedList& list = Armed();
  std::lock_guard<std::mutex> guard(list.lock);
  for (NCB* ncb : list.ncbs) {
    if (!visit(ncb)) {
      return;
    }
  }
}

void ClearArmedListens() {
  ArmedList& list = Armed();
  std::lock_guard<std::mutex> guard(list.lock);
  list.ncbs.clear();
}
