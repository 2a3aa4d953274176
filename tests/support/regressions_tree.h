#pragma once
// A regressions folder for tests: level, after-load and record test folders with their
// regtest.txt, play files and main checkpoint sequences made from SyntheticStateFrames.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

enum class SequenceForm { kBin, kZ1, kZ4 };

struct SequenceSpec {
  int frames = 20;
  uint32_t seed = 1;
  SequenceForm form = SequenceForm::kBin;
  // Bytes of each recorded frame the harness never compares get this value (0: untouched).
  uint8_t uncomparedFill = 0;
};

class RegressionsTree {
 public:
  explicit RegressionsTree(std::filesystem::path root);

  const std::filesystem::path& Root() const { return root_; }

  // Writes the game-state and memory-image sequences of the main checkpoint into `folder`
  // (relative to the root).
  void WriteSequences(const std::string& folder, const SequenceSpec& spec) const;
  // "level%03d" with its sequences; returns the folder name.
  std::string AddLevel(int level, const SequenceSpec& spec = {}) const;
  // "afterloadtest%03d" with the regtest.txt text (none when empty) and its sequences.
  std::string AddAfterload(int number, const std::string& regtest,
                           const SequenceSpec& spec = {}) const;
  // "record<number>" with a play file and a "level%03d" subfolder per level.
  std::string AddRecord(const std::string& name, const std::string& playFile,
                        const std::vector<int>& levels, const SequenceSpec& spec = {}) const;
  // A "fake-engine.txt" script in a test folder (read by FakeEngine).
  void WriteFakeScript(const std::string& folder, const std::string& text) const;

 private:
  std::filesystem::path root_;
};

// A KVXDATZ1 archive of named files; nothing in the system writes one, so tests build
// theirs here, damaged at will.
class DatZ1Writer {
 public:
  // The name goes in as given (any bytes); its length must fit a byte.
  void Add(const std::string& name, const std::vector<uint8_t>& data);
  // An entry whose header states these sizes over the given packed bytes.
  void AddRaw(const std::string& name, uint32_t unpackedSize, const std::vector<uint8_t>& packed);
  std::vector<uint8_t> Bytes(const std::string& magic = "KVXDATZ1") const;
  // The entry count written in the header in place of the real one.
  void SetCount(uint32_t count) {
    count_ = count;
    have_count_ = true;
  }
  void Write(const std::string& path, size_t cutTail = 0) const;

 private:
  std::vector<uint8_t> entries_;
  uint32_t entry_count_ = 0;
  uint32_t count_ = 0;
  bool have_count_ = false;
};
