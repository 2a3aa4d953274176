/*
 * Builds dotted and indexed member paths and raises JSON type errors again with such a path in
 * front.
 */
#include "settings/member_paths.h"

std::string MemberPath(const std::string& parent, std::string_view key) {
  std::string path = parent;
  path += '.';
  path += key;
  return path;
}

std::string ElementPath(const std::string& parent, std::size_t index) {
  return parent + '[' + std::to_string(index) + ']';
}

void ThrowNamingMember(const nlohmann::ordered_json::type_error& error, const std::string& path) {
  // The library leads its text with "[json.exception.type_error.<id>] ", which create()
  // writes again.
  std::string_view text = error.what();
  // Drops the prefix through its closing "] " so the path follows the rebuilt prefix instead of
  // sitting before a doubled one.
  if (const std::size_t end = text.find("] "); end != std::string_view::npos) {
    text.remove_prefix(end + 2);
  }
  throw nlohmann::ordered_json::type_error::create(error.id, path + ": " + std::string(text),
                                                   nullptr);
}
