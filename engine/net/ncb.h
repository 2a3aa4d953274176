#pragma once
// The NetBIOS network control block as the 1995 game fills it, and the codes it carries.
#include <atomic>
#include <cstdint>

#pragma pack(push, 1)
struct NCB {
  uint8_t command;    // NetBIOS command code (kNcb...)
  uint8_t retcode;    // immediate return code; 0xFF while pending (shared, see below)
  uint8_t lsn;        // local session number: 0 none, 20 open, 232 while a CALL waits (shared)
  uint8_t num;        // name number, set by ADD NAME
  uint8_t* buffer;    // SEND/RECEIVE data; for CANCEL the address of the NCB to cancel
  uint16_t length;    // SEND: bytes to send; RECEIVE: buffer size in, bytes received out
  char callname[16];  // remote node name, blank-padded
  char name[16];      // local node name, blank-padded
  uint8_t rto;        // carried, never used
  uint8_t sto;        // carried, never used
  uint8_t cmd_cplt;   // completion byte: 0xFF pending, then the final code (shared)
};
#pragma pack(pop)
static_assert(sizeof(NCB) == 49, "the NCB keeps its 49-byte packed layout");
static_assert(__is_trivial(NCB) && __is_standard_layout(NCB), "the NCB stays a plain record");

// Commands the game issues (all no-wait variants).
inline constexpr uint8_t kNcbCancel = 0x35;
inline constexpr uint8_t kNcbProbe = 0x7F;  // an invalid command: the presence probe
inline constexpr uint8_t kNcbCall = 0x90;
inline constexpr uint8_t kNcbListen = 0x91;
inline constexpr uint8_t kNcbHangUp = 0x92;
inline constexpr uint8_t kNcbSend = 0x94;
inline constexpr uint8_t kNcbReceive = 0x95;
inline constexpr uint8_t kNcbAddName = 0xB0;
inline constexpr uint8_t kNcbDeleteName = 0xB1;

// Return codes written to retcode and cmd_cplt.
inline constexpr uint8_t kNrcOk = 0x00;
inline constexpr uint8_t kNrcInvalidCommand = 0x03;
inline constexpr uint8_t kNrcIncomplete = 0x06;
inline constexpr uint8_t kNrcSessionClosed = 0x0A;
inline constexpr uint8_t kNrcCancelled = 0x0B;
inline constexpr uint8_t kNrcNameInUse = 0x16;
inline constexpr uint8_t kNrcPending = 0xFF;

inline constexpr uint8_t kLsnOpen = 20;
inline constexpr uint8_t kLsnCalling = 232;

// cmd_cplt, retcode and lsn are written by NetThread while the main thread spins on them.
// They go through atomic_ref; a completion is published last (release) and read with
// acquire, so the fields written before it are visible to the waiter.
static_assert(std::atomic_ref<uint8_t>::required_alignment == 1);

inline uint8_t NcbCompletion(const NCB* ncb) {
  return std::atomic_ref<uint8_t>(const_cast<NCB*>(ncb)->cmd_cplt).load(std::memory_order_acquire);
}
// Wakes every thread blocked in WaitNcbComplete so that it looks at its NCB again.
void SignalNcbCompletion();
inline void SetNcbCompletion(NCB* ncb, uint8_t code) {
  std::atomic_ref<uint8_t>(ncb->cmd_cplt).store(code, std::memory_order_release);
  SignalNcbCompletion();
}
inline uint8_t NcbRetcode(const NCB* ncb) {
  return std::atomic_ref<uint8_t>(const_cast<NCB*>(ncb)->retcode).load(std::memory_order_acquire);
}
inline void SetNcbRetcode(NCB* ncb, uint8_t code) {
  std::atomic_ref<uint8_t>(ncb->retcode).store(code, std::memory_order_release);
}
inline uint8_t NcbLsn(const NCB* ncb) {
  return std::atomic_ref<uint8_t>(const_cast<NCB*>(ncb)->lsn).load(std::memory_order_acquire);
}
inline void SetNcbLsn(NCB* ncb, uint8_t lsn) {
  std::atomic_ref<uint8_t>(ncb->lsn).store(lsn, std::memory_order_release);
}
// retcode and completion together, completion last.
inline void CompleteNcb(NCB* ncb, uint8_t code) {
  SetNcbRetcode(ncb, code);
  SetNcbCompletion(ncb, code);
}
inline bool NcbPending(const NCB* ncb) { return NcbCompletion(ncb) == kNrcPending; }
// retcode and completion both 0xFF: the command is under way.
inline void MarkNcbPending(NCB* ncb) { CompleteNcb(ncb, kNrcPending); }
