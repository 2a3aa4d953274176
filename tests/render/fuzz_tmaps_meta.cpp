// The tmap metadata file under libFuzzer, both ways: the input's TAB and DAT stand for all
// three TMAPS sets of a folder that MakeTmapsMeta describes, and the input itself is read as
// a TMAPSMETA.DAT. Every record of either file answers a blank tmap into a buffer of the
// input's capacity. Nothing may be read or written outside the files or the buffer.
//
// Input: u16 buffer capacity, u16 TAB length, the TAB, then the DAT.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/render.h"
#include "engine/render/tmaps_meta.h"
#include "engine/shell/core/file_layer.h"
#include "tests/support/temp_dir.h"

namespace {

uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void AnswerEveryRecord(const std::vector<uint8_t>& file, uint32_t capacity) {
  TmapsMetaIndex index;
  if (!index.Parse(file)) {
    return;
  }
  std::vector<uint8_t> out(capacity);
  for (std::size_t at = kTmapsMetaHeaderBytes; at + kTmapsMetaRecordBytes <= file.size();
       at += kTmapsMetaRecordBytes) {
    const uint8_t* r = file.data() + at;
    const TmapsMetaKey key{r[0], Read32(r + 1), static_cast<int32_t>(Read32(r + 5))};
    if (const TmapsMetaRecord* record = index.Find(key)) {
      uint32_t written = 0;
      FillBlankTmap(*record, key.packedLength, out.data(), capacity, written);
      if (written > capacity) {
        __builtin_trap();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) {
    return 0;
  }
  static TempDir dir;
  const uint32_t capacity = static_cast<uint32_t>(data[0] | data[1] << 8);
  const std::size_t tabLength = std::min<std::size_t>(data[2] | data[3] << 8, size - 4);
  const std::vector<uint8_t> tab(data + 4, data + 4 + tabLength);
  const std::vector<uint8_t> dat(data + 4 + tabLength, data + size);
  AnswerEveryRecord(std::vector<uint8_t>(data + 4, data + size), capacity);
  for (int set = 0; set < 3; ++set) {
    dir.Write("TMAPS" + std::to_string(set) + "-0.TAB", tab);
    dir.Write("TMAPS" + std::to_string(set) + "-0.DAT", dat);
  }
  const std::string output = dir.str() + "/TMAPSMETA.DAT";
  std::vector<uint8_t> made;
  if (MakeTmapsMeta(dir.str(), output) &&
      ReadWholeFile(output.c_str(), made, std::size_t{1} << 28)) {
    AnswerEveryRecord(made, capacity);
  }
  return 0;
}
