// Fuzzes the config.json document path: bytes -> parse -> ReadSettings -> every section
// writer -> serialise. Only the JSON type errors the settings model documents (302, 305,
// 306, 316) may escape a step; when every step succeeds, reading the serialised text back
// must give exactly the settings that were written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "settings/config.h"
#include "tests/support/config_file_builder.h"

namespace {

template <class Step>
bool Survives(Step&& step) {
  try {
    step();
    return true;
  } catch (const Config::Json::type_error& error) {
    if (error.id == 302 || error.id == 305 || error.id == 306 || error.id == 316) {
      return false;
    }
    throw;
  }
}

// The members that are not written come back from the file, not from the writers.
void TakeUnwrittenMembers(Config::Settings& written, const Config::Settings& reread) {
  written.name = reread.name;
  written.version = reread.version;
  written.launchArguments = reread.launchArguments;
  written.controls.gamePad.name = reread.controls.gamePad.name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool muted = [] {
    std::cout.setstate(std::ios::badbit);  // the parse-error message on every bad input
    return true;
  }();
  (void)muted;

  const std::string text(reinterpret_cast<const char*>(data), size);
  Config config("fuzz.json");
  config.LoadText(text);

  Config::Settings settings;
  bool ok = Survives([&] { settings = config.ReadSettings(); });
  if (size > 0 && (data[0] & 1) != 0) {
    settings.paths.gameFolder = text.substr(size / 2);  // raw bytes: maybe not UTF-8 (316)
  }
  ok = Survives([&] { WriteAllSections(config, settings); }) && ok;
  std::string saved;
  ok = Survives([&] { saved = config.Serialise(); }) && ok;
  if (!ok) {
    return 0;
  }

  Config reread("fuzz.json");
  if (!reread.LoadText(saved)) {
    std::abort();  // our own output must parse and hold "settings"
  }
  const Config::Settings back = reread.ReadSettings();
  TakeUnwrittenMembers(settings, back);
  if (!(back == settings)) {
    std::abort();
  }
  return 0;
}
