// Reading config.json: never fails on a missing or mistyped value. A missing section keeps
// its defaults; inside a present section each key takes its getter's fallback when it is
// missing or of another kind (kept as the file format has always been read: the fallback,
// not the default, so a hand-trimmed section reads as zeros and false).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <system_error>
#include <type_traits>
#include <utility>

#include "settings/config.h"
#include "settings/json_getters.h"
#include "settings/member_paths.h"
#include "settings/profile_walk.h"
#include "settings/settings_fields.h"

namespace {

using Json = Config::Json;
using S = Config::Settings;
using settings_fields::Field;

// The file's text, line by line: each line (split at LF) is followed by one LF, so a final
// line end is added when missing and carriage returns stay. Unreadable files give "".
std::string ReadTextFile(const std::string& path) {
  std::string text;
  try {
    std::ifstream file(path, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
      text += line;
      text += '\n';
    }
  } catch (const std::exception& error) {
    std::cout << error.what();
  }
  return text;
}

template <class Record>
void ReadFields(const Json& section, Record& record, std::span<const Field<Record>> fields) {
  for (const Field<Record>& field : fields) {
    std::visit(
        [&](auto member) {
          auto& target = record.*member;
          using T = std::remove_reference_t<decltype(target)>;
          if constexpr (std::is_same_v<T, std::string>) {
        // GCC 12 at -O2 inlines this branch for records without any string member
        // (Game) and flags the string it can never reach with -Warray-bounds.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
            target = JsonString(section, field.key);
#pragma GCC diagnostic pop
          } else if constexpr (std::is_same_v<T, bool>) {
            target = JsonBool(section, field.key);
          } else if constexpr (std::is_same_v<T, float>) {
            target = JsonFloat(section, field.key);
          } else {
            target = static_cast<T>(JsonInt(section, field.key));  // u16: low 16 bits
          }
        },
        field.member);
  }
}

// The section `key` of `parent` read over its defaults; the defaults alone when absent.
template <class Record, std::size_t N>
Record ReadSection(const Json& parent, const char* key,
                   const std::array<Field<Record>, N>& fields) {
  Record record;
  if (parent.contains(key)) {
    ReadFields<Record>(parent.at(key), record, fields);
  }
  return record;
}

S::Threading ReadThreading(const Json& graphics, const std::string& graphicsPath) {
  S::Threading threading;
  if (!graphics.contains("threading")) {
    return threading;
  }
  const Json& section = graphics.at("threading");
  // kept: the value-with-default access throws 306 for a non-object "threading" and 302
  // for a non-boolean "isActive", where every other key would quietly fall back.
  const std::string path = MemberPath(graphicsPath, "threading");
  threading.isActive = NamingMember(section.is_object() ? MemberPath(path, "isActive") : path,
                                    [&section] { return section.value("isActive", false); });
  ReadFields<S::Threading>(section, threading, settings_fields::kThreading);
  threading.numberOfRenderThreads &= 0xFF;
  return threading;
}

S::Graphics ReadGraphics(const Json& profile, const std::string& profilePath) {
  S::Graphics graphics = ReadSection(profile, "graphics", settings_fields::kGraphics);
  if (profile.contains("graphics")) {
    const Json& section = profile.at("graphics");
    graphics.gameDetail = ReadSection(section, "gameDetail", settings_fields::kGameDetail);
    graphics.threading = ReadThreading(section, MemberPath(profilePath, "graphics"));
  }
  return graphics;
}

// Zone bounds and factors accept booleans as 0 or 1; any other non-number goes through the
// library's own conversion, which raises type_error 302.
double ZoneNumber(const Json& value) {
  if (value.is_boolean()) {
    return value.get<bool>() ? 1.0 : 0.0;
  }
  return value.get<double>();
}

std::uint16_t ZoneBound(const Json& value) {
  if (value.is_number()) {
    return static_cast<std::uint16_t>(NumberToInt32(value));
  }
  return static_cast<std::uint16_t>(ZoneNumber(value));
}

std::vector<S::Zone> ReadZones(const Json& gamePad, const char* key,
                               const std::string& gamePadPath) {
  std::vector<S::Zone> zones;
  const auto found = gamePad.find(key);
  if (found == gamePad.end() || !found->is_object() || !found->contains("zones")) {
    return zones;
  }
  const std::string path = MemberPath(MemberPath(gamePadPath, key), "zones");
  for (const ListElement& element : ListElements(found->at("zones"), path)) {
    const Json& zone = *element.value;
    if (!zone.is_object() || !zone.contains("start") || !zone.contains("end") ||
        !zone.contains("factor")) {
      continue;
    }
    const auto member = [&](const char* name, auto convert) {
      return NamingMember(MemberPath(element.path, name), [&] { return convert(zone.at(name)); });
    };
    zones.push_back(
        {member("start", ZoneBound), member("end", ZoneBound), member("factor", ZoneNumber)});
  }
  return zones;
}

// The active device object of controls[key], or null when absent or none is active.
ListElement ActiveDevice(const Json& controls, const char* key, const std::string& controlsPath) {
  const auto found = controls.find(key);
  return found == controls.end()
             ? ListElement{}
             : FirstActiveElement(*found, nullptr, MemberPath(controlsPath, key));
}

}  // namespace

Config::Config(std::string path) : keyNames(CreateKeyNameMap()), path(std::move(path)) {}

bool Config::Load(std::string path) {
  parseError.clear();
  if (!std::filesystem::exists(path)) {
    return false;
  }
  return LoadText(ReadTextFile(path));
}

bool Config::LoadText(const std::string& text) {
  parseError.clear();
  if (text.empty()) {
    return false;
  }
  try {
    doc = Json::parse(text);
  } catch (const Json::exception& error) {
    // Besides syntax errors (parse_error) the parser raises out_of_range 406 for a number
    // too large for a double ("1e400"); both mean the file could not be read.
    parseError = error.what();
    // mend: the message ends its line, so the next line written is not joined to it.
    std::cout << "JSON parse error: " << parseError << '\n';
    return false;
  }
  return doc.is_object() && doc.contains("settings");
}

std::string Config::WhyNotRead(const std::string& path) const {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status) || doc.is_object()) {
    return {};
  }
  if (std::filesystem::is_directory(status)) {
    return path + " is a folder, not a file";
  }
  if (!parseError.empty()) {
    return parseError;
  }
  if (!doc.is_null()) {
    return std::string("it holds a JSON ") + doc.type_name() + ", not an object";
  }
  if (!std::ifstream(path, std::ios::binary)) {
    return path + " cannot be opened for reading";
  }
  return std::filesystem::file_size(path, error) == 0 ? "the file is empty"
                                                      : "it holds null, not an object";
}

int Config::JsonKeyCode(const Json& value, const char* key) const {
  const auto found = value.find(key);  // end() for a non-object too
  if (found == value.end() || !found->is_string()) {
    return 0;
  }
  return KeyCodeFromName(keyNames, found->get<std::string>());
}

Config::Settings Config::ReadSettings() {
  Settings settings;
  // kept: the inserting access adds "settings": null to a document without it.
  const ListElement active = FirstActiveElement(doc["settings"], "name", "settings");
  if (active.value == nullptr) {
    return settings;
  }
  const Json& profile = *active.value;
  settings.name = JsonString(profile, "name");
  settings.version = JsonString(profile, "version");
  settings.launchArguments = JsonString(profile, "launchArguments");
  settings.paths = ReadSection(profile, "paths", settings_fields::kPaths);
  settings.multiplayer = ReadSection(profile, "multiplayer", settings_fields::kMultiplayer);
  settings.sound = ReadSection(profile, "sound", settings_fields::kSound);
  settings.graphics = ReadGraphics(profile, active.path);
  settings.game = ReadSection(profile, "game", settings_fields::kGame);
  settings.controls = ReadControls(profile, active.path);
  return settings;
}

Config::Settings::Controls Config::ReadControls(const Json& profile,
                                                const std::string& profilePath) const {
  Settings::Controls controls;
  const auto found = profile.find("controls");
  if (found == profile.end()) {
    return controls;
  }
  const Json& section = *found;  // a non-object holds no device, so all stay at defaults
  const std::string path = MemberPath(profilePath, "controls");
  if (const Json* mouse = ActiveDevice(section, "mouse", path).value) {
    ReadFields<S::Mouse>(*mouse, controls.mouse, settings_fields::kMouse);
  }
  if (const Json* keyboard = ActiveDevice(section, "keyboard", path).value) {
    for (const settings_fields::KeyField& field : settings_fields::kKeyboard) {
      controls.keyboard.*field.member =
          static_cast<std::uint16_t>(JsonKeyCode(*keyboard, field.key));
    }
  }
  if (const ListElement gamePad = ActiveDevice(section, "gamePad", path); gamePad.value) {
    controls.gamePad.name = JsonString(*gamePad.value, "name");
    ReadFields<S::GamePad>(*gamePad.value, controls.gamePad, settings_fields::kGamePad);
    for (const settings_fields::ZoneField& field : settings_fields::kGamePadZones) {
      controls.gamePad.*field.member = ReadZones(*gamePad.value, field.key, gamePad.path);
    }
  }
  return controls;
}
