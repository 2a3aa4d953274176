/*
 * Builds and reads the tmap metadata file. MakeTmapsMeta loads each set's TAB and DAT, unpacks the
 * TABs, then for every distinct set, offset and packed-length position that any of the three TABs
 * gives, it unpacks that tmap from the set's DAT in one reused scratch buffer and appends a
 * 21-byte record; the record count is patched into the header last. TmapsMetaIndex::Parse reads
 * such a file into a map by key. ReadTmapFromMeta keeps one static index loaded from
 * TMAPSMETA.DAT, and FillBlankTmap turns a found record into a zeroed tmap with the recorded size
 * and header words.
 */
#include "engine/render/tmaps_meta.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "engine/render/render.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/data/rnc.h"

namespace {

constexpr int kSets = 3;
constexpr int kTabEntries = 504;
constexpr std::size_t kTabEntryBytes = 10;
constexpr std::size_t kScratchBytes = 1048576;
constexpr std::size_t kHeaderBytes = 6;
// More than any set's DAT file holds.
constexpr std::size_t kMaxSetFileBytes = std::size_t{1} << 28;

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}
void Write16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

std::string SetFile(const std::string& folder, int set, const char* extension) {
  return folder + "/TMAPS" + std::to_string(set) + "-0." + extension;
}

// mend: the game's TAB files are RNC-packed; their entries are read from the unpacked bytes
// (a plain TAB is used as it is).
bool UnpackTab(std::vector<uint8_t>& tab) {
  RncHeader header;
  if (!ReadRncHeader(tab.data(), tab.size(), header)) {
    // When no header reads, a TAB without the RNC signature is taken as plain; one with the
    // signature but a bad header fails.
    return !HasRncSignature(tab.data(), tab.size());
  }
  // The unpacked TAB may be at most kScratchBytes; a larger size fails the whole build.
  if (header.unpackedSize > kScratchBytes) {
    return false;
  }
  std::vector<uint8_t> plain(header.unpackedSize);
  if (RncUnpack(tab.data(), tab.size(), plain.data(), plain.size()) < 0) {
    return false;
  }
  tab = std::move(plain);
  return true;
}

// The scratch buffer a tmap is unpacked in, all zero before each tmap. Only the bytes the
// last tmap wrote are cleared again: a whole megabyte per record would cost seconds.
struct Scratch {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kScratchBytes, 0);
  // How many leading bytes the last tmap touched; Clear zeroes only these, so the buffer is all
  // zero again.
  std::size_t dirty = 0;
  void Clear() {
    std::fill(bytes.begin(), bytes.begin() + static_cast<long>(dirty), 0);
    dirty = 0;
  }
};

// The record of the packed tmap at `key` in `dat`, unpacked in `scratch`.
TmapsMetaRecord DescribeTmap(const std::vector<uint8_t>& dat, const TmapsMetaKey& key,
                             Scratch& scratchBuffer) {
  scratchBuffer.Clear();
  std::vector<uint8_t>& scratch = scratchBuffer.bytes;
  TmapsMetaRecord record;
  const uint64_t length = static_cast<uint64_t>(key.packedLength);
  // A negative length, a range past the DAT's end or one longer than the scratch leaves unpacked
  // at -1, and the header fields below then read 0 from the cleared scratch.
  if (key.packedLength >= 0 && uint64_t{key.offset} + length <= dat.size() &&
      length <= scratch.size()) {
    std::copy_n(dat.begin() + key.offset, length, scratch.begin());
    std::size_t written = 0;
    // Source and destination are the same scratch buffer.
    const int32_t unpacked =
        RncUnpack(scratch.data(), length, scratch.data(), scratch.size(), &written);
    // The larger of the copied packed bytes and the unpacked bytes, so the next Clear covers both.
    scratchBuffer.dirty = std::max<std::size_t>(length, written);
    // A failed unpack records -2; a result of 0 records the packed length as the size.
    record.unpacked = unpacked < 0 ? -2 : unpacked == 0 ? key.packedLength : unpacked;
  }
  record.word0 = Read16(scratch.data());
  record.width = Read16(scratch.data() + 2);
  record.height = Read16(scratch.data() + 4);
  // Offset of the byte after the pixels: for 32 x 16, 6 + 512 = 518; past the scratch it records
  // 0.
  const uint64_t after = kHeaderBytes + uint64_t{record.width} * record.height;
  record.trailing = after < scratch.size() ? scratch[after] : 0;
  return record;
}

// Fields of 1 + 4 + 4 + 4 + 2 + 2 + 2 + 2 bytes, the 21 of kTmapsMetaRecordBytes, little-endian.
void PutRecord(std::vector<uint8_t>& out, const TmapsMetaKey& key, const TmapsMetaRecord& r) {
  Put(out, static_cast<uint32_t>(key.set), 1);
  Put(out, key.offset, 4);
  Put(out, static_cast<uint32_t>(key.packedLength), 4);
  Put(out, static_cast<uint32_t>(r.unpacked), 4);
  Put(out, r.word0, 2);
  Put(out, r.width, 2);
  Put(out, r.height, 2);
  Put(out, r.trailing, 2);
}

}  // namespace

bool MakeTmapsMeta(const std::string& folder, const std::string& outputPath) {
  std::vector<uint8_t> tabs[kSets];
  std::vector<uint8_t> dats[kSets];
  for (int s = 0; s < kSets; ++s) {
    if (!ReadWholeFile(SetFile(folder, s, "TAB").c_str(), tabs[s], kMaxSetFileBytes) ||
        !ReadWholeFile(SetFile(folder, s, "DAT").c_str(), dats[s], kMaxSetFileBytes) ||
        !UnpackTab(tabs[s])) {
      return false;
    }
  }
  std::vector<uint8_t> out(kTmapsMetaMagic, kTmapsMetaMagic + 8);
  // Placeholder for the record count, overwritten once all records are written.
  Put(out, 0, 4);
  Scratch scratch;
  // Keys already written: a position that several TABs share is described once.
  std::set<TmapsMetaKey> written;
  uint32_t count = 0;
  for (int s = 0; s < kSets; ++s) {
    // The positions of set s come from all three TABs; each describes set s's own DAT there.
    for (const std::vector<uint8_t>& tab : tabs) {
      // mend: a TAB of fewer entries gives only the positions whose next entry it holds.
      const int entries =
          std::min<int>(kTabEntries, static_cast<int>(tab.size() / kTabEntryBytes) - 1);
      for (int e = 0; e < entries; ++e) {
        // The DAT offset lies at byte 4 of each 10-byte entry; the length is the next entry's
        // offset minus this one, so a smaller next offset gives a negative length.
        const uint32_t offset = Read32(&tab[e * kTabEntryBytes + 4]);
        const uint32_t next = Read32(&tab[(e + 1) * kTabEntryBytes + 4]);
        const TmapsMetaKey key{s, offset, static_cast<int32_t>(next - offset)};
        if (!written.insert(key).second) {
          continue;
        }
        PutRecord(out, key, DescribeTmap(dats[s], key, scratch));
        ++count;
      }
    }
  }
  for (int i = 0; i < 4; ++i) {
    out[8 + i] = static_cast<uint8_t>(count >> (8 * i));
  }
  FILE* file = std::fopen(outputPath.c_str(), "wb");
  if (!file) {
    return false;
  }
  // Success needs every byte written and fclose to succeed.
  const bool whole = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  return std::fclose(file) == 0 && whole;
}

bool TmapsMetaIndex::Parse(std::span<const uint8_t> file) {
  if (file.size() < kTmapsMetaHeaderBytes || std::memcmp(file.data(), kTmapsMetaMagic, 8) != 0) {
    return false;
  }
  const uint32_t count = Read32(file.data() + 8);
  // Stops at the stated count or at the first record not wholly inside the file; a repeated key
  // overwrites the earlier record.
  for (uint64_t i = 0;
       i < count && kTmapsMetaHeaderBytes + kTmapsMetaRecordBytes * (i + 1) <= file.size(); ++i) {
    const uint8_t* r = file.data() + kTmapsMetaHeaderBytes + kTmapsMetaRecordBytes * i;
    const TmapsMetaKey key{r[0], Read32(r + 1), static_cast<int32_t>(Read32(r + 5))};
    records_[key] = TmapsMetaRecord{static_cast<int32_t>(Read32(r + 9)), Read16(r + 13),
                                    Read16(r + 15), Read16(r + 17), Read16(r + 19)};
  }
  return true;
}

const TmapsMetaRecord* TmapsMetaIndex::Find(const TmapsMetaKey& key) const {
  const auto it = records_.find(key);
  return it == records_.end() ? nullptr : &it->second;
}

int32_t FillBlankTmap(const TmapsMetaRecord& record, int32_t packedLength, uint8_t* out,
                      uint32_t capacity, uint32_t& written) {
  written = 0;
  // An unreadable record writes nothing and returns -1.
  if (record.unpacked == -1) {
    return -1;
  }
  // mend: nothing is written past the caller's buffer, whatever the record says.
  const int64_t length = std::max<int64_t>(record.unpacked, packedLength);
  // For unpacked 600, packed 200 and capacity 512: 512 bytes are cleared. A -2 record clears the
  // packed length.
  written = static_cast<uint32_t>(std::clamp<int64_t>(length, 0, capacity));
  std::fill_n(out, written, uint8_t{0});
  // The three header words go in only when the six header bytes fit.
  if (written >= kHeaderBytes) {
    Write16(out, record.word0);
    Write16(out + 2, record.width);
    Write16(out + 4, record.height);
  }
  const uint64_t after = kHeaderBytes + uint64_t{record.width} * record.height;
  // The trailing byte goes in only if it falls inside the cleared bytes.
  if (after < written) {
    out[after] = static_cast<uint8_t>(record.trailing);
  }
  return record.unpacked;
}

int32_t ReadTmapFromMeta(uint8_t set, uint32_t offset, int32_t packedLength, uint8_t* out,
                         uint32_t capacity, uint32_t& written) {
  written = 0;
  // One index for the whole process; while it holds no records, each call tries to load the file
  // again.
  static TmapsMetaIndex index;
  if (index.Empty()) {
    // Tried again at every call until a file with records is found.
    std::vector<uint8_t> file;
    const std::string path = FindDataFileIn(ResolvedCdFolder, "DATA", "TMAPSMETA.DAT");
    if (!path.empty() && ReadWholeFile(path.c_str(), file, kMaxSetFileBytes) && file.size() > 11) {
      index.Parse(file);
    }
  }
  const TmapsMetaRecord* record = index.Find(TmapsMetaKey{set, offset, packedLength});
  // A position without a record returns -1 with nothing written.
  return record ? FillBlankTmap(*record, packedLength, out, capacity, written) : -1;
}
