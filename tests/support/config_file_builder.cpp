/*
 * Assembles config.json text for tests around one JSON document. Profile turns Settings into a
 * profile object by letting a scratch Config's section writers fill it. RawProfile, Set and Remove
 * edit the document directly, and Text or WriteTo serialise it.
 */
#include "tests/support/config_file_builder.h"

#include <string>
#include <utility>

Config::Json ProfileJson(const Config::Settings& settings) {
  // The scratch Config is used only for its writers. Its document is replaced below, and whatever
  // the writers leave at settings[0] is returned.
  Config scratch("");
  Config::Json profile{{"name", settings.name}, {"isActive", true}};
  if (!settings.version.empty()) {
    profile["version"] = settings.version;
  }
  if (!settings.launchArguments.empty()) {
    profile["launchArguments"] = settings.launchArguments;
  }
  scratch.doc = Config::Json{{"settings", Config::Json::array({profile})}};
  // The sections are written in a fixed order: paths, multiplayer, sound, graphics, game,
  // controls.
  WriteAllSections(scratch, settings);
  return scratch.doc["settings"][0];
}

void WriteAllSections(Config& config, const Config::Settings& settings) {
  config.WritePaths(settings.paths);
  config.WriteMultiplayer(settings.multiplayer);
  config.WriteSound(settings.sound);
  config.WriteGraphics(settings.graphics);
  config.WriteGame(settings.game);
  config.WriteControls(settings.controls);
}

ConfigFileBuilder::ConfigFileBuilder() : doc_{{"settings", Config::Json::array()}} {}

ConfigFileBuilder& ConfigFileBuilder::Profile(const Config::Settings& settings, bool active) {
  Config::Json profile = ProfileJson(settings);
  // ProfileJson always marks the profile active, so the flag is overwritten here.
  profile["isActive"] = active;
  doc_["settings"].push_back(std::move(profile));
  return *this;
}

ConfigFileBuilder& ConfigFileBuilder::RawProfile(std::string_view json) {
  doc_["settings"].push_back(Config::Json::parse(json));
  return *this;
}

ConfigFileBuilder& ConfigFileBuilder::Set(std::string_view pointer, std::string_view json) {
  doc_[Config::Json::json_pointer(std::string(pointer))] = Config::Json::parse(json);
  return *this;
}

ConfigFileBuilder& ConfigFileBuilder::Remove(std::string_view pointer) {
  const Config::Json::json_pointer where{std::string(pointer)};
  // Arrays are erased by index, so "/settings/0" removes the first profile and shifts the rest
  // down. A non-numeric last token makes std::stoul throw.
  Config::Json& parent = doc_[where.parent_pointer()];
  if (parent.is_array()) {
    parent.erase(std::stoul(where.back()));
  } else {
    parent.erase(where.back());
  }
  return *this;
}

std::string ConfigFileBuilder::Text() const { return doc_.dump(1, '\t'); }

std::string ConfigFileBuilder::WriteTo(const TempDir& dir, const std::string& relative) const {
  return dir.Write(relative, Text());
}
