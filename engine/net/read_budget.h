#pragma once
// How much NetThread reads in one cycle, over all its connections together. A peer that
// floods must not hold the cycle, nor take the turns of the others: each connection gets
// one turn of at most kReadTurnBytes per round, a cycle reads at most kReadBudgetPerCycle
// bytes, and a round that the budget did not see through goes on in the next cycle with
// the connections whose turn did not come, so every connection is read within a few
// cycles whatever the others send.
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/net/framing.h"
#include "engine/net/socket_io.h"

inline constexpr std::size_t kReadBudgetPerCycle = 256 * 1024;
inline constexpr std::size_t kReadTurnBytes = 16 * 1024;

// NetThread only.
class ReadBudget {
 public:
  void BeginCycle();
  void EndCycle();
  // Reads and frames what the connection holds when its turn has come, at most one turn's
  // bytes; outside a cycle (a step run on its own) it reads as TcpRecvBuf does. False when
  // the peer closed or the connection broke; a connection whose turn it is not counts as
  // open.
  bool Read(RecvState& state, Socket socket, std::size_t keepAtMost = kAllMessages);
  // What NetThread's rest before the next cycle saw: the sockets it watched that have
  // nothing to read are not asked again in that cycle (their read would only say so).
  // poll is level-triggered, so bytes that come after the rest end the next rest at once.
  void NoteQuiet(const std::vector<pollfd>& watched);
  // True in a cycle for a socket the rest found quiet.
  bool Quiet(Socket socket) const;
  // After a cycle: the budget ran out before every connection had its turn, so the next
  // cycle must not wait for new bytes.
  bool Behind() const { return roundUnfinished_; }

 private:
  std::vector<Socket> quiet_;  // sorted; only for the cycle after the rest
  bool inCycle_ = false;
  uint64_t round_ = 1;  // RecvState::readRound 0 means "never read"
  std::size_t left_ = 0;
  bool roundUnfinished_ = false;
};
