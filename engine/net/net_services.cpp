/*
 * Routes net service log lines to NetworkLog; passing each through %s keeps any percent signs
 * literal.
 */
#include "engine/net/net.h"
#include "engine/shell/core/floor_services.h"

void InstallNetServices() {
  NetServices.networkLog.Set([](const std::string& line) { NetworkLog("%s", line.c_str()); });
}
