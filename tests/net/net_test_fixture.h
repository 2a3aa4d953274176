#pragma once
// The network layer's global state reset around each test, a temporary working folder for
// the message log, and a manual clock.
#include <gtest/gtest.h>

#include "engine/net/control_client.h"
#include "engine/net/control_link.h"
#include "engine/net/control_server.h"
#include "engine/net/data_sessions.h"
#include "engine/net/net.h"
#include "engine/net/netbios_dispatch.h"
#include "engine/net/roster.h"
#include "engine/net/session.h"
#include "engine/net/transport.h"
#include "tests/support/manual_clock.h"
#include "tests/support/temp_dir.h"

inline bool TextContains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The message log of this process as written so far.
inline std::string NetLogText() {
  FlushNetworkLog();
  return ReadFileBytes(NetworkLogName());
}

class NetStateTest : public ::testing::Test {
 protected:
  NetStateTest() { ResetNetworkState(); }
  // The tests' NCBs are gone by now: forget them before StopNetwork would complete them.
  ~NetStateTest() override {
    ResetNetworkState();
    StopNetwork();
  }

  static void ResetNetworkState() {
    NetLogEnabled = false;
    SetNetworkLogName(kDefaultNetworkLogName);
    CloseCtrlSocket();
    ResetControlServer();
    ResetControlClient();
    CloseAllSessions();
    ClearArmedListens();
    InstallRoster({});
    ResetThreadSteps();
    net_testing::ResetDispatcher();
    net_testing::ResetDataSessions();
    ActiveFaultSettings = {};
    DrainConnectionNotices([](const std::string&) {});
  }

  TempDir dir_;
  ScopedCwd cwd_{dir_.path()};
  ManualClock clock_{0};
};
