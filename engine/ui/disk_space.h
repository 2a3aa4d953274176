#pragma once
// The disk check before a level is left or a cheat changes the game (CheckDiskSpace,
// engine/ui/ui.h): the free space of the folder the game saves into, which must hold one
// save. Tests answer the query for the free space through the hook below.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/shell/core/floor_hook.h"

// The bytes one save writes: the packed game state and the map blocks.
extern const uint64_t kSaveBytesNeeded;
// The status byte CheckDiskSpace gives the local player when the check fails.
inline constexpr uint8_t kDiskSpaceFailed = 2;

// The free bytes of the file system holding `folder`; nullopt when they cannot be found out.
// While set, the hook answers instead of the file system.
extern FloorHook<std::optional<uint64_t>(const std::string& folder)> FreeDiskSpaceHook;
std::optional<uint64_t> FreeDiskSpace(const std::string& folder);
