/*
 * Shares one byte budget per cycle across all connections by counting rounds. Each RecvState
 * records the round of its last turn, so a connection is read at most once per round. round_ moves
 * on only when a cycle ends without running out of budget. The connections already read then wait
 * while the rest get their turns in the following cycles.
 */
#include "engine/net/read_budget.h"

#include <algorithm>

void ReadBudget::BeginCycle() {
  inCycle_ = true;
  left_ = kReadBudgetPerCycle;
  roundUnfinished_ = false;
}

void ReadBudget::EndCycle() {
  inCycle_ = false;
  quiet_.clear();
  if (!roundUnfinished_) {
    ++round_;
  }
}

bool ReadBudget::Read(RecvState& state, Socket socket, std::size_t keepAtMost) {
  if (!inCycle_) {
    return TcpRecvBuf(state, socket, keepAtMost);
  }
  // This connection already had its turn this round, so nothing is read and it counts as open.
  if (state.readRound == round_) {
    return true;
  }
  if (Quiet(socket)) {
    // What an earlier read left (a connection handed on with more than its first message)
    // is framed all the same.
    return ExtractFrames(state, keepAtMost);
  }
  // The budget ran out, so EndCycle keeps the round. This connection's turn then comes in the next
  // cycle.
  if (left_ == 0) {
    roundUnfinished_ = true;
    return true;
  }
  state.readRound = round_;
  std::size_t read = 0;
  const bool open = ReadWaitingBytes(state, socket, std::min(kReadTurnBytes, left_), read);
  // The min keeps left_ from wrapping. For example, with 10 KiB left the turn asks for min(16 KiB,
  // 10 KiB) and left_ falls to 0.
  left_ -= std::min(read, left_);
  return open && ExtractFrames(state, keepAtMost);
}

void ReadBudget::NoteQuiet(const std::vector<pollfd>& watched) {
  quiet_.clear();
  for (const pollfd& entry : watched) {
    if (entry.revents == 0) {
      quiet_.push_back(entry.fd);
    }
  }
  // Sorted so that Quiet can use binary_search.
  std::sort(quiet_.begin(), quiet_.end());
}

bool ReadBudget::Quiet(Socket socket) const {
  return inCycle_ && std::binary_search(quiet_.begin(), quiet_.end(), socket);
}
