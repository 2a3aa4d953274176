#include "engine/net/session.h"

#include <algorithm>
#include <map>

#include "engine/net/message_log.h"

TcpSession::TcpSession(OwnedSocket socket, std::string peerAddress, uint32_t peerPort, NCB* ncb)
    : peerAddress(std::move(peerAddress)), peerPort(peerPort), ncb(ncb), fd_(socket.release()) {
  link.lastHeard = NetNow();
}

TcpSession::~TcpSession() { CloseSocket(fd_.exchange(kInvalidSocket)); }

bool TcpSession::Send(const std::string& message) {
  if (!IsAlive() || socket() == kInvalidSocket) {
    return false;
  }
  std::lock_guard<std::mutex> guard(sendLock_);
  if (!IsAlive() || socket() == kInvalidSocket) {
    return false;
  }
  LogPackedNetMessage(kDataTxTag, peerAddress, peerPort, message);
  const bool sent = SendFrame(socket(), message);
  if (!sent) {
    MarkDead();
  }
  return sent;
}

void TcpSession::Close() {
  MarkDead();
  std::lock_guard<std::mutex> guard(sendLock_);
  CloseSocket(fd_.exchange(kInvalidSocket));
}

std::size_t TcpSession::QueueReceived(std::string message) {
  std::lock_guard<std::mutex> guard(queueLock_);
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
  return true;
}

void TcpSession::ClearReceived() {
  std::lock_guard<std::mutex> guard(queueLock_);
  receiveQueue_.clear();
}

std::size_t TcpSession::ReceivedCount() {
  std::lock_guard<std::mutex> guard(queueLock_);
  return receiveQueue_.size();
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
