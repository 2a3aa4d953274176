// Fuzzes the level parse over in-memory LEVELS.TAB, LEVELS.DAT and user level bytes, the
// same calls LevelDecompress_533B0 makes once its files are open.
//
// Input: u16 level, u16 TAB length, the TAB bytes, u16 user length, the user bytes, then
// LEVELS.DAT. The TAB goes into the scratch first, as the loader reads it there.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "engine/shell/core/logging.h"
#include "engine/shell/data/level_loader.h"
#include "engine/shell/data/resource_table.h"

namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

struct Input {
  const uint8_t* data;
  size_t size;

  uint16_t TakeU16() {
    uint16_t value = 0;
    for (int i = 0; i < 2 && size > 0; ++i, ++data, --size) {
      value = static_cast<uint16_t>(value | *data << (8 * i));
    }
    return value;
  }
  std::span<const uint8_t> Take(size_t length) {
    length = std::min(length, size);
    std::span<const uint8_t> part(data, length);
    data += length;
    size -= length;
    return part;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    Log().set_level(spdlog::level::off);
    return true;
  }();
  (void)quiet;
  Input input{data, size};
  const auto level = static_cast<int16_t>(input.TakeU16());
  const std::span<const uint8_t> tab =
      input.Take(std::min<size_t>(input.TakeU16(), kLevelsTabBytes));
  const std::span<const uint8_t> user = input.Take(input.TakeU16());
  const std::span<const uint8_t> dat = input.Take(input.size);

  std::vector<uint8_t> scratch(kBackScreenBytes, 0xA5);
  std::memcpy(scratch.data(), tab.data(), tab.size());
  const LevelDatReader reader{dat.size(), [dat](uint64_t offset, size_t length, uint8_t* into) {
                                if (offset > dat.size() || length > dat.size() - offset) {
                                  return false;
                                }
                                std::memcpy(into, dat.data() + offset, length);
                                return true;
                              }};
  LevelRecord record;
  std::memset(&record, 0x5A, sizeof record);
  const LevelRecord before = record;
  const LevelBlockResult result = ReadLevelBlock(
      level, std::span<const uint8_t>(scratch.data(), tab.size()), reader, scratch, record);
  if (result != LevelBlockResult::Loaded) {
    Require(std::memcmp(&record, &before, sizeof record) == 0);
  }
  if (result == LevelBlockResult::Loaded) {
    Require(record.MapType <= 2);
  }

  const UserLevelLayout layout = UserLevelLayoutOfSize(user.size());
  if (layout != UserLevelLayout::Refused) {
    ApplyUserLevelImage(layout, user, record);
    Require(record.MapType <= 2);
  }
  return 0;
}
