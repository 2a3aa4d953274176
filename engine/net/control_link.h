#pragma once
// The node's control connection to the control server (CtrlSocket under CtrlSendLock).
#include <string>

#include "engine/net/socket_io.h"

// Makes socket the control connection, closing the one before (the control client's
// connect, and the tests that play the server).
void InstallCtrlSocket(OwnedSocket socket);
// Closes the control connection if open.
void CloseCtrlSocket();
bool CtrlSocketOpen();
// The control connection for reads on NetThread (kInvalidSocket when closed).
Socket CtrlSocketForReading();

// Logs ("CTRL TX", peer "server" port 0) and sends one frame on the control connection;
// false, sending nothing, when there is none.
bool SendToServer(const std::string& message);
