#pragma once
// Hex fields for the editor's lists and CSV export, written straight into a buffer: the
// entity list is refilled on every entity-changing event, several times a pass while a
// drag runs, so its 1,199 lines cannot afford a formatted print each. The level entries'
// number is written here once for the list and for the log lines that name an entry, so that
// a user finds the entry a warning names in the list.
#include <cstdint>
#include <string>

// `value` in upper-case hex, at least `minDigits` digits (as printf's "%0*X"); returns the
// end of what it wrote (at most 8 digits).
inline char* PutHex(char* out, uint32_t value, int minDigits) {
  int digits = 1;
  for (uint32_t rest = value >> 4; rest != 0; rest >>= 4) {
    ++digits;
  }
  if (digits < minDigits) {
    digits = minDigits;
  }
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = "0123456789ABCDEF"[value & 15];
    value >>= 4;
  }
  return out + digits;
}

// A 16-bit word read as signed and widened, as the lists print subtypes: 0x8001 becomes
// 0xFFFF8001.
inline uint32_t SignWidened(uint16_t word) {
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(word)));
}

// A level entry's number as the entity list shows it: three hex digits, more for an index
// past 0xFFF ("032" for entry 50, "1388" for 5000).
inline char* PutEntryNumber(char* out, uint32_t index) { return PutHex(out, index, 3); }

inline std::string EntryNumberText(uint32_t index) {
  char text[8];
  return std::string(text, PutEntryNumber(text, index));
}
