#pragma once
// Rewrites KVXSEQZ1 sequences in place as KVXSEQZ4, verified frame by frame before the
// source is replaced. A file that fails any step stays byte-identical.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace seqz {

// The file-system calls whose failures the batch must survive; tests replace them.
struct SequenceFileSystem {
  std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
  std::function<std::uintmax_t(const std::filesystem::path&)> file_size;

  static SequenceFileSystem Standard();
};

// Writes the KVXSEQZ4 equivalent of a KVXSEQZ1 file, through a temporary file renamed over
// `z4_path` once it is on the disk (base/temporary_file.h). False for
// unreadable or non-KVXSEQZ1 input, a frame size above the limit, a file that changes
// between the two passes, or an output that cannot be written whole.
bool WriteZ4FromZ1(const std::string& z1_path, const std::string& z4_path);

// True when both files hold the same frame size, frame count and frames.
bool VerifyZ4AgainstZ1(const std::string& z1_path, const std::string& z4_path);

// Converts one .binz file in place through a temporary file of the process's own beside it
// (base/temporary_file.h), verified against the source and then renamed over it.
bool ConvertSequenceToZ4(const std::string& path,
                         const SequenceFileSystem& files = SequenceFileSystem::Standard());

// Converts every KVXSEQZ1 ".binz" file below the folder on `threads` threads and prints
// the progress and the size totals. Errors of the directory walk throw
// std::filesystem::filesystem_error.
void ConvertAllSequencesToZ4(const std::filesystem::path& regressions_folder, int threads,
                             const SequenceFileSystem& files = SequenceFileSystem::Standard());

}  // namespace seqz
