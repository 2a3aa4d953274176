#pragma once
// Whether a value is one of a short list of values, as the menu states and keys are tested.
#include <algorithm>
#include <initializer_list>
#include <type_traits>

template <typename T>
constexpr bool OneOf(T value, std::initializer_list<std::type_identity_t<T>> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}
