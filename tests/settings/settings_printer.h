#pragma once
// Lets GoogleTest show a Config::Settings as the JSON profile the writers would make of it
// (plus the members that are never written), instead of raw bytes.
#include <ostream>

#include "settings/config.h"
#include "tests/support/config_file_builder.h"

inline void PrintTo(const Config::Settings& settings, std::ostream* out) {
  *out << ProfileJson(settings).dump(1, ' ') << "\nunwritten: mouse.name=\""
       << settings.controls.mouse.name << "\" keyboard.name=\"" << settings.controls.keyboard.name
       << "\" gamePad.name=\"" << settings.controls.gamePad.name
       << "\" buttonForward=" << settings.controls.gamePad.buttonForward
       << " buttonBackwards=" << settings.controls.gamePad.buttonBackwards;
}
