// The campaign save file: its bytes in both directions and its place in the save folder.
#include "engine/shell/data/campaign_save_file.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_state.h"

namespace {

class ByteWriter {
 public:
  void Put(const void* data, std::size_t n) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), bytes, bytes + n);
  }
  template <class T>
  void Put(const T& value) {
    Put(&value, sizeof value);
  }
  std::vector<uint8_t> Take() { return std::move(out_); }

 private:
  std::vector<uint8_t> out_;
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  void Take(void* out, std::size_t n) {
    std::memcpy(out, bytes_.data() + at_, n);
    at_ += n;
  }
  template <class T>
  void Take(T& value) {
    Take(&value, sizeof value);
  }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace

std::vector<uint8_t> CampaignSaveBytes(const CampaignSaveImage& image) {
  ByteWriter out;
  out.Put(kCampaignSaveMagic);
  out.Put(image.slotName);
  out.Put(image.playerName);
  out.Put(image.secondName);
  out.Put(image.bonusBlock);
  out.Put(image.settings);
  out.Put(image.finishedLevels);
  out.Put(image.flags);
  out.Put(image.spellBook);
  out.Put(image.levelResults);
  out.Put(image.bonusResults);
  return out.Take();
}

std::optional<CampaignSaveImage> ParseCampaignSave(std::span<const uint8_t> bytes) {
  // mend: the 1995 reader filled the live tables field by field, so a short file left them
  // half overwritten; the whole file is checked before anything is taken from it.
  if (bytes.size() < kCampaignSaveBytes) {
    return std::nullopt;
  }
  ByteReader in(bytes);
  int32_t magic = 0;
  in.Take(magic);
  if (magic != kCampaignSaveMagic) {
    return std::nullopt;
  }
  CampaignSaveImage image;
  in.Take(image.slotName);
  in.Take(image.playerName);
  in.Take(image.secondName);
  in.Take(image.bonusBlock);
  in.Take(image.settings);
  in.Take(image.finishedLevels);
  in.Take(image.flags);
  in.Take(image.spellBook);
  in.Take(image.levelResults);
  in.Take(image.bonusResults);
  // mend: a name filling its whole field had no end; the last byte always ends it.
  image.slotName[kSaveSlotNameBytes - 1] = 0;
  image.playerName[kSaveNameBlockBytes - 1] = 0;
  image.secondName[kSaveNameBlockBytes - 1] = 0;
  return image;
}

uint16_t BonusChunkState(const CampaignSaveImage& image, std::size_t chunk) {
  uint16_t state = 0;
  std::memcpy(&state, image.bonusBlock + chunk * kBonusChunkBytes + kBonusStateInChunk,
              sizeof state);
  return state;
}

std::string CampaignSavePath(int slot) {
  return SaveGamePath(ResolvedGameFolder, static_cast<int16_t>(slot));
}

std::optional<std::vector<uint8_t>> ReadCampaignSaveBytes(const std::string& path) {
  FILE* file = path.empty() ? nullptr : myopen(path.c_str(), kOpenRead);
  if (file == nullptr) {
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(kCampaignSaveBytes);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  return bytes;
}

std::optional<CampaignSaveImage> ReadCampaignSaveFile(int slot) {
  const std::string path = CampaignSavePath(slot);
  const std::optional<std::vector<uint8_t>> bytes = ReadCampaignSaveBytes(path);
  if (!bytes) {
    return std::nullopt;
  }
  std::optional<CampaignSaveImage> image = ParseCampaignSave(*bytes);
  if (!image) {
    Log().warn("Campaign save {} is not a whole campaign save ({} bytes read); not loaded", path,
               bytes->size());
  }
  return image;
}

bool WriteCampaignSaveFile(int slot, const CampaignSaveImage& image) {
  // mend: the file was truncated in place, so a failed write lost the slot's old save. It is
  // written through a temporary file of the process's own (ReplaceFile), so two games saving
  // the slot at once never write into one file.
  const std::string path = CampaignSavePath(slot);
  if (path.empty()) {
    Log().error("ERROR: campaign save {} not written: no save folder.", slot);
    return false;
  }
  const std::vector<uint8_t> bytes = CampaignSaveBytes(image);
  if (!ReplaceFile(path, bytes.data(), bytes.size())) {
    Log().error("ERROR: {} could not be written.", path);
    return false;
  }
  return true;
}
