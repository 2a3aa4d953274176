#include "engine/net/transport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

#include "engine/net/message_log.h"
#include "engine/net/wire_format.h"

namespace {

// The types a control client may open with: 4, 7, 8, 13, 14, 17, 18, 20.
constexpr uint32_t kControlTypeBits = 0x166190;

bool IsControlType(int32_t type) {
  return type >= 0 && type < 32 && ((kControlTypeBits >> type) & 1u) != 0;
}

bool IsLocalServerAddress(const std::string& address) {
  return address.rfind("127.", 0) == 0 || address == "localhost" || address == "::1";
}

// A non-blocking listening-socket candidate, invalid when the system has none.
OwnedSocket OpenListenCandidate() {
  OwnedSocket socket = OpenTcpSocket();
  if (!socket.valid()) {
    return socket;
  }
  SetReuseAddress(socket.get());
  SetNonBlocking(socket.get());
  return socket;
}

}  // namespace

NetworkClass::NetworkClass(bool isServer, bool isClient, std::string serverAddress,
                           int32_t dataPort, int32_t controlPort)
    : serverAddress(isServer ? std::string("127.0.0.1") : std::move(serverAddress)),
      dataPort(dataPort),
      controlPort(controlPort),
      isServer(isServer),
      isClient(isClient),
      serverConfirmed(isServer),
      wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      firstMessage_(std::make_unique<UnpackedMessage>()) {
  if (isServer && controlPort > 0) {
    this->dataPort = controlPort;
  }
  NameNetworkLogAfterPort(this->dataPort);
  if (isServer && OpenControlListener()) {
    return;
  }
  if (!isServer && this->dataPort == controlPort && IsLocalServerAddress(this->serverAddress)) {
    NetTrace(
        "NetworkClass: data port %d is the local server's control port - taking an OS-assigned data port "
        "instead\n",
        this->dataPort);
    this->dataPort = 0;
  }
  if (!PeerListen(this->dataPort)) {
    NetTrace("NetworkClass: FATAL - no data port available; peers cannot connect\n");
  }
}

NetworkClass::~NetworkClass() {
  if (thread_.joinable()) {
    // Never destroy a running thread: StopNetwork joins first, this only covers misuse.
    running = false;
    WakeNetThread();
    if (netThreadId_.load() != std::this_thread::get_id()) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }
}

bool NetworkClass::OpenControlListener() {
  OwnedSocket socket = OpenListenCandidate();
  // Port 0 would give a control server nobody can find: it counts as unbindable.
  if (controlPort == 0) {
    errno = EINVAL;
  }
  const bool bound = socket.valid() && controlPort != 0 &&
                     BindAnyAddress(socket.get(), controlPort) &&
                     ::listen(socket.get(), kControlListenBacklog) == 0;
  if (!bound) {
    NetTrace(
        "NetworkClass: FATAL - cannot listen on control port %d (err=%d); another program or game instance "
        "already uses it\n",
        controlPort, LastSocketError());
    return false;
  }
  NetTrace("NetworkClass: ctrl listen on port %d\n", controlPort);
  ctrlListen_ = std::move(socket);
  dataListenIsCtrl_ = true;
  NetTrace("NetworkClass: one port %d for control and data\n", dataPort);
  return true;
}

bool NetworkClass::PeerListen(int32_t& port) {
  OwnedSocket socket = OpenListenCandidate();
  if (!socket.valid()) {
    return false;
  }
  const bool firstBind = BindAnyAddress(socket.get(), port);
  if (!firstBind) {
    NetTrace("PeerListen: data port %d unavailable (err=%d) - taking an OS-assigned port instead\n",
             port, LastSocketError());
    if (!BindAnyAddress(socket.get(), 0)) {
      NetTrace("PeerListen: FATAL - no data port could be bound (err=%d)\n", LastSocketError());
      return false;
    }
  }
  if (!firstBind || port == 0) {
    const int32_t bound = BoundPort(socket.get());
    if (bound < 0) {
      return false;
    }
    port = bound;
    NetTrace("PeerListen: using data port %d\n", port);
  }
  ::listen(socket.get(), kDataListenBacklog);
  NetTrace("PeerListen: data port %d\n", port);
  dataListen_ = std::move(socket);
  dataListenIsCtrl_ = false;
  return true;
}

void NetworkClass::CloseListeners() {
  ctrlListen_.reset();
  dataListen_.reset();
  dataListenIsCtrl_ = false;
}

std::size_t NetworkClass::PendingConnectionCount() {
  std::lock_guard<std::mutex> guard(pendingLock_);
  return pending_.size();
}

void NetworkClass::Accept() {
  AcceptFrom(ctrlListen_.get());
  if (!dataListenIsCtrl_) {
    AcceptFrom(dataListen_.get());
  }
}

void NetworkClass::AcceptFrom(Socket listener) {
  if (listener == kInvalidSocket || reads.Quiet(listener)) {
    return;
  }
  for (;;) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &length,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) {
        continue;
      }
      return;  // none waiting, or a failure the next cycle may not have
    }
    PendingConnection connection;
    connection.socket.reset(fd);
    SetNoDelay(fd);
    char address[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
    connection.peerAddress = address;
    connection.peerPort = ntohs(peer.sin_port);
    connection.acceptedAt = NetNow();
    std::lock_guard<std::mutex> guard(pendingLock_);
    if (pending_.size() >= kMaxPendingConnections && !MakeRoomLocked()) {
      NetTrace(
          "Accept: connection from %s:%d refused, %zu connections already wait for their first message\n",
          address, connection.peerPort, pending_.size());
      continue;  // closed as it goes out of scope
    }
    NetTrace("Accept: connection from %s:%d, waiting for its first message\n", address,
             connection.peerPort);
    pending_.push_back(std::move(connection));
  }
}

bool NetworkClass::MakeRoomLocked() {
  // mend: refusing every newcomer at the cap let 64 silent connections, renewed every 5 s,
  // keep every joiner out. The oldest one that is getting nowhere makes room instead: one
  // without a whole first message and nothing more waiting in its socket, else a data
  // hello still waiting for its listener (rarely more than a moment for a real caller).
  // The list is in accept order, so the first match is the oldest.
  auto idle = std::find_if(pending_.begin(), pending_.end(), [](const PendingConnection& c) {
    return c.recv.messages.empty() && BytesWaiting(c.socket.get()) <= 0;
  });
  if (idle == pending_.end()) {
    idle = std::find_if(pending_.begin(), pending_.end(),
                        [](const PendingConnection& c) { return !c.recv.messages.empty(); });
  }
  if (idle == pending_.end()) {
    return false;
  }
  NetTrace(
      "Accept: %zu connections already wait for their first message, closing the oldest idle "
      "one from %s:%d\n",
      pending_.size(), idle->peerAddress.c_str(), idle->peerPort);
  pending_.erase(idle);
  return true;
}

void NetworkClass::ClassifyConnections() {
  std::vector<PendingConnection> waiting;
  {
    std::lock_guard<std::mutex> guard(pendingLock_);
    waiting.swap(pending_);
  }
  if (waiting.empty()) {
    return;
  }
  const NetMillis now = NetNow();
  // The kept ones close up in place and the list goes back whole, so a cycle allocates
  // nothing for them.
  std::size_t kept = 0;
  for (PendingConnection& connection : waiting) {
    if (ClassifyOne(connection, now)) {
      continue;
    }
    if (&waiting[kept] != &connection) {
      waiting[kept] = std::move(connection);
    }
    ++kept;
  }
  waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(kept), waiting.end());
  std::lock_guard<std::mutex> guard(pendingLock_);
  if (pending_.empty()) {
    pending_.swap(waiting);
    return;
  }
  for (PendingConnection& connection : waiting) {
    pending_.push_back(std::move(connection));
  }
}

bool NetworkClass::ClassifyOne(PendingConnection& connection, NetMillis now) {
  const bool overdue = now - connection.acceptedAt >= kFirstMessageDeadlineMs;
  // A connection that already holds its first message is not read further: its new owner
  // reads the rest, and a parked one cannot pile up messages while it waits. Only the first
  // message is framed; the rest of the read stays bytes (mend: framing it all let one read
  // of empty frames cost megabytes per waiting connection).
  if (connection.recv.messages.empty() &&
      !reads.Read(connection.recv, connection.socket.get(), 1)) {
    // Closed or broken before saying anything: dropped silently. mend: a bad frame length
    // drops it too, even after a whole first message in the same read; nobody could follow
    // the stream after it.
    return true;
  }
  if (connection.recv.messages.empty()) {
    if (!overdue) {
      return false;
    }
    NetTrace("Accept: connection from %s said nothing in %ld ms, dropping it\n",
             connection.peerAddress.c_str(), static_cast<long>(kFirstMessageDeadlineMs));
    return true;
  }
  std::string first = std::move(connection.recv.messages.front());
  connection.recv.messages.pop_front();
  UnpackedMessage* const message = firstMessage_.get();
  Unpack(first, *message);
  if (message->type == MESS_DATA_HELLO) {
    if (ThreadSteps().acceptPeer(*this, connection, *message)) {
      return true;
    }
    if (!overdue) {
      connection.recv.messages.push_front(std::move(first));
      return false;
    }
    NetTrace("Accept: nobody claimed the data connection from %s in %ld ms, dropping it\n",
             connection.peerAddress.c_str(), static_cast<long>(kFirstMessageDeadlineMs));
    return true;
  }
  if (IsControlType(message->type)) {
    ThreadSteps().acceptCtrl(*this, std::move(connection), *message);
    return true;
  }
  NetTrace("Accept: connection from %s opened with %s, dropping it\n",
           connection.peerAddress.c_str(), MessageTypeName(message->type));
  return true;
}

void NetworkClass::StartThread() {
  running = true;
  try {
    thread_ = std::thread([this] {
      netThreadId_ = std::this_thread::get_id();
      NetThread(*this);
    });
  } catch (...) {
    running = false;
    throw;
  }
}

void NetworkClass::WakeNetThread() {
  if (!wake_.valid()) {
    return;
  }
  const uint64_t one = 1;
  // A counter too full to add to (never reached) is readable all the same.
  while (::write(wake_.get(), &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void NetworkClass::DrainWakeSignal() {
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t got = ::read(wake_.get(), &count, sizeof count);
}

void NetworkClass::JoinThread() {
  running = false;
  WakeNetThread();
  // NetThread knows itself by the id it stored; thread_ belongs to the thread that owns the
  // transport and may not even be assigned yet when NetThread runs its first cycle.
  if (netThreadId_.load() == std::this_thread::get_id()) {
    throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                            "NetThread joining itself");
  }
  if (thread_.joinable()) {
    thread_.join();
  }
}
