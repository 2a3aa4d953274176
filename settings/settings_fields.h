#pragma once
// The keys of each config.json section and the members they map to, listed once in the
// order the writers emit them; the readers walk the same lists, so a key can never be read
// into one member and written from another. Used by the reader and the writer only.
#include <array>
#include <cstdint>
#include <string>
#include <variant>

#include "settings/config.h"

namespace settings_fields {

using S = Config::Settings;

// The member kinds a plain key can map to. u16 members take the low 16 bits of the number
// read; floats are written widened to double.
template <class Record>
using Member = std::variant<std::int32_t Record::*, std::uint16_t Record::*, bool Record::*,
                            float Record::*, std::string Record::*>;

template <class Record>
struct Field {
  const char* key;
  Member<Record> member;
};

inline const std::array<Field<S::Paths>, 2> kPaths{{
    {"gameFolder", &S::Paths::gameFolder},
    {"cdFolder", &S::Paths::cdFolder},
}};

inline const std::array<Field<S::Multiplayer>, 6> kMultiplayer{{
    {"serverPort", &S::Multiplayer::serverPort},
    {"clientPort", &S::Multiplayer::clientPort},
    {"clientServerPort", &S::Multiplayer::clientServerPort},
    {"clientServerIp", &S::Multiplayer::clientServerIp},
    {"recordPlayFile", &S::Multiplayer::recordPlayFile},
    {"debug", &S::Multiplayer::debug},
}};

inline const std::array<Field<S::Sound>, 8> kSound{{
    {"hqSound", &S::Sound::hqSound},
    {"oggMusic", &S::Sound::oggMusic},
    {"oggFolder", &S::Sound::oggFolder},
    {"oggMusicAlternative", &S::Sound::oggMusicAlternative},
    {"fixSpeedSound", &S::Sound::fixSpeedSound},
    {"autoShowObjectivesForForeignLanguages", &S::Sound::autoShowObjectivesForForeignLanguages},
    {"maxSimultaniousSounds", &S::Sound::maxSimultaniousSounds},
    {"speechFolder", &S::Sound::speechFolder},
}};

// The plain keys of "graphics"; "gameDetail" and "threading" are sections of their own.
inline const std::array<Field<S::Graphics>, 5> kGraphics{{
    {"displayIndex", &S::Graphics::displayIndex},
    {"windowResWidth", &S::Graphics::windowResWidth},
    {"windowResHeight", &S::Graphics::windowResHeight},
    {"maintainAspectRatio", &S::Graphics::maintainAspectRatio},
    {"startWindowed", &S::Graphics::startWindowed},
}};

inline const std::array<Field<S::GameDetail>, 13> kGameDetail{{
    {"gameResWidth", &S::GameDetail::gameResWidth},
    {"gameResHeight", &S::GameDetail::gameResHeight},
    {"gameUiScale", &S::GameDetail::gameUiScale},
    {"useHighResGraphics", &S::GameDetail::useHighResGraphics},
    {"highResGraphicsFolder", &S::GameDetail::highResGraphicsFolder},
    {"useFixedMenuGraphics", &S::GameDetail::useFixedMenuGraphics},
    {"fixedMenuGraphicsFolder", &S::GameDetail::fixedMenuGraphicsFolder},
    {"useExtendedFonts", &S::GameDetail::useExtendedFonts},
    {"extendedFontsFolder", &S::GameDetail::extendedFontsFolder},
    {"sky", &S::GameDetail::sky},
    {"reflections", &S::GameDetail::reflections},
    {"dynamicLighting", &S::GameDetail::dynamicLighting},
    {"viewDistanceScale", &S::GameDetail::viewDistanceScale},
}};

// The reader treats "isActive" (value-with-default access) and "numberOfRenderThreads"
// (low 8 bits) specially on top of this list.
inline const std::array<Field<S::Threading>, 4> kThreading{{
    {"isActive", &S::Threading::isActive},
    {"sizePercentToThreadRender", &S::Threading::sizePercentToThreadRender},
    {"numberOfRenderThreads", &S::Threading::numberOfRenderThreads},
    {"assignToSpecificCores", &S::Threading::assignToSpecificCores},
}};

inline const std::array<Field<S::Game>, 2> kGame{{
    {"maxGameFps", &S::Game::maxGameFps},
    {"skipIntro", &S::Game::skipIntro},
}};

inline const std::array<Field<S::Mouse>, 10> kMouse{{
    {"invertXAxis", &S::Mouse::invertXAxis},
    {"invertYAxis", &S::Mouse::invertYAxis},
    {"mouseScaleX", &S::Mouse::mouseScaleX},
    {"mouseScaleY", &S::Mouse::mouseScaleY},
    {"disableLRButtonsMenuOpen", &S::Mouse::disableLRButtonsMenuOpen},
    {"spellLeft", &S::Mouse::spellLeft},
    {"spellRight", &S::Mouse::spellRight},
    {"map", &S::Mouse::map},
    {"spellMenu", &S::Mouse::spellMenu},
    {"spellMenuMark", &S::Mouse::spellMenuMark},
}};

// Keyboard members are scancodes stored as key names, so they have a list of their own.
struct KeyField {
  const char* key;
  std::uint16_t S::Keyboard::*member;
};
inline const std::array<KeyField, 7> kKeyboard{{
    {"forward", &S::Keyboard::forward},
    {"backwards", &S::Keyboard::backwards},
    {"left", &S::Keyboard::left},
    {"right", &S::Keyboard::right},
    {"map", &S::Keyboard::map},
    {"spellMenu", &S::Keyboard::spellMenu},
    {"spellMenuMark", &S::Keyboard::spellMenuMark},
}};

// "name" (read only) and the two zone lists are handled apart; buttonForward and
// buttonBackwards have no key.
inline const std::array<Field<S::GamePad>, 35> kGamePad{{
    {"controllerId", &S::GamePad::controllerId},
    {"buttonMiniMap", &S::GamePad::buttonMiniMap},
    {"buttonSpell", &S::GamePad::buttonSpell},
    {"buttonPauseMenu", &S::GamePad::buttonPauseMenu},
    {"buttonEsc", &S::GamePad::buttonEsc},
    {"buttonFireL", &S::GamePad::buttonFireL},
    {"buttonFireR", &S::GamePad::buttonFireR},
    {"buttonMenuSelect", &S::GamePad::buttonMenuSelect},
    {"triggerDeadZone", &S::GamePad::triggerDeadZone},
    {"hapticEnabled", &S::GamePad::hapticEnabled},
    {"hapticMaxGain", &S::GamePad::hapticMaxGain},
    {"hatNav", &S::GamePad::hatNav},
    {"hatMov", &S::GamePad::hatMov},
    {"hatNavInv", &S::GamePad::hatNavInv},
    {"hatMovInv", &S::GamePad::hatMovInv},
    {"axisLong", &S::GamePad::axisLong},
    {"axisLongDeadZone", &S::GamePad::axisLongDeadZone},
    {"axisLongNavDeadZone", &S::GamePad::axisLongNavDeadZone},
    {"axisLongInv", &S::GamePad::axisLongInv},
    {"axisTrans", &S::GamePad::axisTrans},
    {"axisTransInv", &S::GamePad::axisTransInv},
    {"axisTransDeadZone", &S::GamePad::axisTransDeadZone},
    {"axisTransNavDeadZone", &S::GamePad::axisTransNavDeadZone},
    {"axisNavNs", &S::GamePad::axisNavNs},
    {"axisNavNsInv", &S::GamePad::axisNavNsInv},
    {"axisNavEw", &S::GamePad::axisNavEw},
    {"axisNavEwInv", &S::GamePad::axisNavEwInv},
    {"axisFireR", &S::GamePad::axisFireR},
    {"axisFireL", &S::GamePad::axisFireL},
    {"axisYaw", &S::GamePad::axisYaw},
    {"axisYawInv", &S::GamePad::axisYawInv},
    {"axisYawDeadZone", &S::GamePad::axisYawDeadZone},
    {"axisPitch", &S::GamePad::axisPitch},
    {"axisPitchInv", &S::GamePad::axisPitchInv},
    {"axisPitchDeadZone", &S::GamePad::axisPitchDeadZone},
}};

struct ZoneField {
  const char* key;
  std::vector<S::Zone> S::GamePad::*member;
};
inline const std::array<ZoneField, 2> kGamePadZones{{
    {"axisYawSensitivity", &S::GamePad::axisYawSensitivity},
    {"axisPitchSensitivity", &S::GamePad::axisPitchSensitivity},
}};

}  // namespace settings_fields
