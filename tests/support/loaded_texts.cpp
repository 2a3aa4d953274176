/*
 * Writes the given texts into a language file in a temporary CD folder, points ResolvedCdFolder
 * there and loads language 0 through the real loader. The destructor puts the saved folder back
 * and clears the texts.
 */
#include "tests/support/loaded_texts.h"

#include "engine/shell/core/process_state.h"
#include "engine/ui/frontend/language_file.h"
#include "tests/support/language_file_writer.h"

LoadedTexts::LoadedTexts(const std::map<int, std::string>& texts) : savedCd_(ResolvedCdFolder) {
  LanguageFileWriter file;
  for (const auto& [number, text] : texts) {
    file.Text(number, text);
  }
  cd_.Write("LANGUAGE/L0.TXT", file.Bytes());
  // The folder is switched only after the file is written, so the loader finds it complete.
  ResolvedCdFolder = cd_.str();
  LoadLanguageTexts(0);
}

LoadedTexts::~LoadedTexts() {
  ResolvedCdFolder = savedCd_;
  ClearGameTexts();
}

std::map<int, std::string> LoadedTexts::NumberedTexts() {
  std::map<int, std::string> texts;
  for (int n = 0; n < LanguageFileWriter::kTexts; ++n) {
    texts[n] = "text " + std::to_string(n);
  }
  return texts;
}
