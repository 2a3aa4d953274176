/*
 * Serialises a CampaignSave field by field in the save layout, then writes it, optionally cut
 * short, as SAVE/SAVE<n>.GAM.
 */
#include "tests/support/campaign_save_writer.h"

#include <cstring>
#include <fstream>

namespace {

// Appends the in-memory bytes of value exactly as they are, sizeof value of them.
template <class T>
void Put(std::vector<uint8_t>& out, const T& value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}

// Pads text with zeros to width, or cuts it at width with no terminator.
void PutText(std::vector<uint8_t>& out, const std::string& text, std::size_t width) {
  std::vector<uint8_t> field(width, 0);
  std::memcpy(field.data(), text.data(), std::min(text.size(), width));
  out.insert(out.end(), field.begin(), field.end());
}

}  // namespace

std::vector<uint8_t> CampaignSave::Bytes() const {
  std::vector<uint8_t> out;
  Put(out, magic);
  PutText(out, slotName, 20);
  PutText(out, playerName, 32);
  PutText(out, secondName, 32);
  for (std::size_t i = 0; i < bonusStates.size(); ++i) {
    // The filler differs in each chunk, starting at 0xA0 + 17 * i, so a read from the wrong offset
    // picks up a recognisable value. Only bytes 12 and 13 carry the state word.
    std::array<uint8_t, 17> chunk{};
    for (std::size_t b = 0; b < chunk.size(); ++b) {
      chunk[b] = static_cast<uint8_t>(0xA0 + i * 17 + b);  // bytes the reader skips
    }
    std::memcpy(&chunk[12], &bonusStates[i], 2);
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  out.insert(out.end(), settings.begin(), settings.end());
  Put(out, finishedLevels);
  Put(out, spare);
  out.insert(out.end(), spellBook.begin(), spellBook.end());
  out.insert(out.end(), choiceTable500.begin(), choiceTable500.end());
  out.insert(out.end(), choiceTable100.begin(), choiceTable100.end());
  return out;
}

void CampaignSave::WriteTo(const std::filesystem::path& folder, int n, std::size_t cut) const {
  std::filesystem::create_directories(folder / "SAVE");
  std::vector<uint8_t> bytes = Bytes();
  // A cut larger than the full size keeps everything. For example, cut 100 keeps the magic, the
  // three names and the first 12 bytes of the first bonus chunk.
  bytes.resize(std::min(cut, bytes.size()));
  std::ofstream file(folder / "SAVE" / ("SAVE" + std::to_string(n) + ".GAM"), std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}
