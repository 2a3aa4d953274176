#include "engine/ui/disk_space.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <system_error>

#include "engine/shell/core/game_folders.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/data/save_slot_check.h"
#include "engine/ui/ui.h"

const uint64_t kSaveBytesNeeded = kPackedGameStateBytes + kSaveMapBytes;

FloorHook<std::optional<uint64_t>(const std::string& folder)> FreeDiskSpaceHook{"FreeDiskSpaceHook",
                                                                                kTestStandIn};

namespace {

// The free bytes of the file system `path` lies on, when `path` exists.
std::optional<uint64_t> StatFreeBytes(const std::filesystem::path& path) {
  struct statvfs info {};
  if (statvfs(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return uint64_t{info.f_bavail} * info.f_frsize;
}

}  // namespace

std::optional<uint64_t> FreeDiskSpace(const std::string& folder) {
  if (FreeDiskSpaceHook.IsSet()) {
    return FreeDiskSpaceHook(folder);
  }
  // The save folder is made by the first save: until then the space is that of the nearest
  // folder above it (of the current folder for a relative name, as the DOS drive was).
  std::error_code error;
  std::filesystem::path path =
      std::filesystem::absolute(folder.empty() ? std::string(".") : folder, error);
  if (error) {
    return std::nullopt;
  }
  for (;;) {
    if (const std::optional<uint64_t> bytes = StatFreeBytes(path)) {
      return bytes;
    }
    if (!path.has_relative_path()) {
      return std::nullopt;  // the root itself could not be asked
    }
    path = path.parent_path();
  }
}

void CheckDiskSpace() {
  const std::optional<uint64_t> free = FreeDiskSpace(SaveFolder());
  if (!free || *free < kSaveBytesNeeded) {
    // The first of the record's status bytes; nothing else of the record changes.
    LocalPlayerRecord().dw_w_b_0_2BDE_11230.byte[0] = kDiskSpaceFailed;
  }
}
