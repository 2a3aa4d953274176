#pragma once
// Outgoing connects that never hold NetThread for long: non-blocking, to dotted IPv4 text
// only (no name lookup), never to a port outside 1..65,535.
#include <cstdint>
#include <string>

#include "engine/net/socket_io.h"

enum class ConnectStart { kConnected, kInProgress, kFailed };

// Makes fd non-blocking and starts the connect; on kFailed err holds the reason (EINVAL
// for an address or port that is never dialled).
ConnectStart StartConnect(Socket fd, const std::string& address, int64_t port, int& err);
// After the socket became writable: 0 when the connect succeeded, else its error.
int ConnectOutcome(Socket fd);
// Waits up to timeoutMs for an in-progress connect to finish: >0 finished (either way), 0
// timed out, <0 error. Tests replace the wait to play a connect that never completes.
int WaitConnectFinished(Socket fd, int timeoutMs);
using ConnectWaitFn = int (*)(Socket fd, int timeoutMs);
// nullptr: back to the real wait.
void SetConnectWaitForTests(ConnectWaitFn wait);
// Replaces the system connect once address and port passed their checks (fuzzers dial
// nothing); nullptr: back to the real one.
using ConnectStartFn = ConnectStart (*)(Socket fd, const std::string& address, int64_t port,
                                        int& err);
void SetConnectStartForTests(ConnectStartFn start);
