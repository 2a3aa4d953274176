#pragma once
// POSIX IPv4 socket plumbing shared by every connection of the network layer.
#include <cstdint>
#include <string>

using Socket = int;
inline constexpr Socket kInvalidSocket = -1;

// A socket with one owner: closed when the owner lets go of it.
class OwnedSocket {
 public:
  OwnedSocket() = default;
  explicit OwnedSocket(Socket fd) : fd_(fd) {}
  OwnedSocket(OwnedSocket&& other) noexcept : fd_(other.release()) {}
  OwnedSocket& operator=(OwnedSocket&& other) noexcept;
  OwnedSocket(const OwnedSocket&) = delete;
  OwnedSocket& operator=(const OwnedSocket&) = delete;
  ~OwnedSocket() { reset(); }

  Socket get() const { return fd_; }
  bool valid() const { return fd_ != kInvalidSocket; }
  Socket release();
  void reset(Socket fd = kInvalidSocket);

 private:
  Socket fd_ = kInvalidSocket;
};

// 127/8 in dotted text, or "::1": an address of this very machine.
bool IsLoopbackAddress(const std::string& address);

// A new IPv4 TCP socket (close-on-exec), invalid when the system refuses one.
OwnedSocket OpenTcpSocket();

// Closes a socket; EINTR is not retried (the descriptor is gone either way on Linux).
void CloseSocket(Socket fd);

bool SetNonBlocking(Socket fd);
void SetNoDelay(Socket fd);
// Stands in for SO_EXCLUSIVEADDRUSE: Linux refuses a second listener on a port whatever
// this says, and it lets a restarted node reuse a port still in TIME_WAIT.
void SetReuseAddress(Socket fd);

// errno of the last failed call.
int LastSocketError();
// Would-block in all its spellings: the operation may succeed later.
bool IsWouldBlock(int err);

// Binds to any local address at port. A port outside 0..65,535 is never truncated to 16
// bits: it fails with EINVAL.
bool BindAnyAddress(Socket fd, int64_t port);
// The local port a socket is bound to, or -1.
int32_t BoundPort(Socket fd);
// Blocking connect to dotted IPv4 text; true once connected.
bool ConnectIpv4(Socket fd, const std::string& address, int32_t port);
// The local address of a connected socket as dotted text ("" on failure).
std::string LocalAddressText(Socket fd);

// Bytes received on a connected socket and not read yet; -1 on error.
int BytesWaiting(Socket fd);

// Waits up to timeoutMs for the socket to become writable (readable): >0 ready, 0 timed
// out, <0 error. EINTR restarts the wait.
int WaitWritable(Socket fd, int timeoutMs);
int WaitReadable(Socket fd, int timeoutMs);
