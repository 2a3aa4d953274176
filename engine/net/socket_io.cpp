/*
 * Thin POSIX IPv4 socket helpers for the network layer. OwnedSocket keeps one descriptor and
 * closes it whenever it is reset, reassigned or destroyed, while moves hand the descriptor over
 * and leave the source invalid. The free functions create sockets and set their options, bind and
 * connect with a port-range check that reports EINVAL through errno, and read back local
 * addresses. Readiness waits go through poll and restart on EINTR.
 */
#include "engine/net/socket_io.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

// Takes over other's descriptor through release, so other ends up invalid, and reset closes the
// one this object held before.
OwnedSocket& OwnedSocket::operator=(OwnedSocket&& other) noexcept {
  if (this != &other) {
    reset(other.release());
  }
  return *this;
}

Socket OwnedSocket::release() {
  const Socket fd = fd_;
  fd_ = kInvalidSocket;
  return fd;
}

// The old descriptor is closed before the new one is stored; reset() with no argument just closes
// and empties.
void OwnedSocket::reset(Socket fd) {
  if (fd_ != kInvalidSocket) {
    CloseSocket(fd_);
  }
  fd_ = fd;
}

OwnedSocket OpenTcpSocket() {
  return OwnedSocket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
}

void CloseSocket(Socket fd) {
  if (fd != kInvalidSocket) {
    ::close(fd);
  }
}

bool SetNonBlocking(Socket fd) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void SetNoDelay(Socket fd) {
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void SetReuseAddress(Socket fd) {
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

int LastSocketError() { return errno; }

// EINPROGRESS counts too, so a connect still underway on a non-blocking socket reads as "try
// later" rather than as a failure.
bool IsWouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINPROGRESS; }

// The check comes before htons, so 70000 fails with EINVAL instead of quietly binding port 4464
// (70000 - 65536).
bool BindAnyAddress(Socket fd, int64_t port) {
  if (port < 0 || port > 65535) {
    errno = EINVAL;
    return false;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
}

// After binding port 0 this gives the port the system picked.
int32_t BoundPort(Socket fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return -1;
  }
  return ntohs(addr.sin_port);
}

bool ConnectIpv4(Socket fd, const std::string& address, int32_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  if (port < 0 || port > 65535 || ::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
    errno = EINVAL;
    return false;
  }
  addr.sin_port = htons(static_cast<uint16_t>(port));
  // Only EINTR restarts the connect; any other errno is returned at once as a failure.
  for (;;) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
      return true;
    }
    if (errno != EINTR) {
      return false;
    }
  }
}

std::string LocalAddressText(Socket fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  char text[INET_ADDRSTRLEN] = {};
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return {};
  }
  if (!::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text)) {
    return {};
  }
  return text;
}

int BytesWaiting(Socket fd) {
  int count = 0;
  return ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

namespace {
// A descriptor that is not open (POLLNVAL) counts as an error, not as ready. After EINTR the full
// timeoutMs starts over.
int WaitFor(Socket fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int r = ::poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) {
      continue;
    }
    if (r > 0 && (p.revents & POLLNVAL)) {
      return -1;
    }
    return r;
  }
}
}  // namespace

int WaitWritable(Socket fd, int timeoutMs) { return WaitFor(fd, POLLOUT, timeoutMs); }
int WaitReadable(Socket fd, int timeoutMs) { return WaitFor(fd, POLLIN, timeoutMs); }

bool IsLoopbackAddress(const std::string& address) {
  return address.rfind("127.", 0) == 0 || address == "::1";
}
