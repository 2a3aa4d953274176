#pragma once
// User levels: the editor's 26,160-byte level image in "user-levels" inside a folder (the
// program's own), which the game also plays with --custom_level, and the entity table as a
// semicolon-separated text file beside them.
//
// A name typed in the editor is one file name: empty, ".", "..", and names holding "/",
// "\", NUL or another control byte are refused. No file-system error leaves these calls:
// each failure is logged and answered with "" or false, and a failed write leaves the old
// file as it was.
#include <memory>
#include <string>
#include <string_view>

#include "base/temporary_file.h"

class EditorDocument;

inline constexpr const char* kUserLevelsFolderName = "user-levels";

bool IsUserLevelName(std::string_view name);
// "<folder>//user-levels/<name>.kvx": the editor's path text keeps the doubled separator.
std::string UserLevelPath(const std::string& folder, const std::string& name);
// "<folder>/<name>.csv".
std::string EntityCsvPath(const std::string& folder, const std::string& name);

// Creates "user-levels" when missing, copies the entity table into the record and writes
// the record's image; the file's path text, or "" (logged) when nothing was written.
std::string SaveUserLevel(EditorDocument& document, const std::string& folder,
                          const std::string& name);
// The image SaveUserLevel writes, written instead into a temporary file of the process's own
// beside the user level `name` (base/temporary_file.h): a file no other process shares, that
// lasts as long as the object returned. Null (logged) when nothing was written.
std::unique_ptr<TemporaryFile> SaveUserLevelAside(EditorDocument& document,
                                                  const std::string& folder,
                                                  const std::string& name);
// Reads the file whole: exactly 26,160 bytes become the record and its entities the
// table, the flags and the undo history stay. False, nothing changed, when the file is
// missing, reads short or has any other size (logged).
bool LoadUserLevel(EditorDocument& document, const std::string& folder, const std::string& name);

// The CSV text: 1,200 LF-ended lines, one per entity.
std::string EntityCsvText(const EditorDocument& document);
// Writes it to EntityCsvPath; with an empty name nothing. The file's path or "".
std::string EntityCsvExport(const EditorDocument& document, const std::string& folder,
                            const std::string& name);
