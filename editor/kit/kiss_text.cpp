// The kit's resource list and line store, and its text helpers: the UTF-8-safe copy into fixed
// buffers and the measures the widgets place and cut their texts by.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "editor/kit/kiss.h"

namespace {

// Starting capacity of a new array, and of one grown from size 0. Each growth after that doubles
// it: 10, 20, 40.
constexpr int kNewArrayCapacity = 10;

// True when byte opens a UTF-8 sequence of length bytes: 110xxxxx for 2, 1110xxxx for 3, and
// 11110xxx for any other length, which callers give only as 4.
bool StartsSequenceOf(unsigned char byte, int length) {
  switch (length) {
    case 2:
      return (byte & 0xE0) == 0xC0;
    case 3:
      return (byte & 0xF0) == 0xE0;
    default:
      return (byte & 0xF8) == 0xF0;
  }
}

}  // namespace

// Starts an empty array with room for 10 entries and ref at 1. If an allocation fails, both blocks
// are released and the struct is left zeroed, so a later Free or Append sees an empty array.
int KissArrayNew(KissArray* a) {
  if (a == nullptr) {
    return -1;
  }
  *a = KissArray{};
  a->data = static_cast<void**>(std::calloc(kNewArrayCapacity, sizeof(void*)));
  a->id = static_cast<int*>(std::calloc(kNewArrayCapacity, sizeof(int)));
  if (a->data == nullptr || a->id == nullptr) {
    std::free(a->data);
    std::free(a->id);
    *a = KissArray{};
    return -1;
  }
  a->size = kNewArrayCapacity;
  a->ref = 1;
  return 0;
}

// Returns null for any index outside 0 ... length - 1, so a caller walking rows can stop at the
// first null.
void* KissArrayData(const KissArray* a, int index) {
  if (a == nullptr || index < 0 || index >= a->length) {
    return nullptr;
  }
  return a->data[index];
}

// Doubles both parallel blocks when full. The new tail slots are zeroed, so every slot past length
// reads null and 0.
int KissArrayAppend(KissArray* a, int id, void* data) {
  if (a == nullptr) {
    return -1;
  }
  if (a->length >= a->size) {
    const int size = a->size > 0 ? a->size * 2 : kNewArrayCapacity;
    auto* grownData = static_cast<void**>(std::realloc(a->data, size * sizeof(void*)));
    if (grownData == nullptr) {
      return -1;
    }
    a->data = grownData;
    auto* grownId = static_cast<int*>(std::realloc(a->id, size * sizeof(int)));
    if (grownId == nullptr) {
      return -1;
    }
    a->id = grownId;
    for (int i = a->size; i < size; ++i) {
      a->data[i] = nullptr;
      a->id[i] = 0;
    }
    a->size = size;
  }
  a->data[a->length] = data;
  a->id[a->length] = id;
  ++a->length;
  return 0;
}

// Appends a private kKissTextBytes copy of text tagged kKissPlainMemory, so KissArrayFree releases
// it. A longer text is cut at a character boundary by KissStringCopy.
int KissArrayAppendString(KissArray* a, const char* text) {
  if (a == nullptr) {
    return -1;
  }
  auto* line = static_cast<char*>(std::malloc(kKissTextBytes));
  if (line == nullptr) {
    return -1;
  }
  KissStringCopy(line, kKissTextBytes, text, nullptr);
  if (KissArrayAppend(a, kKissPlainMemory, line) != 0) {
    std::free(line);
    return -1;
  }
  return 0;
}

// Releases only on the last reference; while ref is above 1 it just counts down. Entries tagged
// kKissPlainMemory are freed, kKissArrayItem entries are released by this same function, and any
// other tag is left to its owner.
int KissArrayFree(KissArray* a) {
  if (a == nullptr) {
    return -1;
  }
  if (a->ref > 1) {
    --a->ref;
    return 0;
  }
  for (int i = 0; i < a->length; ++i) {
    if (a->id[i] == kKissPlainMemory) {
      std::free(a->data[i]);
    } else if (a->id[i] == kKissArrayItem) {
      KissArrayFree(static_cast<KissArray*>(a->data[i]));
    }
  }
  std::free(a->data);
  std::free(a->id);
  *a = KissArray{};
  return 0;
}

void KissCutIncompleteUtf8(char* text) {
  if (text == nullptr) {
    return;
  }
  // A lead byte k places from the end whose character needs more than k bytes is cut with
  // everything after it. A cut can bare another such byte in text that was no UTF-8 to begin
  // with ("\xC3\xC3"), so the end is looked at again until it holds none.
  for (bool cut = true; cut;) {
    cut = false;
    const std::size_t length = std::strlen(text);
    // back counts the bytes from a candidate lead byte to the end, that byte included. A lead byte
    // at back 3 needing 4 bytes, or at back 1 needing 2 to 4, marks a cut character.
    for (std::size_t back = 3; back >= 1 && !cut; --back) {
      if (length < back) {
        continue;
      }
      const auto byte = static_cast<unsigned char>(text[length - back]);
      for (int need = static_cast<int>(back) + 1; need <= 4 && !cut; ++need) {
        if (StartsSequenceOf(byte, need)) {
          text[length - back] = '\0';
          cut = true;
        }
      }
    }
  }
}

// Copies text and then more, each optional, into dest as far as size - 1 bytes allow, and always
// terminates. The end is then trimmed of any character cut part-way. Example: size 4 with text
// "abé" copies a, b and the first byte of é; the trim drops that byte and leaves "ab".
char* KissStringCopy(char* dest, std::size_t size, const char* text, const char* more) {
  if (dest == nullptr || size == 0) {
    return dest;
  }
  std::size_t used = 0;
  for (const char* part : {text, more}) {
    if (part == nullptr) {
      continue;
    }
    // used never exceeds size - 1, so room cannot underflow. Once the first part fills dest, room
    // is 0 and more adds nothing.
    const std::size_t room = size - 1 - used;
    const std::size_t length = strnlen(part, room);
    std::memcpy(dest + used, part, length);
    used += length;
  }
  dest[used] = '\0';
  KissCutIncompleteUtf8(dest);
  return dest;
}

// Pixel width of text and more joined, after cutting to kKissTextBytes. Returns -1 without a
// loaded font or when the measure fails.
int KissTextWidth(const KissFont* font, const char* text, const char* more) {
  if (font == nullptr || font->font == nullptr) {
    return -1;
  }
  char joined[kKissTextBytes];
  KissStringCopy(joined, sizeof joined, text, more);
  int width = 0;
  if (TTF_SizeUTF8(font->font, joined, &width, nullptr) != 0) {
    return -1;
  }
  return width;
}

// Returns the byte count, terminator included, of the longest start of text whose characters fit
// in width at advance pixels each; this suits KissStringCopy's size. Example: advance 8, width 20,
// "abc": 16 fits two characters but 24 does not, so the result is 3 and holds "ab". A null text
// gives 1, an empty string.
int KissMaxLength(const KissFont* font, int width, const char* text) {
  if (text == nullptr) {
    return 1;
  }
  const int advance = font != nullptr ? font->advance : 0;
  int count = 0;
  std::size_t end = 0;
  for (; text[end] != '\0'; ++end) {
    // Only lead bytes count as characters; continuation bytes (10xxxxxx) go with the character
    // before them.
    const bool starts = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
    if (starts) {
      // Widened so that count times advance cannot overflow int.
      if (static_cast<int64_t>(count + 1) * advance > width) {
        break;
      }
      ++count;
    }
  }
  return static_cast<int>(end) + 1;
}
