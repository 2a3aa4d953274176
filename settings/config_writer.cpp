// Writing sections back into the parsed document in place. Every member is set with the
// library's inserting access: an existing key keeps its place and gets the new value, a
// missing key is appended, a null turns into an object, and any other non-object raises
// the library's type_error 305. Other profiles and unknown keys are never touched.
#include <span>
#include <type_traits>

#include "settings/config.h"
#include "settings/profile_walk.h"
#include "settings/settings_fields.h"

namespace {

using Json = Config::Json;
using S = Config::Settings;
using settings_fields::Field;

// The member `key` of `object`, whatever its kind; an empty object is appended when absent.
Json& GetOrAddObject(Json& object, const char* key) {
  if (!object.contains(key)) {
    object[key] = Json::object();
  }
  return object[key];
}

template <class Record>
void WriteFields(Json& section, const Record& record, std::span<const Field<Record>> fields) {
  for (const Field<Record>& field : fields) {
    std::visit(
        [&](auto member) {
          const auto& value = record.*member;
          using T = std::remove_cvref_t<decltype(value)>;
          if constexpr (std::is_same_v<T, float>) {
            section[field.key] = static_cast<double>(value);
          } else if constexpr (std::is_same_v<T, std::uint16_t>) {
            section[field.key] = static_cast<std::int32_t>(value);
          } else {
        // GCC 12 at -O2 inlines the string case for records without any string member
        // (Game) and flags the string it can never reach with -Warray-bounds.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
            section[field.key] = value;
#pragma GCC diagnostic pop
          }
        },
        field.member);
  }
}

template <class Record, std::size_t N>
void WriteSection(Json& parent, const char* key, const Record& record,
                  const std::array<Field<Record>, N>& fields) {
  WriteFields<Record>(GetOrAddObject(parent, key), record, fields);
}

// Replaces object[key] as a whole with {"zones": [{"start", "end", "factor"}, ...]}.
void SetJsonZones(Json& object, const char* key, const std::vector<S::Zone>& zones) {
  Json list = Json::array();
  for (const S::Zone& zone : zones) {
    list.push_back(Json{{"start", static_cast<std::int32_t>(zone.start)},
                        {"end", static_cast<std::int32_t>(zone.end)},
                        {"factor", zone.factor}});
  }
  object[key] = Json{{"zones", std::move(list)}};
}

// Element 0 of controls[key], marked active: a missing device becomes [{}], a null one an
// empty array that gets one element; any other non-array raises type_error 305 (the
// library's numeric operator[]). Other elements stay as they are.
Json& FirstDeviceForWriting(Json& controls, const char* key) {
  if (!controls.contains(key)) {
    controls[key] = Json::array({Json::object()});
  }
  Json& device = controls[key][0];
  device["isActive"] = true;
  return device;
}

}  // namespace

Json* Config::FindActiveProfile() {
  // The walk only reads; the profile it finds lives in `doc`, which this call may change.
  return const_cast<Json*>(FirstActiveElement(doc["settings"], "name", "settings").value);
}

Json& Config::ActiveProfileForWriting() {
  if (Json* profile = FindActiveProfile()) {
    return *profile;
  }
  Json& profiles = doc["settings"];
  // The numeric operator[] turns null into an array and appends past the end of an array;
  // for an object or a scalar it raises type_error 305 before anything changes.
  Json& added = profiles[profiles.is_array() ? profiles.size() : 0];
  added = Json{{"name", "Default"}, {"isActive", true}};
  return added;
}

void Config::WritePaths(Settings::Paths paths) {
  WriteSection(ActiveProfileForWriting(), "paths", paths, settings_fields::kPaths);
}

void Config::WriteMultiplayer(Settings::Multiplayer multiplayer) {
  WriteSection(ActiveProfileForWriting(), "multiplayer", multiplayer,
               settings_fields::kMultiplayer);
}

void Config::WriteSound(Settings::Sound sound) {
  WriteSection(ActiveProfileForWriting(), "sound", sound, settings_fields::kSound);
}

void Config::WriteGraphics(Settings::Graphics graphics) {
  WriteSection(ActiveProfileForWriting(), "graphics", graphics, settings_fields::kGraphics);
  WriteGameDetail(graphics.gameDetail);
  WriteThreading(graphics.threading);
}

void Config::WriteGameDetail(Settings::GameDetail gameDetail) {
  Json& graphics = GetOrAddObject(ActiveProfileForWriting(), "graphics");
  WriteSection(graphics, "gameDetail", gameDetail, settings_fields::kGameDetail);
}

void Config::WriteThreading(Settings::Threading threading) {
  Json& graphics = GetOrAddObject(ActiveProfileForWriting(), "graphics");
  WriteSection(graphics, "threading", threading, settings_fields::kThreading);
}

void Config::WriteGame(Settings::Game game) {
  WriteSection(ActiveProfileForWriting(), "game", game, settings_fields::kGame);
}

void Config::WriteControls(Settings::Controls controls) {
  Json& section = GetOrAddObject(ActiveProfileForWriting(), "controls");

  WriteFields<S::Mouse>(FirstDeviceForWriting(section, "mouse"), controls.mouse,
                        settings_fields::kMouse);

  Json& keyboard = FirstDeviceForWriting(section, "keyboard");
  for (const settings_fields::KeyField& field : settings_fields::kKeyboard) {
    const int code = controls.keyboard.*field.member;
    // A name this table does not know (a later SDL's key, a typing slip) reads as 0; writing
    // 0 back over it would erase the user's binding, so a 0 keeps a name the table lacks.
    if (code == 0 && keyboard.contains(field.key) && keyboard[field.key].is_string()) {
      const std::string& stored = keyboard[field.key].get_ref<const std::string&>();
      if (!stored.empty() && KeyCodeFromName(keyNames, stored) == 0) {
        continue;
      }
    }
    keyboard[field.key] = KeyNameFromCode(keyNames, code);
  }

  Json& gamePad = FirstDeviceForWriting(section, "gamePad");
  WriteFields<S::GamePad>(gamePad, controls.gamePad, settings_fields::kGamePad);
  for (const settings_fields::ZoneField& field : settings_fields::kGamePadZones) {
    SetJsonZones(gamePad, field.key, controls.gamePad.*field.member);
  }
}
