#pragma once
// LEVELS.TAB and LEVELS.DAT: level blocks one after the other in the DAT, and a table of
// u32 offsets into it. By default entry i is the start of block i and the entry after the
// last block is the DAT's size; any entry can be overridden, the table lengthened (the
// extra entries hold the DAT's size) or cut, and the DAT cut short, to make bad archives.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

class LevelsArchiveWriter {
 public:
  // Appends a block as it is; its level number.
  int AddBlock(const std::vector<uint8_t>& block);
  // Appends a stored level record: plain (method 0) or RNC-packed with method 1 or 2.
  int AddRecord(const std::vector<uint8_t>& stored, int method);

  // The number of u32 entries LEVELS.TAB holds (default: blocks + 1).
  LevelsArchiveWriter& TableEntries(std::size_t count);
  LevelsArchiveWriter& Offset(std::size_t entry, uint32_t value);
  // LEVELS.DAT keeps only its first `bytes` bytes (the table is built before the cut).
  LevelsArchiveWriter& CutDatTo(std::size_t bytes);

  std::vector<uint8_t> Tab() const;
  std::vector<uint8_t> Dat() const;
  // Writes LEVELS.TAB and LEVELS.DAT into `folder` (created when missing); either can be
  // left out.
  void WriteTo(const std::filesystem::path& folder, bool tab = true, bool dat = true) const;

 private:
  std::vector<uint8_t> dat_;
  std::vector<uint32_t> starts_;
  std::optional<std::size_t> tableEntries_;
  std::map<std::size_t, uint32_t> overrides_;
  std::optional<std::size_t> datCut_;
};
