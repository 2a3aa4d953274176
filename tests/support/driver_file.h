#pragma once
// Driver files of the SOUND folder (.DIG, .MDI): only their signature is ever read.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// `signature` (e.g. "AIL3DIG", "AIL3MDI", or a damaged one) followed by `padding` bytes of
// driver body.
std::vector<uint8_t> DriverFileBytes(const std::string& signature, size_t padding = 64);

// Writes DriverFileBytes(signature, padding) to `path`; returns the path.
std::string WriteDriverFile(const std::filesystem::path& path, const std::string& signature,
                            size_t padding = 64);
