#include "engine/platform/sound_bank.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "engine/platform/ail_emulation.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/data/rnc.h"

std::vector<uint8_t> SoundBankData;
SoundBankRecord SoundBank;
int32_t SoundBankSampleCount = 0;
bool SoundBankMemory = true;

int SoundQualityColumn(uint16_t quality) {
  switch (quality) {
    case 800:
      return 5;
    case 811:
      return 4;
    case 822:
      return 3;
    case 1611:
      return 2;
    case 1622:
      return 1;
    default:
      return 0;
  }
}

namespace {

constexpr uint32_t kColumnAbsent = 0xFFFFFFFFu;

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The open SOUND.DAT with its size; reads are checked against the file's extent.
class SoundFile {
 public:
  explicit SoundFile(const std::string& path) : file_(myopen(path.c_str(), kOpenRead)) {
    if (file_ != nullptr && std::fseek(file_, 0, SEEK_END) == 0) {
      const long size = std::ftell(file_);
      size_ = size > 0 ? uint64_t(size) : 0;
    }
  }
  ~SoundFile() {
    if (file_ != nullptr) {
      std::fclose(file_);
    }
  }
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  bool open() const { return file_ != nullptr; }
  uint64_t size() const { return size_; }
  // Reads `length` bytes at `offset`; false unless all of them lie inside the file.
  bool Read(uint64_t offset, void* buffer, uint64_t length) {
    if (offset > size_ || length > size_ - offset) {
      return false;
    }
    if (length == 0) {
      return true;
    }
    return std::fseek(file_, long(offset), SEEK_SET) == 0 &&
           myread(file_, buffer, uint32_t(length)) == length;
  }

 private:
  FILE* file_ = nullptr;
  uint64_t size_ = 0;
};

struct ColumnRecord {
  uint32_t tableOffset = 0;
  uint32_t dataOffset = 0;
  uint32_t tableSize = 0;
  uint32_t dataSize = 0;
};

// Reads the block at `offset` into `buffer` and unpacks it in place when it is RNC-packed
// (the packed length then comes from its header, else `size` bytes are read); the size of
// the usable bytes, or -1 when the block lies outside the file or the buffer, or is damaged.
int64_t ReadBlock(SoundFile& file, uint32_t offset, uint32_t size, uint8_t* buffer,
                  size_t capacity) {
  uint8_t head[kRncHeaderSize];
  RncHeader header;
  if (file.Read(offset, head, sizeof head) && ReadRncHeader(head, sizeof head, header)) {
    const uint64_t packed = uint64_t(kRncHeaderSize) + header.packedSize;
    if (packed > capacity || !file.Read(offset, buffer, packed)) {
      return -1;
    }
    const int32_t result = RncUnpack(buffer, size_t(packed), buffer, capacity);
    return result > 0 ? result : -1;
  }
  if (size > capacity || !file.Read(offset, buffer, size)) {
    return -1;
  }
  return size;
}

bool Fail(const char* why, uint8_t bank) {
  Log().warn("sound bank {} not loaded: {}", bank, why);
  return true;
}

// Makes the data buffer hold at least `bytes` + 256 bytes; false when that memory is not
// to be had.
bool SizeDataBuffer(size_t bytes) {
  const size_t wanted = bytes + 256;
  if (SoundBankData.size() >= wanted) {
    return true;
  }
  try {
    SoundBankData.resize(wanted);
  } catch (const std::bad_alloc&) {
    return false;
  }
  AilPreferences[19] = int32_t(SoundBankData.size());
  return true;
}

}  // namespace

bool LoadSoundBank(uint8_t bank) {
  if (FrontEndData.digitalSound == 0 || FrontEndData.soundBank == bank) {
    return false;
  }
  if (FrontEndData.soundBank != 0xFF) {
    StopAllSamples();
  }
  SoundFile file(ResolveDataPath(FindDataFileIn(ResolvedGameFolder, "SOUND", "SOUND.DAT")));
  if (!file.open()) {
    return Fail("no SOUND.DAT", bank);
  }
  uint8_t word[4];
  if (file.size() < 4 || !file.Read(file.size() - 4, word, 4)) {
    return Fail("SOUND.DAT too short", bank);
  }
  const uint32_t directory = ReadU32(word);
  uint8_t head[12];
  if (!file.Read(directory, head, sizeof head)) {
    return Fail("directory outside the file", bank);
  }
  const int column = SoundQualityColumn(SoundQualityCode);
  const int16_t count = int16_t(head[2 * column] | head[2 * column + 1] << 8);
  if (count <= bank) {
    return Fail("no such bank in the quality's column", bank);
  }
  uint8_t entry[16];
  if (!file.Read(uint64_t(directory) + 12 + uint64_t(bank) * 96 + uint64_t(column) * 16, entry,
                 sizeof entry)) {
    return Fail("bank entry outside the file", bank);
  }
  const ColumnRecord record{ReadU32(entry), ReadU32(entry + 4), ReadU32(entry + 8),
                            ReadU32(entry + 12)};
  if (record.dataOffset == kColumnAbsent) {
    return Fail("column absent", bank);
  }
  // mend: a table larger than the table buffer was copied past it.
  if (record.tableSize > kSoundTableBytes) {
    return Fail("sample table larger than 3,104 bytes", bank);
  }
  // mend: the data buffer grows to what this bank needs (the first bank's size was kept),
  // and a block's packed or unpacked size is checked against the file and a fixed limit.
  uint8_t rncHead[kRncHeaderSize] = {};
  uint64_t needed = record.dataSize;
  RncHeader header;
  if (file.Read(record.dataOffset, rncHead, sizeof rncHead) &&
      ReadRncHeader(rncHead, sizeof rncHead, header)) {
    needed = std::max<uint64_t>(
        {needed, header.unpackedSize, uint64_t(kRncHeaderSize) + header.packedSize});
  }
  if (needed > kSoundBankDataLimit) {
    return Fail("data block larger than 64 MiB", bank);
  }
  if (!SizeDataBuffer(size_t(needed))) {
    SoundBankMemory = false;
    FrontEndData.soundBank = 0xFF;
    return Fail("no memory for the data block", bank);
  }
  const int64_t dataLength = ReadBlock(file, record.dataOffset, record.dataSize,
                                       SoundBankData.data(), SoundBankData.size());
  if (dataLength < 0) {
    return Fail("data block outside the file or damaged", bank);
  }
  uint8_t table[kSoundTableBytes] = {};
  if (ReadBlock(file, record.tableOffset, record.tableSize, table, sizeof table) < 0) {
    return Fail("sample table outside the file or damaged", bank);
  }

  std::memcpy(SoundBank.tag, table, sizeof SoundBank.tag);
  // kept: the count includes the table's 32-byte header, so the record after the last
  // entry (all zeros: the image at data offset 0) counts as one more sound.
  const int32_t sampleCount = std::min<int32_t>(int32_t(record.tableSize >> 5), kSoundBankEntries);
  for (int i = 0; i < kSoundBankEntries; ++i) {
    const uint8_t* source = table + 32 + 32 * i;
    SoundBankEntry& target = SoundBank.entries[i];
    std::memcpy(target.name, source, sizeof target.name);
    std::memcpy(target.afterOffset, source + 22, sizeof target.afterOffset);
    target.value = ReadU32(source + 26);
    target.word = uint16_t(source[30] | source[31] << 8);
    const uint32_t offset = ReadU32(source + 18);
    // mend: an offset past the data block gave an image outside the buffer; it has none.
    if (i < sampleCount && offset < uint64_t(dataLength)) {
      target.image = SoundBankData.data() + offset;
      target.extent = size_t(dataLength) - offset;
    } else {
      target.image = nullptr;
      target.extent = 0;
    }
  }
  SoundBankSampleCount = sampleCount;
  // mend: the buffer is reused at the same address, so a signature of the old bank's bytes
  // could match a new image; every HQ buffer is rebuilt at its next use.
  for (SAMPLE* sample : GameSamples) {
    sample->hqSignatureLength = 0;
    sample->hqSource = nullptr;
  }
  FrontEndData.soundBank = bank;
  FrontEndData.digitalSound = 1;
  return false;
}
