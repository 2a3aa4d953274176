// The game-level session's slot table, which the session keeps and the turn input reads.
#include "engine/net/net.h"

NetSlotTableRecord NetSlotTable;
