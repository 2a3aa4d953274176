#pragma once
// The DOS-style file calls of the 1995 code, over the C runtime's buffered files.
//
// The 1995 data names are upper case and the game's paths use "\" or "/"; Linux is
// case-sensitive. Every call here accepts both separators and, when the exact name is
// missing, takes an entry of the same name in another letter case, so a data tree copied
// from a CD in any case works.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kOpenRead = 512;      // open an existing file for reading
inline constexpr int kOpenCreateRW = 546;  // create (truncate) and open for reading and writing

// Opens `path` by a DOS mode word; null on failure, with errno saying why (for 546, why the
// file could not be made). Any mode other than 512 or 546 ends the process with exit code 1.
FILE* myopen(const char* path, int mode);
// Plain read-only open; null on failure.
FILE* myopent(const char* path);
// Reads up to `length` bytes; the number read.
uint32_t myread(FILE* file, void* buffer, uint32_t length);
// Creates `path`, writes `length` bytes and closes it: the bytes written, -1 when it
// cannot be created.
int32_t WriteWholeFile(const char* path, const void* buffer, uint32_t length);
// Lets `write` fill a temporary file of the process's own beside `path` (base/temporary_file.h)
// and renames that over `path` once `write` returned true and the file is on the disk; false
// (errno saying why) on any failure, with `path` as it was and no temporary file left.
bool ReplaceFile(const std::string& path, const std::function<bool(FILE* file)>& write);
// ReplaceFile with the `length` bytes at `bytes` as the file's whole content.
bool ReplaceFile(const std::string& path, const void* bytes, std::size_t length);
// Reads all of `path` into `bytes`; false (and `bytes` empty) when it cannot be opened or
// read whole, or holds more than `limit` bytes.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes, std::size_t limit);
// 1 when `path` opens as a directory, -1 otherwise.
int myaccess(const char* path);
// 0 on success, -1 on failure (errno tells why).
int mymkdir(const char* path);
// 0 when `path` does not exist, 1 for a directory, -1 for anything else.
int IsDirectory(const char* path);

// The first-match directory search. Names are matched with the DOS wildcards * and ?
// (case-insensitively) and visited in sorted order.
struct FindData {
  uint32_t attrib = 0;  // 0x10 for a directory, 0x20 for a file
  int64_t time_create = 0;
  int64_t time_access = 0;
  int64_t time_write = 0;
  uint32_t size = 0;
  char name[260] = {};
};
inline constexpr uint32_t kFindAttribDirectory = 0x10;
inline constexpr uint32_t kFindAttribArchive = 0x20;
// The DOS way of matching a name: "*.*" matches every name, '*' any run of characters, '?'
// one character of a name part or none at its end, '[' and ']' are plain characters, and
// letter case is ignored.
bool DosWildcardMatch(std::string_view pattern, std::string_view name);
// Starts a search in the pattern's folder, names matched by DosWildcardMatch in sorted
// order; the search handle, or -1 when nothing matches.
intptr_t my_findfirst(const char* pattern, FindData* found);
// The next match: 0, or -1 when there is none.
int my_findnext(intptr_t handle, FindData* found);
int my_findclose(intptr_t handle);

// The names of a folder (those not starting with "."), sorted, at most 300.
struct DirectoryListing {
  static constexpr int kMaxNames = 300;
  int32_t count = 0;
  char names[kMaxNames][512] = {};
};
DirectoryListing ListDirectory(const char* folder);

// The folder of the running program (from /proc/self/exe).
std::string GetExeDirectory();

// The data-path search: an absolute path unchanged; else the first that exists of
// $HOME/velkor/<path> and <exe folder>/<path>; else "".
std::string FindDataFile(const char* path);
std::string FindDataFileStr(const std::string& path);
std::string FindDataDir(const std::string& folder, const std::string& name);
// FindDataDir(folder, subFolder) + "/" + file; "" when the folder is not found.
std::string FindDataFileIn(const std::string& folder, const std::string& subFolder,
                           const std::string& file);
// Where debug images are dumped; "" when the BufferOut folder is not found.
std::string BufferOutPath(const std::string& fileName);
// <folder>/SAVE/SAVE<slot>.GAM; "" when the folder is not found.
std::string SaveGamePath(const std::string& folder, int16_t slot);

// The path as it exists on disk: separators made "/", and each missing component matched
// case-insensitively against its folder. A component that matches nothing is kept as
// given (so a file about to be created keeps its name).
std::string ResolveDataPath(const std::string& path);

// Size of a file in bytes, or 0xFFFFFFFF when it cannot be opened.
uint32_t GetFileSize(const char* path);
