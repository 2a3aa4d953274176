// The language files' texts and pictures.
#include "engine/ui/frontend/language_file.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/open_file_size.h"
#include "engine/shell/core/process_state.h"
#include "engine/ui/ui.h"

namespace {

// The current texts: one block per load, replaced whole by the next; each text points into
// it. A null text reads as "".
std::unique_ptr<char[]> TextBlock;
std::size_t TextBlockBytes = 0;
std::array<const char*, kGameTextCount> Texts{};

void RebuildGameTexts() {
  std::size_t at = 0;
  for (const char*& text : Texts) {
    if (TextBlock == nullptr || at >= TextBlockBytes) {
      // mend: a file with fewer texts gave pointers past the block; the missing ones are "".
      text = nullptr;
      continue;
    }
    text = TextBlock.get() + at;
    at += std::strlen(text) + 1;  // the block's own last NUL ends every walk inside it
  }
}

// Makes `bytes` zero bytes the text block, with one NUL more of its own; false when memory
// runs out.
bool ReplaceTextBlock(std::size_t bytes) {
  // mend: the block ends with a NUL the file need not hold, so a last text without its NUL
  // ends inside it.
  std::unique_ptr<char[]> block(new (std::nothrow) char[bytes + 1]());
  if (block == nullptr) {
    Log().error("ERROR: Allocation of {} bytes for the language texts.", bytes + 1);
    return false;
  }
  TextBlock = std::move(block);
  TextBlockBytes = bytes + 1;
  return true;
}

// True when the open language file of `length` bytes holds text bytes after its pictures.
bool HoldsTexts(uint64_t length, const std::string& name) {
  // mend: the loaders took the length less 4,785 unchecked, and one of them the length as
  // 16 bits: a short file (or one of 65,536 bytes or more) underflowed into a huge block.
  if (length > kLanguageTextOffset) {
    return true;
  }
  Log().warn("Language file {} holds no texts ({} bytes); the texts stay", name, length);
  return false;
}

// Reads the texts of the open file `file` of `length` bytes (known to hold some).
void ReadTexts(FILE* file, uint64_t length) {
  const auto bytes = static_cast<std::size_t>(length - kLanguageTextOffset);
  if (!ReplaceTextBlock(bytes)) {
    return;
  }
  std::fseek(file, static_cast<long>(kLanguageTextOffset), SEEK_SET);
  myread(file, TextBlock.get(), static_cast<uint32_t>(bytes));
  RebuildGameTexts();
}

// kept: the number after the file name's first character as by atoi, its low byte (L300
// is language 44, LX language 0).
uint8_t LanguageNumberOf(const char* fileName) {
  // mend: an empty name was read past its end.
  if (fileName == nullptr || fileName[0] == '\0') {
    return 0;
  }
  return static_cast<uint8_t>(static_cast<unsigned long>(std::strtol(fileName + 1, nullptr, 10)));
}

// The two pictures from the TAB behind the picture rows.
// mend: the TAB's offsets are file data; as in every sprite set, an offset past the rows
// gives an empty picture and no picture reads past them.
void BuildLanguagePictures(uint8_t* pictures, uint8_t* tabStart, uint8_t* tabEnd,
                           SpriteDescriptor* descriptors) {
  uint8_t* rows = pictures;
  std::size_t rowBytes = kLanguagePictureBytes;
  SpriteDescriptor* array = descriptors;
  SpriteSetEntry list[2] = {
      {&tabStart, &tabEnd, &rows, &array, &rowBytes, kLanguagePictures},
      {&SpriteListEnd, nullptr, nullptr, nullptr, nullptr, 0},
  };
  sub_6EB90(list);
}

enum class SecondPath { WorkingFolder, CdFolderAgain };

uint8_t LoadLanguagePicturesAndTexts(uint8_t*& tabStart, uint8_t*& tabEnd, uint8_t* pictures,
                                     const char* fileName, SpriteDescriptor* descriptors,
                                     SecondPath second) {
  const uint8_t number = LanguageNumberOf(fileName);
  const std::string name = fileName != nullptr ? fileName : "";
  const std::string inCd = FindDataFileIn(ConfigGlobals.cdFolder, "LANGUAGE", name);
  FILE* file = myopen(inCd.c_str(), kOpenRead);
  if (file == nullptr) {
    const std::string retry = second == SecondPath::WorkingFolder ? "LANGUAGE/" + name : inCd;
    file = myopen(retry.c_str(), kOpenRead);
  }
  if (file != nullptr) {
    const uint64_t length = SizeOfOpenFile(file);
    if (HoldsTexts(length, name)) {
      myread(file, pictures, static_cast<uint32_t>(kLanguageTextOffset));
      ReadTexts(file, length);
    }
    std::fclose(file);
  }
  tabStart = pictures + kLanguagePictureBytes;
  tabEnd = pictures + kLanguageTextOffset;
  BuildLanguagePictures(pictures, tabStart, tabEnd, descriptors);
  return number;
}

}  // namespace

const char* GameText(int index) {
  // kept: callers compute numbers (23 + level); one outside the table is "".
  if (index < 0 || index >= kGameTextCount || Texts[index] == nullptr) {
    return "";
  }
  return Texts[index];
}

void ClearGameTexts() {
  if (ReplaceTextBlock(kGameTextCount)) {
    RebuildGameTexts();
  }
}

void LoadLanguageTexts(uint8_t language) {
  const std::string path = ResolvedCdFolder + "/LANGUAGE/L" + std::to_string(language) + ".TXT";
  FILE* file = myopen(path.c_str(), kOpenRead);
  if (file == nullptr) {
    // kept: a second try with the same name.
    file = myopen(path.c_str(), kOpenRead);
  }
  if (file == nullptr) {
    return;
  }
  const uint64_t length = SizeOfOpenFile(file);
  if (HoldsTexts(length, path)) {
    ReadTexts(file, length);
  }
  std::fclose(file);
}

uint8_t LoadLanguageFile(uint8_t*& tabStart, uint8_t*& tabEnd, uint8_t* pictures,
                         const char* fileName, SpriteDescriptor* descriptors) {
  return LoadLanguagePicturesAndTexts(tabStart, tabEnd, pictures, fileName, descriptors,
                                      SecondPath::WorkingFolder);
}

uint8_t LoadNextLanguageFile(uint8_t*& tabStart, uint8_t*& tabEnd, uint8_t* pictures,
                             const char* fileName, SpriteDescriptor* descriptors) {
  return LoadLanguagePicturesAndTexts(tabStart, tabEnd, pictures, fileName, descriptors,
                                      SecondPath::CdFolderAgain);
}
