#include "engine/net/framing.h"

#include <sys/socket.h>
#include <algorithm>
#include <array>
#include <cerrno>

#include "engine/net/message_log.h"

namespace {

uint32_t ReadBigEndian32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

class SystemSendOps final : public SendOps {
 public:
  ssize_t Send(Socket socket, const iovec* parts, int count) override {
    msghdr header{};
    header.msg_iov = const_cast<iovec*>(parts);
    header.msg_iovlen = static_cast<std::size_t>(count);
    return ::sendmsg(socket, &header, MSG_NOSIGNAL);
  }
  int WaitWritable(Socket socket, int timeoutMs) override {
    return ::WaitWritable(socket, timeoutMs);
  }
};

// Advances the two-part gather list by n written bytes.
void Consume(iovec* parts, int& first, int count, std::size_t n) {
  while (first < count) {
    const std::size_t take = n < parts[first].iov_len ? n : parts[first].iov_len;
    parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + take;
    parts[first].iov_len -= take;
    n -= take;
    if (parts[first].iov_len > 0) {
      break;
    }
    ++first;  // empty parts are skipped too, so a zero-length message needs no second send
  }
}

}  // namespace

bool ExtractFrames(RecvState& state, std::size_t keepAtMost) {
  std::size_t pos = 0;   // the first frame not moved to the list
  std::size_t scan = 0;  // the next frame whose length is checked
  while (state.bytes.size() - scan >= 4) {
    const uint32_t length = ReadBigEndian32(state.bytes.data() + scan);
    if (length > kMaxFrameLength) {
      NetTrace(
          "TcpRecvBuf: FATAL bad frame len=%u (max=%u), discarding %zu bytes \xE2\x80\x94 connection likely "
          "corrupted\n",
          length, kMaxFrameLength, state.bytes.size() - pos);
      state.bytes.clear();
      return false;
    }
    if (state.bytes.size() - scan < std::size_t{length} + 4) {
      break;
    }
    if (scan == pos && state.messages.size() < keepAtMost) {
      if (pos == 0 && state.bytes.size() == std::size_t{length} + 4) {
        // The common case, exactly one whole frame: hand the buffer itself over.
        state.bytes.erase(0, 4);
        state.messages.push_back(std::move(state.bytes));
        state.bytes.clear();
        return true;
      }
      state.messages.emplace_back(state.bytes, pos + 4, length);
      pos += std::size_t{length} + 4;
    }
    scan += std::size_t{length} + 4;
  }
  // One move of the remainder per call, not one per message.
  if (pos > 0) {
    state.bytes.erase(0, pos);
  }
  return true;
}

// Each system call reads twice: into the chunk and then into a smaller probe. The probe
// that finds the socket drained ends the loop without a recv of its own that would only
// say EAGAIN (that call cost as much as the message's own read); one that finds the close
// reports it in the same call as the bytes before it, which keeps those unframed.
bool ReadWaitingBytes(RecvState& state, Socket socket, std::size_t maxBytes, std::size_t& read) {
  std::array<char, 65536> chunk;
  std::array<char, 16384> probe;
  std::size_t total = 0;
  while (total < maxBytes) {
    const std::size_t chunkRoom = std::min(chunk.size(), maxBytes - total);
    const std::size_t probeRoom = std::min(probe.size(), maxBytes - total - chunkRoom);
    iovec parts[2] = {{chunk.data(), chunkRoom}, {probe.data(), probeRoom}};
    mmsghdr reads[2] = {};
    for (int i = 0; i < 2; ++i) {
      reads[i].msg_hdr.msg_iov = &parts[i];
      reads[i].msg_hdr.msg_iovlen = 1;
    }
    const unsigned int wanted = probeRoom > 0 ? 2 : 1;
    const int done = ::recvmmsg(socket, reads, wanted, 0, nullptr);
    if (done < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (IsWouldBlock(errno)) {
        break;
      }
      read += total;
      return false;
    }
    for (int i = 0; i < done; ++i) {
      if (reads[i].msg_len == 0) {
        read += total;
        return false;  // orderly close
      }
      state.bytes.append(static_cast<const char*>(parts[i].iov_base), reads[i].msg_len);
      total += reads[i].msg_len;
    }
    // Fewer reads than asked: the last one would have blocked (or failed; the system keeps
    // that error for the next call). A lone read (a cycle's turn has no room for the probe)
    // that came back short found the socket drained just the same; a close behind its
    // bytes shows on the next read.
    if (static_cast<unsigned int>(done) < wanted ||
        (wanted == 1 && done == 1 && reads[0].msg_len < chunkRoom)) {
      break;
    }
  }
  read += total;
  return true;
}

bool TcpRecvBuf(RecvState& state, Socket socket, std::size_t keepAtMost) {
  std::size_t read = 0;
  return ReadWaitingBytes(state, socket, kMaxReadPerCall, read) && ExtractFrames(state, keepAtMost);
}

bool SendFrame(Socket socket, std::string_view message) {
  SystemSendOps ops;
  return SendFrameWith(ops, socket, message);
}

bool SendFrameWith(SendOps& ops, Socket socket, std::string_view message) {
  if (socket == kInvalidSocket) {
    return false;
  }
  const auto length = static_cast<uint32_t>(message.size());
  unsigned char prefix[4] = {
      static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
      static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
  // Length and message leave in one gather write; on the stream that is the same as two.
  iovec parts[2] = {{prefix, sizeof prefix}, {const_cast<char*>(message.data()), message.size()}};
  int first = 0;
  int waitedMs = 0;
  while (first < 2) {
    const ssize_t sent = ops.Send(socket, parts + first, 2 - first);
    if (sent > 0) {
      Consume(parts, first, 2, static_cast<std::size_t>(sent));
      waitedMs = 0;
      continue;
    }
    if (sent == 0) {
      return false;
    }
    if (errno == EINTR) {
      continue;
    }
    if (!IsWouldBlock(errno)) {
      return false;
    }
    const int ready = ops.WaitWritable(socket, kSendWaitStepMs);
    if (ready < 0) {
      return false;
    }
    if (ready == 0) {
      waitedMs += kSendWaitStepMs;
      if (waitedMs >= kSendStallLimitMs) {
        return false;
      }
    }
  }
  return true;
}
