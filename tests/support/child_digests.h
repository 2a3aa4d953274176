#pragma once
// Determinism across processes: a test plays its script in a child copy of its own program
// and compares the digests the child writes with its own.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using DigestScript = std::function<std::vector<uint64_t>()>;

// In the child (the environment variable `variable` names the digest file): plays `script`,
// writes its digests and returns true, and the test returns. In the parent: false.
bool WriteDigestsIfChild(const char* variable, const DigestScript& script);
// Runs this test program again with `gtestFilter`, `variable` naming a digest file in a
// temporary folder, and returns the digests it wrote (empty when it failed).
std::vector<uint64_t> DigestsFromChild(const char* variable, const std::string& gtestFilter);
