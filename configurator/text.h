#pragma once
// What every window of the configurator shares: texts cross between the controls and the
// settings as UTF-8 both ways (config.json is UTF-8, and so are the game's arguments), and
// the window style of the resizable dialogs.
#include <string>

#include <wx/string.h>
#include <wx/toplevel.h>

inline wxString ToControl(const std::string& text) { return wxString::FromUTF8(text); }
inline std::string FromControl(const wxString& text) { return text.utf8_string(); }

// Caption, system menu, close box, resize border and maximise box; no minimise box.
inline constexpr long kDialogStyle =
    wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxMAXIMIZE_BOX;
