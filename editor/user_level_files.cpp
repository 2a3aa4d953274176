#include "editor/user_level_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "editor/editor_document.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/hex_text.h"
#include "engine/shell/core/logging.h"

namespace {

// The whole of `bytes` into `path`, through a temporary file renamed over it only once every
// byte is written out and synced to the disk; the file is closed after the rename.
bool WriteReplacing(const std::string& path, const void* bytes, std::size_t length) {
  errno = 0;
  const bool written = ReplaceFile(path, bytes, length);
  if (!written) {
    Log().error("Could not write {} ({}); the file is as it was", path,
                errno != 0 ? std::strerror(errno) : "write failed");
  }
  return written;
}

bool CheckName(std::string_view name, const char* what) {
  if (IsUserLevelName(name)) {
    return true;
  }
  Log().error(
      "{:?} is not a {} name: a name is one file name, without \"/\", \"\\\" or control characters",
      name, what);
  return false;
}

// Makes the missing folder `path`; true also when another process made it meanwhile.
// mend: two editors saving into an installation without user-levels at once (two RUN!s) both
// found it missing, and the mkdir of the second failed on the folder the first had just made:
// its save failed. errno says why when false.
bool MadeOrMadeMeanwhile(const std::string& path) {
  if (mymkdir(path.c_str()) == 0) {
    return true;
  }
  const int error = errno;
  if (error == EEXIST && IsDirectory(path.c_str()) == 1) {
    return true;
  }
  errno = error;
  return false;
}

// The user-levels folder exists as a folder afterwards, or the reason is logged.
bool EnsureUserLevelsFolder(const std::string& folder) {
  const std::string path = folder + "/" + kUserLevelsFolderName;
  const int kind = IsDirectory(path.c_str());
  if (kind == 1) {
    return true;
  }
  if (kind == 0 && MadeOrMadeMeanwhile(path)) {
    return true;
  }
  Log().error("The user level folder {} is not a folder and cannot be made one ({})", path,
              kind == 0 ? std::strerror(errno) : "a file of that name is in the way");
  return false;
}

// The user level's name checked, its folder made when missing and the entity table copied
// into the record; false (logged) when it cannot be saved.
bool PrepareUserLevel(EditorDocument& document, const std::string& folder,
                      const std::string& name) {
  if (!CheckName(name, "user level") || !EnsureUserLevelsFolder(folder)) {
    return false;
  }
  document.CopyEntitiesToRecord();
  return true;
}

}  // namespace

bool IsUserLevelName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") {
    return false;
  }
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) {
      return false;
    }
  }
  return true;
}

std::string UserLevelPath(const std::string& folder, const std::string& name) {
  return folder + "/" + "/" + kUserLevelsFolderName + "/" + name + ".kvx";
}

std::string EntityCsvPath(const std::string& folder, const std::string& name) {
  return folder + "/" + name + ".csv";
}

std::string SaveUserLevel(EditorDocument& document, const std::string& folder,
                          const std::string& name) {
  if (!PrepareUserLevel(document, folder, name)) {
    return {};
  }
  const std::string path = UserLevelPath(folder, name);
  if (!WriteReplacing(path, &document.record(), kEditorLevelImageBytes)) {
    return {};
  }
  return path;
}

std::unique_ptr<TemporaryFile> SaveUserLevelAside(EditorDocument& document,
                                                  const std::string& folder,
                                                  const std::string& name) {
  if (!PrepareUserLevel(document, folder, name)) {
    return nullptr;
  }
  auto file = std::make_unique<TemporaryFile>(UserLevelPath(folder, name));
  if (!file->Write(&document.record(), kEditorLevelImageBytes) || std::fflush(file->File()) != 0) {
    Log().error("Could not write {} ({})", file->Path(), std::strerror(errno));
    return nullptr;
  }
  return file;
}

bool LoadUserLevel(EditorDocument& document, const std::string& folder, const std::string& name) {
  if (!CheckName(name, "user level")) {
    return false;
  }
  const std::string path = UserLevelPath(folder, name);
  if (IsDirectory(path.c_str()) == 0) {
    Log().info("No user level {}", path);
    return false;
  }
  // mend: a short file left the rest of the record from the old level and a longer one was
  // cut without a word; only a whole image loads now.
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path.c_str(), bytes, kEditorLevelImageBytes) ||
      !document.ApplyUserLevelBytes(bytes)) {
    Log().error("{} is not a user level of {} bytes; the editor keeps the level it has", path,
                kEditorLevelImageBytes);
    return false;
  }
  return true;
}

std::string EntityCsvText(const EditorDocument& document) {
  std::string text;
  text.reserve(kEditorEntityCount * 128);
  char line[128];
  for (std::size_t i = 0; i < kEditorEntityCount; ++i) {
    const LevelThingEntry& e = document.EditorEntityTable[i];
    // SUBT, DIID and STAG print signed, widened to 32 bits.
    const uint32_t words[10] = {e.type_0x30311,
                                SignWidened(e.subtype_0x30311),
                                e.axis2d_4.x,
                                e.axis2d_4.y,
                                SignWidened(e.DisId),
                                e.word_10,
                                SignWidened(e.stageTag_12),
                                e.par1_14,
                                e.par2_16,
                                e.par3_18};
    char* out = line;
    *out++ = '0';
    *out++ = 'x';
    out = PutEntryNumber(out, static_cast<uint32_t>(i));
    for (uint32_t word : words) {
      *out++ = ';';
      *out++ = '0';
      *out++ = 'x';
      out = PutHex(out, word, 4);
    }
    *out++ = '\n';
    text.append(line, out);
  }
  return text;
}

std::string EntityCsvExport(const EditorDocument& document, const std::string& folder,
                            const std::string& name) {
  if (name.empty() || !CheckName(name, "CSV file")) {
    return {};
  }
  const std::string path = EntityCsvPath(folder, name);
  const std::string text = EntityCsvText(document);
  if (!WriteReplacing(path, text.data(), text.size())) {
    return {};
  }
  return path;
}
