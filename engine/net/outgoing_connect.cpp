/*
 * Starts non-blocking IPv4 connects and reads back how they ended, with two hooks that tests can
 * install in place of the system connect and the completion wait. StartConnect checks the address
 * and port before it looks at the start hook, so a replacement only ever sees targets that would
 * really be dialled. Each hook sits in an atomic, so a test can swap it while NetThread is loading
 * it.
 */
#include "engine/net/outgoing_connect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <atomic>
#include <cerrno>

namespace {

std::atomic<ConnectWaitFn> connectWait{nullptr};
std::atomic<ConnectStartFn> connectStart{nullptr};

}  // namespace

ConnectStart StartConnect(Socket fd, const std::string& address, int64_t port, int& err) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  // The port is checked as int64 before it is narrowed, so a port of 70000 gets EINVAL instead of
  // wrapping to 4464. inet_pton returns 1 only for dotted IPv4 text, so a host name fails here.
  if (port < 1 || port > 65535 || inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1) {
    err = EINVAL;
    return ConnectStart::kFailed;
  }
  // The hook stands in for everything below, including the switch to non-blocking mode.
  if (const ConnectStartFn start = connectStart.load()) {
    return start(fd, address, port, err);
  }
  target.sin_port = htons(static_cast<uint16_t>(port));
  if (!SetNonBlocking(fd)) {
    err = LastSocketError();
    return ConnectStart::kFailed;
  }
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
    return ConnectStart::kConnected;
  }
  err = LastSocketError();
  // EINTR and would-block count as in progress. The caller then waits with WaitConnectFinished and
  // reads the result with ConnectOutcome.
  if (err == EINPROGRESS || err == EINTR || IsWouldBlock(err)) {
    return ConnectStart::kInProgress;
  }
  return ConnectStart::kFailed;
}

int ConnectOutcome(Socket fd) {
  int error = 0;
  socklen_t length = sizeof error;
  // SO_ERROR gives the connect's result. When getsockopt itself fails, its own error is returned
  // in place of that result.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
    return LastSocketError();
  }
  return error;
}

int WaitConnectFinished(Socket fd, int timeoutMs) {
  const ConnectWaitFn wait = connectWait.load();
  return wait != nullptr ? wait(fd, timeoutMs) : WaitWritable(fd, timeoutMs);
}

void SetConnectWaitForTests(ConnectWaitFn wait) { connectWait.store(wait); }

void SetConnectStartForTests(ConnectStartFn start) { connectStart.store(start); }
