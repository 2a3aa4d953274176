#pragma once
// Where a member stands in config.json, for the messages of the reader's type errors: the
// path as the file is laid out, "settings[0].controls.mouse[0].isActive" (an array element by
// its index, an object's member by its key).
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

std::string MemberPath(const std::string& parent, std::string_view key);
std::string ElementPath(const std::string& parent, std::size_t index);

// Raises `error` again with its id, its text led by `path` ("<path>: <the library's text>").
[[noreturn]] void ThrowNamingMember(const nlohmann::ordered_json::type_error& error,
                                    const std::string& path);

// Runs `read`, which reads the member at `path`; a JSON type error it raises names the member.
template <class Read>
decltype(auto) NamingMember(const std::string& path, Read&& read) {
  try {
    return read();
  } catch (const nlohmann::ordered_json::type_error& error) {
    ThrowNamingMember(error, path);
  }
}
