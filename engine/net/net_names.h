#pragma once
// Node names travel as 16-byte fields, blank-padded and not necessarily NUL-terminated.
// Every reader goes through these helpers, so no name is ever read past its 16 bytes.
#include <cstddef>
#include <string_view>

inline constexpr std::size_t kNcbNameSize = 16;

// The whole 16-byte field.
inline std::string_view NameField(const char* field) { return {field, kNcbNameSize}; }

// The text up to the first NUL (at most the whole view).
inline std::string_view UpToNul(std::string_view text) {
  const auto nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// The text without trailing blanks and NULs.
inline std::string_view TrimBlanksAndNuls(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
    text.remove_suffix(1);
  }
  return text;
}

// A name field without its trailing blanks and NULs (the "trimmed" rule).
inline std::string_view TrimmedName(const char* field) {
  return TrimBlanksAndNuls(NameField(field));
}
