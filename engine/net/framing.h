#pragma once
// Frames on a TCP stream: a big-endian u32 length, then that many message bytes.
#include <sys/types.h>
#include <sys/uio.h>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "engine/net/socket_io.h"

// Receivers accept frames up to this length (senders never pass 61,509); anything longer
// means the stream is broken.
inline constexpr uint32_t kMaxFrameLength = 61573;
// Bytes one TcpRecvBuf call reads at most: a peer that floods cannot hold NetThread or
// grow the buffer without bound; the rest waits in the socket for the next cycle.
inline constexpr std::size_t kMaxReadPerCall = 256 * 1024;
// A send that makes no progress for this long gives up.
inline constexpr int kSendStallLimitMs = 5000;
inline constexpr int kSendWaitStepMs = 50;

// The receive side of one connection: bytes not yet framed, then whole messages in order.
struct RecvState {
  std::string bytes;
  std::deque<std::string> messages;
  uint64_t readRound = 0;  // the read budget's round of the connection's last turn
};

// No limit on the messages a connection's list may hold.
inline constexpr std::size_t kAllMessages = SIZE_MAX;

// Moves complete frames of state.bytes to state.messages while the list holds fewer than
// keepAtMost; the frames after that stay bytes, but their lengths are still checked. A
// length above 61,573 anywhere empties the bytes and returns false (the stream cannot be
// trusted any more).
bool ExtractFrames(RecvState& state, std::size_t keepAtMost = kAllMessages);

// Reads what the socket holds (at most kMaxReadPerCall) and frames it as ExtractFrames
// does. False when the peer closed or the connection broke, or the framing failed; bytes
// read together with a close stay unframed.
// kept: callers drop such a connection anyway.
bool TcpRecvBuf(RecvState& state, Socket socket, std::size_t keepAtMost = kAllMessages);
// The read of TcpRecvBuf alone: appends at most maxBytes of what the socket holds to
// state.bytes and adds their count to read. False when the peer closed or the connection
// broke.
bool ReadWaitingBytes(RecvState& state, Socket socket, std::size_t maxBytes, std::size_t& read);

// The two system calls a frame send needs; tests script them.
class SendOps {
 public:
  virtual ~SendOps() = default;
  // Like sendmsg: bytes written, or -1 with errno set.
  virtual ssize_t Send(Socket socket, const iovec* parts, int count) = 0;
  // Like WaitWritable: >0 writable, 0 timed out, <0 error.
  virtual int WaitWritable(Socket socket, int timeoutMs) = 0;
};

// Writes one frame; true when every byte went out. Would-block waits up to 50 ms at a
// time for the socket to drain and gives up after 5 s without progress; any progress
// starts the 5 s again. A failure may leave half a frame on the stream. Never raises
// SIGPIPE.
bool SendFrame(Socket socket, std::string_view message);
bool SendFrameWith(SendOps& ops, Socket socket, std::string_view message);
