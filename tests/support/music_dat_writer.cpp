/*
 * Builds a MUSIC.DAT image in this order: an 8-byte MUSIC header, then each bank's present columns
 * as a data block followed by a track table, then four 16-bit bank counts, one sixteen-word entry
 * per bank, and last the directory's 32-bit offset. Column() and Count() only record state;
 * Build() lays everything out.
 */
#include "tests/support/music_dat_writer.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "tests/support/rnc_pack.h"

namespace {

void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(uint8_t(v >> (8 * i)));
  }
}

}  // namespace

MusicDatWriter& MusicDatWriter::Column(size_t bank, int column, MusicDatColumn content) {
  if (banks_.size() <= bank) {
    banks_.resize(bank + 1);
  }
  // Setting the same bank and column twice keeps the last content. column must be 0 to 3.
  banks_[bank][size_t(column)] = std::move(content);
  return *this;
}

MusicDatWriter& MusicDatWriter::Count(int column, int16_t count) {
  counts_[size_t(column)] = count;
  return *this;
}

std::vector<uint8_t> MusicDatWriter::TableBytes(const MusicDatColumn& column,
                                                const std::vector<uint32_t>& offsets) {
  // The 32-byte header is a 14-byte tag, zeros at bytes 14-17, and bytes 18-31 set to 0xA0 + i,
  // which gives 0xB2 to 0xBF.
  std::vector<uint8_t> table(32, 0);
  std::memcpy(table.data(), "XMIDI bank tag", 14);
  for (int i = 18; i < 32; ++i) {
    table[size_t(i)] = uint8_t(0xA0 + i);  // header bytes 18-31
  }
  for (size_t i = 0; i < column.tracks.size(); ++i) {
    // An 18-byte name field plus 4, 4, 4 and 2 bytes makes a 32-byte entry. The name is cut to 17
    // bytes so its last byte stays zero.
    std::vector<uint8_t> entry(18, 0);
    std::memcpy(entry.data(), column.tracks[i].name.data(),
                std::min<size_t>(17, column.tracks[i].name.size()));
    uint32_t offset = offsets[i];
    if (column.trackOffsetOverride && column.trackOffsetOverride->first == i) {
      offset = column.trackOffsetOverride->second;
    }
    PutLe(entry, offset, 4);
    PutLe(entry, 0x01020304, 4);
    PutLe(entry, uint32_t(column.tracks[i].xmi.size()), 4);
    PutLe(entry, 0x0506, 2);
    table.insert(table.end(), entry.begin(), entry.end());
  }
  table.resize(table.size() + column.tablePadding, 0xEE);
  return table;
}

std::vector<uint8_t> MusicDatWriter::Build() const {
  std::vector<uint8_t> file = {'M', 'U', 'S', 'I', 'C', 0, 0, 0};
  std::vector<std::array<uint32_t, 16>> entries;
  for (const auto& bank : banks_) {
    std::array<uint32_t, 16> entry{};
    for (size_t c = 0; c < 4; ++c) {
      // An absent column keeps 0xFFFFFFFF in its data-offset word and zeros in its other three
      // words.
      entry[c * 4 + 1] = 0xFFFFFFFF;
      if (!bank[c]) {
        continue;
      }
      const MusicDatColumn& column = *bank[c];
      std::vector<uint8_t> data;
      std::vector<uint32_t> offsets;
      for (const auto& track : column.tracks) {
        offsets.push_back(uint32_t(data.size()));
        data.insert(data.end(), track.xmi.begin(), track.xmi.end());
      }
      // The table is built before any packing, so its track offsets point into the unpacked data.
      std::vector<uint8_t> table = TableBytes(column, offsets);
      if (column.packData) {
        data = RncPack(1, data);
      }
      if (column.packTable) {
        table = RncPack(1, table);
      }
      // Each column's four words are table offset, data offset, table size and data size. The
      // sizes are taken after packing.
      entry[c * 4 + 1] = uint32_t(file.size());
      entry[c * 4 + 3] = uint32_t(data.size());
      file.insert(file.end(), data.begin(), data.end());
      entry[c * 4 + 0] = uint32_t(file.size());
      entry[c * 4 + 2] = uint32_t(table.size());
      file.insert(file.end(), table.begin(), table.end());
    }
    entries.push_back(entry);
  }
  const uint32_t directory = uint32_t(file.size());
  for (size_t c = 0; c < 4; ++c) {
    // Without a Count() call, each column gets banks_.size().
    PutLe(file, uint16_t(counts_[c].value_or(int16_t(banks_.size()))), 2);
  }
  for (const auto& entry : entries) {
    for (uint32_t v : entry) {
      PutLe(file, v, 4);
    }
  }
  PutLe(file, directory, 4);
  return file;
}

void MusicDatWriter::Write(const std::filesystem::path& file) const {
  std::filesystem::create_directories(file.parent_path());
  const std::vector<uint8_t> bytes = Build();
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + file.string());
  }
}
