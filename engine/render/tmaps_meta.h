#pragma once
// The tmap metadata file TMAPSMETA.DAT: for every tmap position of the three TMAPS sets its
// unpacked size, header words and frame count, so that a game run from packed data without
// the TMAPS files still gets tmaps of the right size and dimensions (with blank pixels).
//
// File (little-endian): "KVXTMAP2", u32 record count, then 21-byte records: u8 set, u32 DAT
// offset, i32 packed length, i32 unpacked size (-1 unreadable, -2 unpacking failed), u16
// flags word, u16 width, u16 height, u16 the byte after the pixels.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <vector>

inline constexpr char kTmapsMetaMagic[] = "KVXTMAP2";
inline constexpr std::size_t kTmapsMetaHeaderBytes = 12;
inline constexpr std::size_t kTmapsMetaRecordBytes = 21;

// A record's key: the set, the DAT offset and the packed length of the tmap's TAB entry.
struct TmapsMetaKey {
  int set = 0;
  uint32_t offset = 0;
  int32_t packedLength = 0;
  auto operator<=>(const TmapsMetaKey&) const = default;
};

struct TmapsMetaRecord {
  int32_t unpacked = -1;
  uint16_t word0 = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t trailing = 0;
};

// The records of one file; a later record with the same key replaces the earlier.
class TmapsMetaIndex {
 public:
  // The records of `file`, as far as they lie wholly inside it; false (and nothing taken)
  // when it is no metadata file.
  bool Parse(std::span<const uint8_t> file);
  const TmapsMetaRecord* Find(const TmapsMetaKey& key) const;
  bool Empty() const { return records_.empty(); }

 private:
  std::map<TmapsMetaKey, TmapsMetaRecord> records_;
};

// Fills `out` (capacity bytes) with the blank tmap of `record` for a TAB entry of
// `packedLength` bytes: the larger of the two sizes cleared, the header words and the byte
// after the pixels where they fit. The recorded unpacked size, or -1 when it says -1;
// `written` receives how many bytes at the start of `out` were set.
int32_t FillBlankTmap(const TmapsMetaRecord& record, int32_t packedLength, uint8_t* out,
                      uint32_t capacity, uint32_t& written);
