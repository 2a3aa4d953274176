// The packed game data archive and the harness's private temporary folders.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include <unistd.h>

#include "engine/shell/core/game_folders.h"
#include "engine/shell/core/logging.h"
#include "regression/harness.h"
#include "regression/sequence/seqz_codec.h"

namespace fs = std::filesystem;

// Set by the first unpack before the archive is read, so it names the folder even when the archive
// is missing or invalid.
std::string UnpackedDataFolder;

namespace {

// Layout: the 8-byte magic, then a 4-byte entry count at offset 8. Each entry is a name-length
// byte, the name, a 4-byte unpacked size, a 4-byte packed size and the packed bytes.
constexpr char kArchiveMagic[] = "KVXDATZ1";
constexpr size_t kArchiveHeaderBytes = 12;
// More unpacked bytes than any game data holds: a claim beyond it is a damaged archive.
constexpr uint64_t kMaxUnpackedBytes = uint64_t(1) << 30;

// The folder is made at first use; RemoveHarnessTempFolders removes it.
PrivateTempFolder& DataFolder() {
  static PrivateTempFolder folder("velkor-data-");
  return folder;
}

// Reads 4 bytes in the host's byte order. The caller must have checked that bytes at..at+3 exist.
uint32_t LoadU32(const std::string& bytes, size_t at) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// A name inside the CD folder: relative, no empty, "." or ".." part, no NUL.
bool SafeEntryName(std::string& name) {
  // Backslashes are rewritten in the caller's string, so the entry is written under the rewritten
  // name.
  for (char& c : name) {
    if (c == '\\') {
      c = '/';  // mend: archives made on Windows separate folders with '\'
    }
  }
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) {
    return false;
  }
  size_t start = 0;
  // The condition "<=" makes a trailing '/' produce an empty last part, so "a/" fails, and so does
  // "a//b".
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) {
      end = name.size();
    }
    const std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") {
      return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

void UnpackArchiveInto(const std::string& bytes, const fs::path& cdFolder) {
  // Input shorter than the header is ignored without a log line.
  if (bytes.size() < kArchiveHeaderBytes) {
    return;
  }
  const uint32_t count = LoadU32(bytes, 8);
  size_t at = kArchiveHeaderBytes;
  uint64_t unpackedTotal = 0;
  // The loop stops after count entries or at the end of the bytes, whichever comes first. A count
  // larger than the entries present is not reported.
  for (uint32_t done = 0; done < count && at < bytes.size(); ++done) {
    // mend: fields or bytes past the archive's end were read from outside the file.
    const size_t length = uint8_t(bytes[at]);
    // The subtraction cannot wrap because at < size. An entry with a 5-byte name needs 14 bytes
    // from at: 1 length byte, 5 name bytes and 8 size bytes.
    if (bytes.size() - at < 1 + length + 8) {
      Log().error("Packed game data damaged: entry {} ends past the file", done);
      return;
    }
    std::string name = bytes.substr(at + 1, length);
    const uint32_t unpackedSize = LoadU32(bytes, at + 1 + length);
    const uint32_t packedSize = LoadU32(bytes, at + 5 + length);
    const size_t dataAt = at + 9 + length;
    if (bytes.size() - dataAt < packedSize) {
      Log().error("Packed game data damaged: entry {} ends past the file", done);
      return;
    }
    // The position moves past the entry before the name check, so a skipped entry still leads to
    // the next one.
    at = dataAt + packedSize;
    // Skipped entries count toward the total too. The limit is checked before anything is
    // unpacked.
    unpackedTotal += unpackedSize;
    if (unpackedTotal > kMaxUnpackedBytes) {
      Log().error("Packed game data damaged: more than {} bytes unpacked", kMaxUnpackedBytes);
      return;
    }
    if (!SafeEntryName(name)) {
      Log().error("Packed game data: entry name \"{}\" is not a relative path, skipped", name);
      continue;
    }
    const std::vector<uint8_t> data = seqz::SeqzDecompress(
        reinterpret_cast<const uint8_t*>(bytes.data()) + dataAt, packedSize, unpackedSize);
    // A short unpack is logged, and what was produced is still written.
    if (data.size() != unpackedSize) {
      Log().error("Packed game data: {} unpacks to {} of {} bytes", name, data.size(),
                  unpackedSize);
    }
    const fs::path target = cdFolder / name;
    // Creates the folders of a nested name such as "a/b/c.dat".
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    out.close();
    // The stream state is checked after close, so a failed final flush is reported as well.
    if (!out) {
      Log().error("Packed game data: cannot write {}", target.string());
    }
  }
}

namespace {

void UnpackIntoDataFolder() {
  const fs::path folder = DataFolder().Path();
  // The two subfolders are made before the archive is read, so they exist even when it is missing
  // or invalid.
  fs::create_directories(folder / "GLOAMRE");
  fs::create_directories(folder / "CD_Files");
  UnpackedDataFolder = folder.string();
  std::ifstream in(PackedDataFile, std::ios::binary);
  if (!in) {
    Log().error("Packed game data {} not found", PackedDataFile);
    return;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The magic is checked here, not in UnpackArchiveInto.
  if (bytes.size() < kArchiveHeaderBytes || bytes.compare(0, 8, kArchiveMagic) != 0) {
    Log().error("{} is not KVXDATZ1", PackedDataFile);
    return;
  }
  UnpackArchiveInto(bytes, folder / "CD_Files");
  Log().info("Packed game data unpacked to {}", folder.string());
}

}  // namespace

std::string UnpackPackedGameData() {
  // Once per process, keyed to the process: a forked child has a data folder of its own and
  // unpacks into it.
  static std::mutex mutex;
  // Pid 0 is never the caller's, so the first call in each process unpacks.
  static pid_t unpackedIn = 0;
  const std::lock_guard lock(mutex);
  if (unpackedIn != getpid()) {
    unpackedIn = getpid();
    UnpackIntoDataFolder();
  }
  // Returns the folder even when unpacking failed.
  return DataFolder().Path().string();
}

void RemoveHarnessTempFolders() {
  DataFolder().Remove();
  RemoveGameTempFolders();
}
