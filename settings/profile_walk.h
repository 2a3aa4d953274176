#pragma once
// The one way config.json lists are walked: profiles in "settings", device objects in
// "mouse"/"keyboard"/"gamePad" and zones in "zones". Each may be an array, an object whose
// member values are the elements, or a single value standing for itself; null holds none.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// An element of a list and its path in the file (see member_paths.h): the list's path with
// the element's index or key, or the list's own path for a single value.
struct ListElement {
  const nlohmann::ordered_json* value = nullptr;
  std::string path;
};

std::vector<ListElement> ListElements(const nlohmann::ordered_json& list,
                                      const std::string& listPath);

// The first element that is an object holding `requiredKey` (when not null) and "isActive"
// with the value true; a null `value` when none. Elements with "isActive" false are passed
// over; a non-boolean "isActive" raises the JSON library's type_error 302, naming the member.
ListElement FirstActiveElement(const nlohmann::ordered_json& list, const char* requiredKey,
                               const std::string& listPath);
