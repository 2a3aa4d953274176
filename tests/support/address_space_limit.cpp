/*
 * Runs a check under an address-space cap by forking: the child sets RLIMIT_AS and runs the body,
 * and the parent judges it by the exit code. In sanitizer builds, where shadow memory rules out a
 * cap, the body runs in-process instead.
 */
#include "tests/support/address_space_limit.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/sanitizer_build.h"

#if defined(VELKOR_ASAN_BUILD) || defined(VELKOR_TSAN_BUILD) || VELKOR_HAS_FEATURE(memory_sanitizer)
#define VELKOR_SANITIZER_SHADOW 1
#endif

bool AddressSpaceLimitApplies() {
#ifdef VELKOR_SANITIZER_SHADOW
  return false;
#else
  return true;
#endif
}

bool RunUnderAddressSpaceLimit(size_t bytes, const std::function<bool()>& body) {
  if (!AddressSpaceLimitApplies()) {
    return body();
  }
  const pid_t child = ::fork();
  if (child < 0) {
    return false;
  }
  if (child == 0) {
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) {
      ::_exit(2);
    }
    bool ok = false;
    try {
      ok = body();
    } catch (...) {
      ok = false;
    }
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) {
    return false;
  }
  // Exit code 2 means the cap could not be set, 1 means the body failed or threw, and 0 means it
  // passed; only a normal exit with 0 counts as success.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
