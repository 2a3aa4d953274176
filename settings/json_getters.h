#pragma once
// Getters of config.json members. None of them throws: when `value` is not an object, the
// key is missing or the member is of a kind the getter does not accept, it returns its
// fallback (0, 0.0, false or the empty string). Keys are compared whole and case-sensitively.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

std::string JsonString(const nlohmann::ordered_json& value, const char* key);
// Integer, unsigned and floating members; see NumberToInt32.
std::int32_t JsonInt(const nlohmann::ordered_json& value, const char* key);
// Integer, unsigned and floating members; see NumberToFloat.
float JsonFloat(const nlohmann::ordered_json& value, const char* key);
bool JsonBool(const nlohmann::ordered_json& value, const char* key);

// A JSON number as int32: wider integers keep their low 32 bits, a floating value is cut
// toward zero, and a floating value outside the int32 range gives 0.
std::int32_t NumberToInt32(const nlohmann::ordered_json& number);
// A JSON number as float; a floating value outside the float range gives 0.0.
float NumberToFloat(const nlohmann::ordered_json& number);
