#include "tests/support/save_slot_writer.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

void PutLittleEndian32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
  for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i) {
    bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

void WriteSlotFile(const std::filesystem::path& folder, const char* kind, uint8_t slot,
                   const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(folder);
  std::ofstream out(folder / (std::string(kind) + std::to_string(slot + 1) + ".DAT"),
                    std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

void WriteSaveSlot(const std::filesystem::path& folder, uint8_t slot, const SaveSlotSpec& spec) {
  if (spec.writeVersion) {
    std::vector<uint8_t> version(spec.versionBytes, 0);
    PutLittleEndian32(version, 0, spec.version);
    PutLittleEndian32(version, 4, spec.level);
    WriteSlotFile(folder, "SVER", slot, version);
  }
  if (spec.writeState) {
    std::vector<uint8_t> state(spec.stateBytes, 0);
    PutLittleEndian32(state, 4, spec.levelId);
    WriteSlotFile(folder, "SLEV", slot, state);
  }
  if (spec.writeMap) {
    WriteSlotFile(folder, "SMAP", slot, std::vector<uint8_t>(spec.mapBytes, 0));
  }
}
