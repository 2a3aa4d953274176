#pragma once
// A forked copy of the test that runs one function and ends with its result: for what must
// not happen in the test's own process (a file-size limit, a change of user).
#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

// Runs `body` in a forked child: the status it returned (0-255), or 100 + the signal that
// ended the child.
int RunInForkedChild(const std::function<int()>& body);

// Runs `body` in `count` forked children that all start it at once, once every child is
// forked: their statuses, as RunInForkedChild gives them, in the children's order.
std::vector<int> RunInForkedChildrenAtOnce(int count, const std::function<int(int child)>& body);

// The status a child returns when it could not set up its limit.
inline constexpr int kChildSetUpFailed = 2;

// RunInForkedChild as a user who may not write into `folder`, as a player in a folder of the
// installation that is not theirs: the folder's write bits are taken away for the run, and a
// test run by root (who writes into any folder) runs `body` as the unprivileged "nobody".
// kChildSetUpFailed when the user could not be changed.
int RunWithReadOnlyFolder(const std::filesystem::path& folder, const std::function<int()>& body);

// RunInForkedChild with the file-size limit at `bytes`: a write past it fails with EFBIG, as
// a full disk fails it with ENOSPC. kChildSetUpFailed when the limit could not be set.
int RunWithFileSizeLimit(std::size_t bytes, const std::function<int()>& body);
