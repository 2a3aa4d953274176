#pragma once
// Data files of a CD folder as the resource table and the level loader read them: each
// plain or RNC-packed, with bytes derived from the file's name, so a test can tell which
// file ended up in which buffer.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The files of the resource groups the start-up loads (names relative to the CD folder).
inline const std::vector<std::string> kStartupGroupFiles = {
    "DATA/FONT0.DAT",    "DATA/FONT0.TAB",    "DATA/FONT1.DAT",   "DATA/FONT1.TAB",
    "DATA/TMAPS0-0.TAB", "DATA/POINTERS.DAT", "DATA/POINTERS.TAB"};
inline const std::vector<std::string> kScreensGroupFiles = {"DATA/PALD-0.DAT"};

class ResourceTree {
 public:
  explicit ResourceTree(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& root() const { return root_; }
  // `size` bytes, the same for the same name: compressible text-like bytes seeded by it.
  static std::vector<uint8_t> ContentFor(const std::string& name, std::size_t size);

  // Writes <root>/<name> (folders created): method 0 plain, 1 or 2 RNC-packed. The path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes,
                    int method = 0) const;
  // Writes ContentFor(name, size) for each name.
  void WriteAll(const std::vector<std::string>& names, std::size_t size, int method = 0) const;

 private:
  std::filesystem::path root_;
};
