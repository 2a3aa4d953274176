#pragma once
// The one way config.json lists are walked: profiles in "settings", device objects in
// "mouse"/"keyboard"/"gamePad" and zones in "zones". Each may be an array, an object whose
// member values are the elements, or a single value standing for itself; null holds none.
#include <vector>

#include <nlohmann/json.hpp>

std::vector<const nlohmann::ordered_json*> ListElements(const nlohmann::ordered_json& list);

// The first element that is an object holding `requiredKey` (when not null) and "isActive"
// with the value true; null when none. Elements with "isActive" false are passed over; a
// non-boolean "isActive" raises the JSON library's type_error 302.
const nlohmann::ordered_json* FirstActiveElement(const nlohmann::ordered_json& list,
                                                 const char* requiredKey);
