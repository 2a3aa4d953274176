/*
 * Builds a regressions folder on disk for tests, with level, afterload and record folders. Each
 * folder holds two sequence files from SyntheticStateFrames, one of game-state frames and one of
 * map-plane frames. WriteOne writes a sequence raw as .bin, or through Z1Writer as .binz,
 * converting that file to Z4 when asked. DatZ1Writer separately assembles an archive in memory: a
 * magic, an entry count, then length-prefixed compressed entries.
 */
#include "tests/support/regressions_tree.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "regression/sequence/sequence_conversion.h"
#include "regression/sequence/seqz_codec.h"
#include "tests/support/sequence_writers.h"
#include "tests/support/synthetic_state_frames.h"

namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // Missing parent folders are created first, so any path under the root can be written.
  std::ofstream(path, std::ios::binary) << text;
}

std::string Numbered(const char* prefix, int n) {
  char name[64];
  // At least three digits, so level 7 gives level007 and 1234 gives level1234.
  std::snprintf(name, sizeof name, "%s%03d", prefix, n);
  return name;
}

// The memory-image bytes no checkpoint compares (between the terrain and thing planes).
void FillUncompared(std::vector<uint8_t>& image, uint8_t fill) {
  if (fill != 0) {
    // Overwrites bytes 0x40000 up to 0x4FFFF, 65,536 of them, so the image must be at least
    // 0x50000 bytes long; fill 0 leaves the generated bytes alone.
    std::fill(image.begin() + 0x40000, image.begin() + 0x50000, fill);
  }
}

void WriteOne(const fs::path& base, SyntheticStateFrames::Kind kind, const SequenceSpec& spec) {
  // Both sequences of a folder use the same seed but a different kind of frame.
  SyntheticStateFrames frames(kind, spec.seed);
  const bool planes = kind == SyntheticStateFrames::Kind::kMapPlanes;
  if (spec.form == SequenceForm::kBin) {
    RawSequenceWriter raw(base.string() + ".bin");
    for (int i = 0; i < spec.frames; ++i) {
      std::vector<uint8_t> frame = frames.Next();
      if (planes) {
        FillUncompared(frame, spec.uncomparedFill);
      }
      raw.Add(frame);
    }
    return;
  }
  Z1Writer z1(frames.FrameSize());
  for (int i = 0; i < spec.frames; ++i) {
    std::vector<uint8_t> frame = frames.Next();
    if (planes) {
      FillUncompared(frame, spec.uncomparedFill);
    }
    z1.AddFrame(frame);
  }
  const std::string packed = base.string() + ".binz";
  z1.Write(packed);
  // Conversion works on the .binz just written, and a failed conversion throws.
  if (spec.form == SequenceForm::kZ4 && !seqz::ConvertSequenceToZ4(packed)) {
    throw std::runtime_error("cannot convert " + packed);
  }
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  // Little-endian, so 0x00000102 is written as 02 01 00 00.
  for (int i = 0; i < 4; ++i) {
    out.push_back(uint8_t(value >> (8 * i)));
  }
}

}  // namespace

RegressionsTree::RegressionsTree(fs::path root) : root_(std::move(root)) {
  fs::create_directories(root_);
}

void RegressionsTree::WriteSequences(const std::string& folder, const SequenceSpec& spec) const {
  const fs::path dir = root_ / folder;
  fs::create_directories(dir);
  WriteOne(dir / "sequence-002285FF-00356038", SyntheticStateFrames::Kind::kGameState, spec);
  WriteOne(dir / "sequence-002285FF-002DC4E0", SyntheticStateFrames::Kind::kMapPlanes, spec);
}

std::string RegressionsTree::AddLevel(int level, const SequenceSpec& spec) const {
  const std::string name = Numbered("level", level);
  WriteSequences(name, spec);
  return name;
}

std::string RegressionsTree::AddAfterload(int number, const std::string& regtest,
                                          const SequenceSpec& spec) const {
  const std::string name = Numbered("afterloadtest", number);
  WriteSequences(name, spec);
  // An empty regtest writes no file.
  if (!regtest.empty()) {
    WriteText(root_ / name / "regtest.txt", regtest);
  }
  return name;
}

std::string RegressionsTree::AddRecord(const std::string& name, const std::string& playFile,
                                       const std::vector<int>& levels,
                                       const SequenceSpec& spec) const {
  // The play file holds only placeholder text, and each level becomes a levelNNN subfolder of the
  // record.
  WriteText(root_ / name / playFile, "recorded play");
  for (int level : levels) {
    WriteSequences(name + "/" + Numbered("level", level), spec);
  }
  return name;
}

void RegressionsTree::WriteFakeScript(const std::string& folder, const std::string& text) const {
  WriteText(root_ / folder / "fake-engine.txt", text);
}

void DatZ1Writer::Add(const std::string& name, const std::vector<uint8_t>& data) {
  AddRaw(name, uint32_t(data.size()), seqz::SeqzCompress(data.data(), data.size()));
}

void DatZ1Writer::AddRaw(const std::string& name, uint32_t unpackedSize,
                         const std::vector<uint8_t>& packed) {
  // The name's length is stored in one byte, so longer names cannot be written.
  if (name.size() > 255) {
    throw std::invalid_argument("archive names are at most 255 bytes");
  }
  entries_.push_back(uint8_t(name.size()));
  entries_.insert(entries_.end(), name.begin(), name.end());
  PutU32(entries_, unpackedSize);
  PutU32(entries_, uint32_t(packed.size()));
  entries_.insert(entries_.end(), packed.begin(), packed.end());
  ++entry_count_;
}

std::vector<uint8_t> DatZ1Writer::Bytes(const std::string& magic) const {
  std::vector<uint8_t> out(magic.begin(), magic.end());
  // A count set explicitly is written in place of the number of entries added, so a test can make
  // the two disagree.
  PutU32(out, have_count_ ? count_ : entry_count_);
  out.insert(out.end(), entries_.begin(), entries_.end());
  return out;
}

void DatZ1Writer::Write(const std::string& path, size_t cutTail) const {
  std::vector<uint8_t> bytes = Bytes();
  // Cuts cutTail bytes off the end to make a truncated archive; a cut larger than the archive
  // leaves an empty file.
  bytes.resize(bytes.size() - std::min(cutTail, bytes.size()));
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
