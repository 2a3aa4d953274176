#pragma once
// Driver files of the SOUND folder (.DIG, .MDI): only their signature is ever read.
#include <filesystem>
#include <string>

// Writes `signature` (e.g. "AIL3DIG", "AIL3MDI", or a damaged one) followed by `padding`
// bytes of driver body; returns the path.
std::string WriteDriverFile(const std::filesystem::path& path, const std::string& signature,
                            size_t padding = 64);
