/*
 * Builds a SOUND.DAT image in memory from banks queued per column with Bank, Count and Absent.
 * Bytes lays out each column's banks in turn, each as its data block followed by its table. It
 * then writes a directory of six 16-bit counts, a grid of 16-byte records with one row per bank
 * number and six columns, and finally the directory's offset as the file's last 4 bytes. Each
 * damage field replaces its computed value just before it is stored, so a test can bend one field
 * while the rest stay consistent.
 */
#include "tests/support/sound_dat_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "tests/support/rnc_pack.h"

namespace {
// Little-endian store into bytes that already exist; the caller must have sized `out` to at least
// at + 4.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out[at + i] = uint8_t(v >> (8 * i));
  }
}
// Grows by four zero bytes and fills them, so the value lands at the old end.
void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 4);
  PutU32(out, out.size() - 4, v);
}
}  // namespace

// columns_.at throws std::out_of_range for a column outside 0-5.
SoundDatWriter& SoundDatWriter::Bank(int column, SoundDatBank bank) {
  columns_.at(column).push_back(std::move(bank));
  return *this;
}

SoundDatWriter& SoundDatWriter::Count(int column, int16_t count) {
  counts_.at(column) = count;
  return *this;
}

// Applied only after the layout in Bytes; a bank number past the longest column is ignored there.
SoundDatWriter& SoundDatWriter::Absent(int column, int bank) {
  absent_.emplace_back(column, bank);
  return *this;
}

std::vector<uint8_t> SoundDatWriter::Bytes() const {
  struct Record {
    // Defaults describe an absent bank: zero offsets and sizes, data offset 0xFFFFFFFF.
    uint32_t tableOffset = 0, dataOffset = 0xFFFFFFFFu, tableSize = 0, dataSize = 0;
  };
  // The record grid has as many rows as the longest column, so a shorter column's extra rows keep
  // the absent defaults.
  size_t maxBanks = 0;
  for (const auto& column : columns_) {
    maxBanks = std::max(maxBanks, column.size());
  }
  std::vector<std::array<Record, 6>> records(maxBanks);
  std::vector<uint8_t> out(16, 0);  // a small file header no reader uses
  for (int c = 0; c < 6; ++c) {
    for (size_t b = 0; b < columns_[c].size(); ++b) {
      const SoundDatBank& bank = columns_[c][b];
      std::vector<uint8_t> data;
      std::vector<uint8_t> table(32, 0);
      // The tag is cut to 8 bytes; a shorter tag and the rest of the 32-byte header stay zero.
      std::memcpy(table.data(), bank.tag.data(), std::min<size_t>(8, bank.tag.size()));
      for (const SoundDatSample& sample : bank.samples) {
        std::vector<uint8_t> entry(32, 0);
        std::memcpy(entry.data(), sample.name.data(), std::min<size_t>(18, sample.name.size()));
        // Entry layout: name in bytes 0-17, image offset at 18 (relative to this bank's unpacked
        // data block), image size at 26.
        PutU32(entry, 18, bank.sampleOffsetField.value_or(uint32_t(data.size())));
        PutU32(entry, 26, uint32_t(sample.image.size()));
        table.insert(table.end(), entry.begin(), entry.end());
        data.insert(data.end(), sample.image.begin(), sample.image.end());
        // Pads each image to a multiple of 4, e.g. a 13-byte image gets 3 zero bytes, so the next
        // offset is 16.
        data.resize((data.size() + 3) & ~size_t(3));
      }
      table.insert(table.end(), bank.extraTableBytes.begin(), bank.extraTableBytes.end());
      Record& record = records[b][c];
      // Sizes are taken before packing, so they describe unpacked content; two samples give 32 + 2
      // * 32 = 96 plus any extra table bytes.
      record.tableSize = bank.tableSizeField.value_or(uint32_t(table.size()));
      record.dataSize = bank.dataSizeField.value_or(uint32_t(data.size()));
      // An empty data block is never packed, even with packData set.
      if (bank.packData && !data.empty()) {
        data = RncPack(1, data);
        if (bank.packedUnpackedSizeLie) {
          for (int i = 0; i < 4; ++i) {
            // Overwrites bytes 4-7 of the packed block, most significant byte first.
            data[4 + i] = uint8_t(*bank.packedUnpackedSizeLie >> (24 - 8 * i));
          }
        }
      }
      if (bank.packTable) {
        table = RncPack(1, table);
      }
      // Data goes first and its table right behind; an override changes only the recorded offset,
      // never where the bytes are placed.
      record.dataOffset = bank.dataOffsetField.value_or(uint32_t(out.size()));
      out.insert(out.end(), data.begin(), data.end());
      record.tableOffset = bank.tableOffsetField.value_or(uint32_t(out.size()));
      out.insert(out.end(), table.begin(), table.end());
    }
  }
  // Runs after the layout, so it also overrides a data offset that a bank set explicitly.
  for (const auto& [column, bank] : absent_) {
    if (size_t(bank) < records.size()) {
      records[bank][column].dataOffset = 0xFFFFFFFFu;
    }
  }
  // The directory starts where the blocks end; its offset is stored as the file's last 4 bytes.
  const uint32_t directory = uint32_t(out.size());
  for (int c = 0; c < 6; ++c) {
    // Defaults to the column's real bank count; a negative override is written as its
    // two's-complement 16 bits, low byte first.
    const int16_t count = counts_[c].value_or(int16_t(columns_[c].size()));
    out.push_back(uint8_t(count));
    out.push_back(uint8_t(uint16_t(count) >> 8));
  }
  // Row by bank number, and within a row columns 0-5, each record being table offset, data offset,
  // table size, data size.
  for (const auto& bankRecords : records) {
    for (const Record& record : bankRecords) {
      AppendU32(out, record.tableOffset);
      AppendU32(out, record.dataOffset);
      AppendU32(out, record.tableSize);
      AppendU32(out, record.dataSize);
    }
  }
  AppendU32(out, directory);
  return out;
}

std::string SoundDatWriter::Write(const std::filesystem::path& path) const {
  std::filesystem::create_directories(path.parent_path());
  const std::vector<uint8_t> bytes = Bytes();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path.string();
}
