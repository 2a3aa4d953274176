#pragma once
// SAVE<n>.GAM, the 1995 campaign save the front end writes and --mode_test_save_index reads
// (1,319 bytes): the magic -9, the slot name, two 32-byte names, six 17-byte bonus chunks
// (the state word at offset 12), the 16 display settings, the finished-level count, a spare
// i32, the 505-byte spell book and the two level-choice tables (500 and 100 bytes). Every
// field defaults to a distinct pattern, so a misplaced read shows.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct CampaignSave {
  static constexpr std::size_t kBytes = 1319;
  int32_t magic = -9;
  std::string slotName = "SLOT NAME";
  std::string playerName = "PLAYER";
  std::string secondName = "SECOND";
  std::array<uint16_t, 6> bonusStates = {1, 2, 3, 1, 2, 0};
  std::array<uint8_t, 16> settings = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  int32_t finishedLevels = 3;
  int32_t spare = 77;
  std::array<uint8_t, 505> spellBook = Pattern<505>(5);
  std::array<uint8_t, 500> choiceTable500 = Pattern<500>(50);
  std::array<uint8_t, 100> choiceTable100 = Pattern<100>(100);

  template <std::size_t N>
  static std::array<uint8_t, N> Pattern(uint8_t seed) {
    std::array<uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i) {
      bytes[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return bytes;
  }

  std::vector<uint8_t> Bytes() const;
  // Writes <folder>/SAVE/SAVE<n>.GAM (the folder made when missing); `cut` keeps only the
  // first bytes.
  void WriteTo(const std::filesystem::path& folder, int n, std::size_t cut = kBytes) const;
};
