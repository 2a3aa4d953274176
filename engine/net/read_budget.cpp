#include "engine/net/read_budget.h"

#include <algorithm>

void ReadBudget::BeginCycle() {
  inCycle_ = true;
  left_ = kReadBudgetPerCycle;
  roundUnfinished_ = false;
}

void ReadBudget::EndCycle() {
  inCycle_ = false;
  if (!roundUnfinished_) {
    ++round_;
  }
}

bool ReadBudget::Read(RecvState& state, Socket socket, std::size_t keepAtMost) {
  if (!inCycle_) {
    return TcpRecvBuf(state, socket, keepAtMost);
  }
  if (state.readRound == round_) {
    return true;
  }
  if (left_ == 0) {
    roundUnfinished_ = true;
    return true;
  }
  state.readRound = round_;
  std::size_t read = 0;
  const bool open = ReadWaitingBytes(state, socket, std::min(kReadTurnBytes, left_), read);
  left_ -= std::min(read, left_);
  return open && ExtractFrames(state, keepAtMost);
}
