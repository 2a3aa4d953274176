/*
 * Maps the game's DOS-style file calls onto POSIX and std::filesystem. Paths given with
 * backslashes or in the wrong letter case go through ResolveDataPath, which keeps the exact path
 * when it exists and otherwise matches each missing component against the folder entries, ignoring
 * case. The open, read, folder and find calls all resolve their path this way first. The find
 * calls keep each search's sorted, pattern-matched names in a mutex-guarded map keyed by handle,
 * from my_findfirst until my_findclose. FindDataFile and the helpers built on it look for data
 * under $HOME/velkor and then beside the executable.
 */
#include "engine/shell/core/file_layer.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "base/temporary_file.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_exit.h"

namespace fs = std::filesystem;

namespace {

// Backslashes become slashes, so "DATA\MAPS" names the same folder as "DATA/MAPS".
std::string WithForwardSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// True for any existing entry, file or folder.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` ignoring letter case, or "".
std::string FindEntryIgnoringCase(const std::string& folder, const std::string& name) {
  // An empty folder means the current one. A folder that cannot be opened gives "", the same as no
  // match.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) {
    return {};
  }
  std::vector<std::string> matches;
  while (const dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
      matches.emplace_back(entry->d_name);
    }
  }
  ::closedir(dir);
  if (matches.empty()) {
    return {};
  }
  std::sort(matches.begin(), matches.end());  // several case variants: a stable choice
  // Byte order puts capitals first, so of "Data" and "data", "Data" is returned.
  return matches.front();
}

// Every entry, "." and ".." included, in byte order; empty when the folder cannot be opened.
std::vector<std::string> SortedNames(const char* folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder);
  if (!dir) {
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Clears the record first, so when stat fails only the name is set and attrib, times and size stay
// 0. The name is cut to the record's field, and a size over 32 bits keeps its low 32 bits.
void FillFindData(const std::string& folder, const std::string& name, FindData* found) {
  *found = FindData{};
  std::snprintf(found->name, sizeof found->name, "%s", name.c_str());
  struct stat st;
  const std::string full = folder.empty() ? name : folder + "/" + name;
  if (::stat(full.c_str(), &st) != 0) {
    return;
  }
  found->attrib = S_ISDIR(st.st_mode) ? kFindAttribDirectory : kFindAttribArchive;
  found->time_create = st.st_ctime;
  found->time_access = st.st_atime;
  found->time_write = st.st_mtime;
  found->size = static_cast<uint32_t>(st.st_size);
}

// One open search: the resolved folder, its matching names in sorted order, and the index of the
// next name my_findnext hands out.
struct FindSearch {
  std::string folder;
  std::vector<std::string> names;
  std::size_t next = 0;
};

// The mutex guards both the map and the handle counter. Handles start at 1 and are never reused,
// so -1 never names a search.
std::mutex gFindMutex;
std::map<intptr_t, FindSearch> gFindSearches;
intptr_t gNextFindHandle = 1;

}  // namespace

// Returns the path unchanged, with forward slashes, when it exists or is empty. Otherwise it
// rebuilds the path component by component. A component present as written is kept, and one
// present only in another case takes the case on disk. After the first component found in neither
// form, the rest is copied as given. Example: "data\Maps\L1.DAT" with DATA/maps/l1.dat on disk
// gives "DATA/maps/l1.dat".
std::string ResolveDataPath(const std::string& given) {
  std::string path = WithForwardSlashes(given);
  if (path.empty() || Exists(path)) {
    return path;
  }
  std::string resolved;
  std::size_t pos = 0;
  if (path[0] == '/') {
    resolved = "/";
    pos = 1;
  }
  bool matching = true;  // once a component is missing, the rest is kept as given
  while (pos <= path.size()) {
    const std::size_t slash = path.find('/', pos);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    std::string component = path.substr(pos, end - pos);
    // Empty, "." and ".." components are copied as they are, so "a//b" and a trailing slash
    // survive.
    if (!component.empty() && component != "." && component != ".." && matching) {
      const std::string candidate = resolved + component;
      if (!Exists(candidate)) {
        // Searches, ignoring case, the part resolved so far, or the current folder for a relative
        // path's first component.
        const std::string other =
            FindEntryIgnoringCase(resolved.empty() ? "." : resolved, component);
        if (other.empty()) {
          matching = false;
        } else {
          component = other;
        }
      }
    }
    resolved += component;
    if (slash == std::string::npos) {
      break;
    }
    resolved += '/';
    pos = slash + 1;
  }
  return resolved;
}

// Only the two modes are accepted; any other ends the process with status 1. The create mode makes
// or empties the file with "wb", closes it and reopens it "rb+", so the caller gets a read-write
// stream at the start of an empty file.
FILE* myopen(const char* path, int mode) {
  if (mode != kOpenRead && mode != kOpenCreateRW) {
    Log().error("myopen: unsupported mode {} for {}", mode, path ? path : "");
    ExitProcess(1);
  }
  const std::string resolved = ResolveDataPath(path ? path : "");
  int createError = 0;
  if (mode == kOpenCreateRW) {
    FILE* created = std::fopen(resolved.c_str(), "wb");
    createError = created ? 0 : errno;
    Log().debug("mycreate:{}", static_cast<void*>(created));
    if (created) {
      std::fclose(created);
    }
  }
  Log().debug("myopen:open file: {}", path ? path : "");
  FILE* file = std::fopen(resolved.c_str(), mode == kOpenRead ? "rb" : "rb+");
  const int openError = errno;
  Log().debug("myopen:open end {}", static_cast<void*>(file));
  if (!file) {
    // A create that failed says why, not the open of the file it did not make.
    errno = createError != 0 ? createError : openError;
  }
  return file;
}

// Read-only binary open of the resolved path, with no mode check; null on failure, with errno left
// by fopen.
FILE* myopent(const char* path) {
  FILE* file = std::fopen(ResolveDataPath(path ? path : "").c_str(), "rb");
  Log().debug("myopent:end: {}", static_cast<void*>(file));
  return file;
}

// Returns the count fread read, which is less than `length` at end of file or on error.
uint32_t myread(FILE* file, void* buffer, uint32_t length) {
  const std::size_t result = std::fread(buffer, 1, length, file);
  Log().trace("Read fread length {} result {}", length, result);
  return static_cast<uint32_t>(result);
}

// Returns the bytes written, possibly fewer than `length`, or -1 when the file cannot be opened.
// An existing file is emptied even if the write then falls short.
int32_t WriteWholeFile(const char* path, const void* buffer, uint32_t length) {
  FILE* file = myopen(path, kOpenCreateRW);
  if (!file) {
    return -1;
  }
  const std::size_t written = std::fwrite(buffer, 1, length, file);
  std::fclose(file);
  return static_cast<int32_t>(written);
}

// True only when the temporary file opened, `write` returned true and Commit succeeded, tried in
// that order. `write` is not called when the open failed.
bool ReplaceFile(const std::string& path, const std::function<bool(FILE* file)>& write) {
  TemporaryFile temporary(ResolveDataPath(path));
  return temporary.IsOpen() && write(temporary.File()) && temporary.Commit();
}

bool ReplaceFile(const std::string& path, const void* bytes, std::size_t length) {
  TemporaryFile temporary(ResolveDataPath(path));
  return temporary.Write(bytes, length) && temporary.Commit();
}

// Finds the size by seeking to the end, then reads the file in one myread. A file over `limit` or
// over UINT32_MAX (myread's length limit), a failed seek, or a short read gives false with `bytes`
// empty. An empty file gives true with `bytes` empty.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes, std::size_t limit) {
  bytes.clear();
  FILE* file = myopen(path, kOpenRead);
  if (file == nullptr) {
    return false;
  }
  bool read = false;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    if (size >= 0 && std::size_t(size) <= std::min<std::size_t>(limit, UINT32_MAX) &&
        std::fseek(file, 0, SEEK_SET) == 0) {
      bytes.resize(std::size_t(size));
      read = myread(file, bytes.data(), uint32_t(size)) == uint32_t(size);
    }
  }
  std::fclose(file);
  if (!read) {
    bytes.clear();
  }
  return read;
}

// 1 only when the path opens as a folder; -1 for a plain file as well as for a missing path.
int myaccess(const char* path) {
  Log().debug("myaccess:orig path:{}", path ? path : "");
  DIR* dir = ::opendir(ResolveDataPath(path ? path : "").c_str());
  const int result = dir ? 1 : -1;
  if (dir) {
    ::closedir(dir);
  }
  Log().trace("myaccess:exit:{} {}", path ? path : "", result);
  return result;
}

// ResolveDataPath matches the leading components ignoring case. The new folder's own name stays as
// given unless an entry of that name exists in another case, in which case mkdir fails on that
// entry. Mode 0755 is narrowed by the umask; returns 0 or -1.
int mymkdir(const char* path) {
  Log().debug("mymkdir:path: {}", path ? path : "");
  const std::string resolved = ResolveDataPath(path ? path : "");
  Log().debug("mymkdir:path3: {}", resolved);
  const int result = ::mkdir(resolved.c_str(), 0755) == 0 ? 0 : -1;
  Log().debug("mymkdir:end: {}", result);
  return result;
}

// Three results: 0 when stat fails, 1 for a folder, -1 for anything else that exists.
int IsDirectory(const char* path) {
  struct stat st;
  if (::stat(ResolveDataPath(path ? path : "").c_str(), &st) != 0) {
    return 0;
  }
  return S_ISDIR(st.st_mode) ? 1 : -1;
}

namespace {
// ASCII only, so the match ignores case for A to Z and nowhere else.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Matches one character per step. A '*' tries every remaining suffix of the name, the whole rest
// first and the empty one last, and may take dots; any other character must equal the name's,
// ignoring case. Example: "*.DAT" against "a.b.dat" has '*' take "a.b".
bool DosMatchFrom(const char* pattern, const char* name) {
  for (;; ++pattern, ++name) {
    switch (*pattern) {
      case '\0':
        return *name == '\0';
      case '*':
        for (const char* rest = name;; ++rest) {
          if (DosMatchFrom(pattern + 1, rest)) {
            return true;
          }
          if (*rest == '\0') {
            return false;
          }
        }
      case '?':
        // A '?' stands for one character of a name part, or for nothing at the part's end
        // ("FILE?.DAT" finds FILE.DAT); it never takes the dot between the parts.
        if (*name == '\0' || *name == '.') {
          return DosMatchFrom(pattern + 1, name);
        }
        break;
      default:
        if (AsciiLower(*pattern) != AsciiLower(*name)) {
          return false;
        }
    }
  }
}
}  // namespace

// Without this special case "*.*" would need a dot in the name, because '.' only matches itself,
// so "README" would fail.
bool DosWildcardMatch(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") {
    return true;  // every name, with or without an extension
  }
  return DosMatchFrom(std::string(pattern).c_str(), std::string(name).c_str());
}

// The folder part is resolved ignoring case, but the name part is matched with DosWildcardMatch as
// given. Only a search with at least one match gets a handle and fills `found` with the first
// name; otherwise it returns -1 and leaves `found` as it was. Names are listed before the lock is
// taken, so only the map insert is serialised.
intptr_t my_findfirst(const char* pattern, FindData* found) {
  Log().debug("my_findfirst:fixed:{}", pattern ? pattern : "");
  const std::string full = WithForwardSlashes(pattern ? pattern : "");
  const std::size_t slash = full.rfind('/');
  FindSearch search;
  search.folder =
      slash == std::string::npos ? std::string() : ResolveDataPath(full.substr(0, slash));
  const std::string namePattern = slash == std::string::npos ? full : full.substr(slash + 1);
  for (const auto& name : SortedNames(search.folder.empty() ? "." : search.folder.c_str())) {
    if (name == "." || name == "..") {
      continue;
    }
    if (DosWildcardMatch(namePattern, name)) {
      search.names.push_back(name);
    }
  }
  intptr_t handle = -1;
  if (!search.names.empty()) {
    FillFindData(search.folder, search.names[0], found);
    search.next = 1;
    std::lock_guard lock(gFindMutex);
    handle = gNextFindHandle++;
    gFindSearches.emplace(handle, std::move(search));
  }
  Log().trace("my_findfirst:end:{}", handle);
  return handle;
}

// Hands out names in sorted order. Returns -1 for an unknown or closed handle and after the last
// name; the search stays in the map until my_findclose.
int my_findnext(intptr_t handle, FindData* found) {
  std::lock_guard lock(gFindMutex);
  auto it = gFindSearches.find(handle);
  if (it == gFindSearches.end() || it->second.next >= it->second.names.size()) {
    return -1;
  }
  FillFindData(it->second.folder, it->second.names[it->second.next++], found);
  return 0;
}

// 0 when the handle was open, -1 otherwise; a second close of the same handle gives -1.
int my_findclose(intptr_t handle) {
  std::lock_guard lock(gFindMutex);
  return gFindSearches.erase(handle) ? 0 : -1;
}

// The folder is opened once only to log and return an empty listing when it is missing. Names
// starting with '.' are left out, which drops hidden entries as well as "." and "..". The rest go
// in sorted order, each cut to the record's field.
DirectoryListing ListDirectory(const char* folder) {
  DirectoryListing listing;
  const std::string resolved = ResolveDataPath(folder ? folder : "");
  DIR* dir = ::opendir(resolved.c_str());
  if (!dir) {
    Log().error("Could not open current directory1 {}", folder ? folder : "");
    return listing;
  }
  ::closedir(dir);
  for (const auto& name : SortedNames(resolved.c_str())) {
    if (name.empty() || name[0] == '.') {
      continue;
    }
    if (listing.count == DirectoryListing::kMaxNames) {
      break;  // the record holds 300 names
    }
    std::snprintf(listing.names[listing.count++], sizeof listing.names[0], "%s", name.c_str());
  }
  return listing;
}

// On Linux /proc/self/exe links to the running executable. The part before the last slash is its
// folder, or "" when the link cannot be read.
std::string GetExeDirectory() {
  std::error_code ec;
  const std::string exe = fs::read_symlink("/proc/self/exe", ec).string();
  const std::size_t cut = exe.find_last_of("/\\");
  return cut == std::string::npos ? exe : exe.substr(0, cut);
}

// A path that is absolute after slash conversion comes back unchanged and unchecked. Otherwise it
// tries $HOME/velkor/<path>, when HOME is set and not empty, and then <exe folder>/<path>. Each
// candidate is normalised and case-resolved only for the existence test. The first one found is
// returned as built, not in its on-disk spelling, and "" when neither exists.
std::string FindDataFile(const char* path) {
  const std::string given = path ? path : "";
  const std::string forward = WithForwardSlashes(given);
  if (!forward.empty() && forward[0] == '/') {
    return given;
  }
  std::vector<std::string> candidates;
  // $HOME stands in for the Windows HOMEDRIVE + HOMEPATH pair.
  if (const char* home = std::getenv("HOME"); home && *home) {
    candidates.push_back((fs::path(home) / "velkor" / given).string());
  }
  candidates.push_back(GetExeDirectory() + "/" + given);
  for (const auto& candidate : candidates) {
    std::error_code ec;
    const std::string onDisk =
        ResolveDataPath(fs::path(WithForwardSlashes(candidate)).lexically_normal().string());
    const bool exists = fs::exists(onDisk, ec);
    // A missing entry, or a component that is a file, counts as absent; any other error throws.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
      throw fs::filesystem_error("exists", onDisk, ec);
    }
    if (exists) {
      if (CommandLineOptions.show_debug_messages1) {
        std::printf("Data file found: %s\n", candidate.c_str());
      }
      return candidate;
    }
  }
  return {};
}

std::string FindDataFileStr(const std::string& path) { return FindDataFile(path.c_str()); }

std::string FindDataDir(const std::string& folder, const std::string& name) {
  return FindDataFile((fs::path(folder) / name).string().c_str());
}

// Only the folder is searched. `file` is appended unchecked, and "" comes back when the folder is
// not found.
std::string FindDataFileIn(const std::string& folder, const std::string& subFolder,
                           const std::string& file) {
  const std::string dir = FindDataDir(folder, subFolder);
  return dir.empty() ? std::string() : dir + "/" + file;
}

// Same pattern as FindDataFileIn, with the BufferOut folder.
std::string BufferOutPath(const std::string& fileName) {
  const std::string dir = FindDataFileStr("BufferOut");
  return dir.empty() ? std::string() : dir + "/" + fileName;
}

// Example: slot 3 gives "<SAVE folder>/SAVE3.GAM" and slot -1 gives "SAVE-1.GAM"; a path longer
// than the buffer is cut.
std::string SaveGamePath(const std::string& folder, int16_t slot) {
  const std::string dir = FindDataFile((fs::path(folder) / "SAVE").string().c_str());
  if (dir.empty()) {
    return {};
  }
  char buffer[4096];
  std::snprintf(buffer, sizeof buffer, "%s/SAVE%d.GAM", dir.c_str(), slot);
  return buffer;
}

// 0xFFFFFFFF when the file cannot be opened; otherwise the ftell size kept to its low 32 bits.
uint32_t GetFileSize(const char* path) {
  FILE* file = myopent(path);
  if (!file) {
    return 0xFFFFFFFFu;
  }
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fclose(file);
  return static_cast<uint32_t>(size);
}
