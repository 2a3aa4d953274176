// Placeholder bodies of the network game level's services until they are built.
#include "engine/shell/core/pending.h"
#include "engine/net/net.h"

VELKOR_PENDING void ShutdownNetworkNcbs() { VELKOR_PENDING_BODY(ShutdownNetworkNcbs); }
// A null NCB yields 0; otherwise the NCB's cmd_cplt is returned as it stands.
VELKOR_PENDING uint8_t WaitNcbComplete(NCB* ncb, const char* arg1) {
  VELKOR_PENDING_BODY(WaitNcbComplete, ncb, arg1);
  return ncb ? ncb->cmd_cplt : 0;
}
VELKOR_PENDING void HangUpSlot(int32_t arg0) { VELKOR_PENDING_BODY(HangUpSlot, arg0); }
// Always yields -1.
VELKOR_PENDING int8_t LobbyChoiceByte(int32_t arg0) {
  VELKOR_PENDING_BODY(LobbyChoiceByte, arg0);
  return -1;
}
VELKOR_PENDING void UpdateSlotStates() { VELKOR_PENDING_BODY(UpdateSlotStates); }
// Nothing is exchanged; the records are left as they are.
VELKOR_PENDING void ExchangePlayerPackets(uint8_t* records, uint32_t recordSize) {
  VELKOR_PENDING_BODY(ExchangePlayerPackets, records, recordSize);
}
// The slot is passed on to the pending hook and nothing else happens.
VELKOR_PENDING void HandlePlayerLeft(int32_t slot) { VELKOR_PENDING_BODY(HandlePlayerLeft, slot); }
