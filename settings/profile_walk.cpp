/*
 * Flattens a config.json list of any accepted shape into element pointers paired with paths, then
 * picks the first active object from them.
 */
#include "settings/profile_walk.h"

#include <cstddef>
#include <utility>

#include "settings/member_paths.h"

using Json = nlohmann::ordered_json;

std::vector<ListElement> ListElements(const Json& list, const std::string& listPath) {
  std::vector<ListElement> elements;
  if (list.is_array()) {
    elements.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      // The pointers point into `list` itself, so they stay valid only while that document is not
      // changed.
      elements.push_back({&list[i], ElementPath(listPath, i)});
    }
  } else if (list.is_object()) {
    elements.reserve(list.size());
    // items() yields members in the order they appear in the file, since ordered_json keeps
    // insertion order.
    for (const auto& [key, element] : list.items()) {
      elements.push_back({&element, MemberPath(listPath, key)});
    }
  } else if (!list.is_null()) {
    elements.push_back({&list, listPath});
  }
  return elements;
}

ListElement FirstActiveElement(const Json& list, const char* requiredKey,
                               const std::string& listPath) {
  for (ListElement& element : ListElements(list, listPath)) {
    const Json& value = *element.value;
    if (!value.is_object() || !value.contains("isActive") ||
        (requiredKey != nullptr && !value.contains(requiredKey))) {
      continue;
    }
    // get<bool> raises the library's own type_error 302 for any other kind.
    const bool active = NamingMember(MemberPath(element.path, "isActive"),
                                     [&value] { return value.at("isActive").get<bool>(); });
    if (active) {
      // Moving the element out is harmless, because the vector is discarded when the loop ends.
      return std::move(element);
    }
  }
  return {};
}
