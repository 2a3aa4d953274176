/*
 * Reads members of a parsed config.json without throwing. FindMember narrows a value to an object
 * member or null, and the typed getters turn what they find into int32, float, bool or string,
 * falling back to a zero value. The numeric conversions switch on the stored kind, so 3 and 3.0
 * both read as 3, and doubles are range-checked before any cast.
 */
#include "settings/json_getters.h"

#include <cmath>
#include <limits>

namespace {

using Json = nlohmann::ordered_json;

// The member `key` of `value` when `value` is an object holding it, else null.
const Json* FindMember(const Json& value, const char* key) {
  if (!value.is_object()) {
    return nullptr;
  }
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

// Converting a double outside the target's range is undefined behaviour in C++, so such
// values (and anything not finite) are mapped to 0 first.
std::int32_t DoubleToInt32(double number) {
  // The bounds are exclusive and lie one past each end, so anything that truncates into range
  // passes: -2147483648.7 gives -2147483648, 2147483647.9 gives 2147483647, and 2147483648.0 gives
  // 0. NaN fails both comparisons and also gives 0.
  constexpr double kBelowMin = -2147483649.0;
  constexpr double kAboveMax = 2147483648.0;
  if (!(number > kBelowMin && number < kAboveMax)) {
    return 0;
  }
  return static_cast<std::int32_t>(number);
}

float DoubleToFloat(double number) {
  // The test is a negated <=, so NaN, which compares false, falls to 0 along with both infinities.
  if (!(std::fabs(number) <= static_cast<double>(std::numeric_limits<float>::max()))) {
    return 0.0f;
  }
  return static_cast<float>(number);
}

}  // namespace

std::int32_t NumberToInt32(const Json& number) {
  switch (number.type()) {
    case Json::value_t::number_integer:
      // Wider values wrap: 4294967296 reads as 0 and 2147483648 as -2147483648.
      return static_cast<std::int32_t>(number.get_ref<const Json::number_integer_t&>());
    case Json::value_t::number_unsigned:
      return static_cast<std::int32_t>(number.get_ref<const Json::number_unsigned_t&>());
    case Json::value_t::number_float:
      return DoubleToInt32(number.get_ref<const Json::number_float_t&>());
    default:
      return 0;
  }
}

float NumberToFloat(const Json& number) {
  switch (number.type()) {
    case Json::value_t::number_integer:
      // No range check is needed here, because a float spans every int64 magnitude, only with
      // rounding: 16777217 reads as 16777216.
      return static_cast<float>(number.get_ref<const Json::number_integer_t&>());
    case Json::value_t::number_unsigned:
      return static_cast<float>(number.get_ref<const Json::number_unsigned_t&>());
    case Json::value_t::number_float:
      return DoubleToFloat(number.get_ref<const Json::number_float_t&>());
    default:
      return 0.0f;
  }
}

std::string JsonString(const Json& value, const char* key) {
  const Json* member = FindMember(value, key);
  return member != nullptr && member->is_string() ? member->get_ref<const std::string&>()
                                                  : std::string();
}

std::int32_t JsonInt(const Json& value, const char* key) {
  const Json* member = FindMember(value, key);
  return member != nullptr ? NumberToInt32(*member) : 0;
}

float JsonFloat(const Json& value, const char* key) {
  const Json* member = FindMember(value, key);
  return member != nullptr ? NumberToFloat(*member) : 0.0f;
}

bool JsonBool(const Json& value, const char* key) {
  const Json* member = FindMember(value, key);
  // Only a JSON boolean counts, so 1 or the string "true" reads as false.
  return member != nullptr && member->is_boolean() && member->get<bool>();
}
