/*
 * Holds the node's single control connection as an atomic handle, so NetThread reads it with a
 * plain load. Installing, closing and sending all take sendLock, so no frame goes out on a socket
 * that another thread is swapping out or closing.
 */
#include "engine/net/control_link.h"

#include <atomic>
#include <mutex>

#include "engine/net/framing.h"
#include "engine/net/message_log.h"

namespace {

struct ControlLink {
  std::mutex sendLock;  // CtrlSendLock
  std::atomic<Socket> socket{kInvalidSocket};
};

ControlLink& Link() {
  static ControlLink link;
  return link;
}

}  // namespace

void InstallCtrlSocket(OwnedSocket socket) {
  ControlLink& link = Link();
  std::lock_guard<std::mutex> guard(link.sendLock);
  // exchange returns whatever socket was installed before, and that socket is closed while the
  // lock is still held.
  CloseSocket(link.socket.exchange(socket.release()));
}

void CloseCtrlSocket() {
  ControlLink& link = Link();
  std::lock_guard<std::mutex> guard(link.sendLock);
  CloseSocket(link.socket.exchange(kInvalidSocket));
}

bool CtrlSocketOpen() { return Link().socket.load() != kInvalidSocket; }

Socket CtrlSocketForReading() { return Link().socket.load(); }

bool SendToServer(const std::string& message) {
  ControlLink& link = Link();
  std::lock_guard<std::mutex> guard(link.sendLock);
  const Socket socket = link.socket.load();
  if (socket == kInvalidSocket) {
    return false;
  }
  LogPackedNetMessage(kCtrlTxTag, "server", 0, message);
  return SendFrame(socket, message);
}
