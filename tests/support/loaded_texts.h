#pragma once
// The game's texts for a test's scope, loaded by the real language loader from a language
// file of the test's own; no texts afterwards.
#include <map>
#include <string>

#include "tests/support/temp_dir.h"

class LoadedTexts {
 public:
  // The given texts, the others LanguageFileWriter::DefaultText.
  explicit LoadedTexts(const std::map<int, std::string>& texts);
  ~LoadedTexts();
  LoadedTexts(const LoadedTexts&) = delete;
  LoadedTexts& operator=(const LoadedTexts&) = delete;

  // Every text numbered as "text <n>".
  static std::map<int, std::string> NumberedTexts();

 private:
  TempDir cd_;
  std::string savedCd_;
};
