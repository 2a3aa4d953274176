// Framing and Unpack of one received message, against touching the 61,509-byte record
// once with memset and memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/net/framing.h"
#include "engine/net/wire_format.h"

namespace {

// Prefixes the packed message with its length as 4 big-endian bytes; for example, a 100-byte
// message gets the prefix 00 00 00 64.
std::string FramedMessage(uint32_t payloadLength) {
  const std::string payload(payloadLength, 'p');
  const std::string message =
      PackTransportMessage(MESS_DIRECT_SEND, 1, 4000, payload.data(), payloadLength);
  const auto length = static_cast<uint32_t>(message.size());
  const char prefix[4] = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                          static_cast<char>(length >> 8), static_cast<char>(length)};
  return std::string(prefix, 4) + message;
}

// Each iteration appends exactly one whole frame, so front() relies on ExtractFrames having
// produced that one message, which is then unpacked and popped.
void BM_FrameAndUnpack(benchmark::State& state) {
  const std::string frame = FramedMessage(static_cast<uint32_t>(state.range(0)));
  auto record = std::make_unique<UnpackedMessage>();
  RecvState recv;
  for (auto _ : state) {
    recv.bytes.append(frame);
    ExtractFrames(recv);
    Unpack(recv.messages.front(), *record);
    recv.messages.pop_front();
    benchmark::DoNotOptimize(record->payload[0]);
  }
  // Bytes are counted as the whole record size whatever the payload length, so both sizes are
  // measured on the same scale as the memset/memcpy reference.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sizeof(UnpackedMessage)));
}
// Payloads of 10 and 61,440 bytes.
BENCHMARK(BM_FrameAndUnpack)->Arg(10)->Arg(61440);

// The reference: the record cleared and filled once.
void BM_RecordMemsetMemcpy(benchmark::State& state) {
  const std::string source(sizeof(UnpackedMessage), 's');
  auto record = std::make_unique<UnpackedMessage>();
  for (auto _ : state) {
    std::memset(record.get(), 0, sizeof *record);
    // Keeps the memset from being removed as a dead store before the memcpy overwrites the same
    // bytes.
    benchmark::ClobberMemory();
    std::memcpy(record.get(), source.data(), sizeof *record);
    benchmark::DoNotOptimize(record->payload[0]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sizeof(UnpackedMessage)));
}
BENCHMARK(BM_RecordMemsetMemcpy);

}  // namespace
