// Placeholder bodies of the network game level's services until they are built.
#include "engine/net/net.h"
#include "engine/shell/pending.h"

VELKOR_PENDING void ShutdownNetworkNcbs() { NotePendingService("ShutdownNetworkNcbs"); }
VELKOR_PENDING uint8_t WaitNcbComplete(NCB* ncb, const char*) {
  NotePendingService("WaitNcbComplete");
  return ncb ? ncb->cmd_cplt : 0;
}
