#pragma once
// Builds config.json files for tests: profiles made from a Config::Settings through the
// product's own section writers (so the layout is what the configurator writes), plus raw
// JSON fragments for the shapes the writers never produce.
#include <string>
#include <string_view>

#include "settings/config.h"
#include "tests/support/temp_dir.h"

class ConfigFileBuilder {
 public:
  // Starts from {"settings": []}.
  ConfigFileBuilder();

  // Appends a profile {"name": settings.name, "isActive": active, ["version",]
  // ["launchArguments",] then every written section}. version and launchArguments are
  // included when not empty.
  ConfigFileBuilder& Profile(const Config::Settings& settings, bool active = true);
  // Appends one element to "settings", given as JSON text of any kind.
  ConfigFileBuilder& RawProfile(std::string_view json);
  // Sets the value at a JSON pointer ("/settings/0/sound/hqSound") to the JSON text,
  // creating objects on the way; "" replaces the whole document.
  ConfigFileBuilder& Set(std::string_view pointer, std::string_view json);
  // Removes the value at a JSON pointer ("/settings/0/paths").
  ConfigFileBuilder& Remove(std::string_view pointer);

  const Config::Json& Document() const { return doc_; }
  // The document as Config::Save writes it.
  std::string Text() const;
  // Writes Text() to `relative` inside `dir` (folders created); returns the full path.
  std::string WriteTo(const TempDir& dir, const std::string& relative) const;

 private:
  Config::Json doc_;
};

// A profile object holding every section the writers write, for comparing documents.
Config::Json ProfileJson(const Config::Settings& settings);

// Runs every section writer of `config` with the sections of `settings`.
void WriteAllSections(Config& config, const Config::Settings& settings);
