#include "settings/profile_walk.h"

using Json = nlohmann::ordered_json;

std::vector<const Json*> ListElements(const Json& list) {
  std::vector<const Json*> elements;
  if (list.is_array() || list.is_object()) {
    elements.reserve(list.size());
    for (const Json& element : list) {
      elements.push_back(&element);
    }
  } else if (!list.is_null()) {
    elements.push_back(&list);
  }
  return elements;
}

const Json* FirstActiveElement(const Json& list, const char* requiredKey) {
  for (const Json* element : ListElements(list)) {
    if (!element->is_object() || !element->contains("isActive") ||
        (requiredKey != nullptr && !element->contains(requiredKey))) {
      continue;
    }
    // get<bool> raises the library's own type_error 302 for any other kind.
    if (element->at("isActive").get<bool>()) {
      return element;
    }
  }
  return nullptr;
}
