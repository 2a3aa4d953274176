/*
 * Assembles a level archive in memory. AddBlock and AddRecord append blocks to dat_ and note where
 * each starts. Tab builds the u32 table from those starts, the overrides and the length set by
 * TableEntries. Dat applies CutDatTo, and WriteTo writes either file or both. Both files are
 * computed from the current state on each call, so the setters may come in any order before
 * writing.
 */
#include "tests/support/levels_archive_writer.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "tests/support/rnc_pack.h"

namespace {
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  // trunc makes sure a shorter archive does not keep bytes from an earlier file of the same name.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}
}  // namespace

int LevelsArchiveWriter::AddBlock(const std::vector<uint8_t>& block) {
  // The start is the DAT's size before the append, so the first block starts at 0.
  starts_.push_back(static_cast<uint32_t>(dat_.size()));
  dat_.insert(dat_.end(), block.begin(), block.end());
  // The return value is the block's index, 0 for the first.
  return static_cast<int>(starts_.size() - 1);
}

int LevelsArchiveWriter::AddRecord(const std::vector<uint8_t>& stored, int method) {
  if (method == 0) {
    return AddBlock(stored);
  }
  if (method != 1 && method != 2) {
    throw std::invalid_argument("LevelsArchiveWriter: method 0, 1 or 2");
  }
  // A packed record is stored exactly as RncPack returns it, so its table offset points at the
  // packed bytes.
  return AddBlock(RncPack(method, stored));
}

LevelsArchiveWriter& LevelsArchiveWriter::TableEntries(std::size_t count) {
  tableEntries_ = count;
  return *this;
}

LevelsArchiveWriter& LevelsArchiveWriter::Offset(std::size_t entry, uint32_t value) {
  overrides_[entry] = value;
  return *this;
}

LevelsArchiveWriter& LevelsArchiveWriter::CutDatTo(std::size_t bytes) {
  datCut_ = bytes;
  return *this;
}

std::vector<uint8_t> LevelsArchiveWriter::Tab() const {
  // With two blocks of 100 and 40 bytes, the default table has 3 entries: 0, 100 and 140.
  const std::size_t entries = tableEntries_.value_or(starts_.size() + 1);
  std::vector<uint8_t> tab;
  for (std::size_t i = 0; i < entries; ++i) {
    // Entries past the last block hold the DAT's full size, not the size after a cut.
    uint32_t value = i < starts_.size() ? starts_[i] : static_cast<uint32_t>(dat_.size());
    if (auto it = overrides_.find(i); it != overrides_.end()) {
      value = it->second;
    }
    for (int b = 0; b < 4; ++b) {
      tab.push_back(static_cast<uint8_t>(value >> (8 * b)));
    }
  }
  return tab;
}

std::vector<uint8_t> LevelsArchiveWriter::Dat() const {
  // A cut larger than the DAT leaves the DAT whole.
  const std::size_t size = std::min(dat_.size(), datCut_.value_or(dat_.size()));
  return {dat_.begin(), dat_.begin() + static_cast<std::ptrdiff_t>(size)};
}

void LevelsArchiveWriter::WriteTo(const std::filesystem::path& folder, bool tab, bool dat) const {
  std::filesystem::create_directories(folder);
  if (tab) {
    WriteFile(folder / "LEVELS.TAB", Tab());
  }
  if (dat) {
    WriteFile(folder / "LEVELS.DAT", Dat());
  }
}
