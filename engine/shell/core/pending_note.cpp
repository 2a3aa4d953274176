/*
 * Logs each placeholder service's name once, at debug level, even when called from several
 * threads.
 */
#include <mutex>
#include <set>
#include <string>

#include "engine/shell/core/logging.h"
#include "engine/shell/core/pending.h"

void NotePendingService(const char* name) {
  static std::mutex mutex;
  static std::set<std::string> noted;
  std::lock_guard lock(mutex);
  // insert reports false for a name already noted, so repeats log nothing.
  if (noted.insert(name).second) {
    Log().debug("not built yet: {}", name);
  }
}
