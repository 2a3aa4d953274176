/*
 * Builds the map between SDL2 scancodes and key names from a fixed table and answers lookups in
 * both directions. CreateKeyNameMap seeds scancode 0 with the empty name and then adds one entry
 * per table row. KeyNameFromCode looks a scancode up by key, while KeyCodeFromName scans the names
 * in ascending scancode order. KeyNames holds the copy filled at start-up, and the config writer
 * uses both lookups to turn bindings into names and to tell apart a name the table lacks.
 */
#include "settings/key_names.h"

#include <SDL2/SDL_scancode.h>

#include <utility>

namespace {

// One row of the table: an SDL scancode and the text written for it in config.json.
struct KeyEntry {
  SDL_Scancode code;
  const char* name;
};

// Each entry pastes its suffix onto the enumerator, so a name can never disagree with its
// number; the values SDL2 leaves undefined (130-132, 165-175, 222-223) have no enumerator
// and therefore no entry.
#define KEY(suffix) KeyEntry{SDL_SCANCODE_##suffix, #suffix}
// Row order here does not matter, since the map sorts by scancode.
constexpr KeyEntry kNamedKeys[] = {
    KEY(A), KEY(B), KEY(C), KEY(D), KEY(E), KEY(F), KEY(G), KEY(H), KEY(I), KEY(J), KEY(K),
    KEY(L), KEY(M), KEY(N), KEY(O), KEY(P), KEY(Q), KEY(R), KEY(S), KEY(T), KEY(U), KEY(V),
    KEY(W), KEY(X), KEY(Y), KEY(Z), KEY(1), KEY(2), KEY(3), KEY(4), KEY(5), KEY(6), KEY(7),
    KEY(8), KEY(9), KEY(0), KEY(RETURN), KEY(ESCAPE), KEY(BACKSPACE), KEY(TAB), KEY(SPACE),
    KEY(MINUS), KEY(EQUALS), KEY(LEFTBRACKET), KEY(RIGHTBRACKET), KEY(BACKSLASH),
    KEY(NONUSHASH), KEY(SEMICOLON), KEY(APOSTROPHE), KEY(GRAVE), KEY(COMMA), KEY(PERIOD),
    KEY(SLASH), KEY(CAPSLOCK), KEY(F1), KEY(F2), KEY(F3), KEY(F4), KEY(F5), KEY(F6), KEY(F7),
    KEY(F8), KEY(F9), KEY(F10), KEY(F11), KEY(F12), KEY(PRINTSCREEN), KEY(SCROLLLOCK),
    KEY(PAUSE), KEY(INSERT), KEY(HOME), KEY(PAGEUP), KEY(DELETE), KEY(END), KEY(PAGEDOWN),
    KEY(RIGHT), KEY(LEFT), KEY(DOWN), KEY(UP), KEY(NUMLOCKCLEAR), KEY(KP_DIVIDE),
    KEY(KP_MULTIPLY), KEY(KP_MINUS), KEY(KP_PLUS), KEY(KP_ENTER), KEY(KP_1), KEY(KP_2),
    KEY(KP_3), KEY(KP_4), KEY(KP_5), KEY(KP_6), KEY(KP_7), KEY(KP_8), KEY(KP_9), KEY(KP_0),
    KEY(KP_PERIOD), KEY(NONUSBACKSLASH), KEY(APPLICATION), KEY(POWER), KEY(KP_EQUALS), KEY(F13),
    KEY(F14), KEY(F15), KEY(F16), KEY(F17), KEY(F18), KEY(F19), KEY(F20), KEY(F21), KEY(F22),
    KEY(F23), KEY(F24), KEY(EXECUTE), KEY(HELP), KEY(MENU), KEY(SELECT), KEY(STOP), KEY(AGAIN),
    KEY(UNDO), KEY(CUT), KEY(COPY), KEY(PASTE), KEY(FIND), KEY(MUTE), KEY(VOLUMEUP),
    KEY(VOLUMEDOWN), KEY(KP_COMMA), KEY(KP_EQUALSAS400), KEY(INTERNATIONAL1),
    KEY(INTERNATIONAL2), KEY(INTERNATIONAL3), KEY(INTERNATIONAL4), KEY(INTERNATIONAL5),
    KEY(INTERNATIONAL6), KEY(INTERNATIONAL7), KEY(INTERNATIONAL8), KEY(INTERNATIONAL9),
    KEY(LANG1), KEY(LANG2), KEY(LANG3), KEY(LANG4), KEY(LANG5), KEY(LANG6), KEY(LANG7),
    KEY(LANG8), KEY(LANG9), KEY(ALTERASE), KEY(SYSREQ), KEY(CANCEL), KEY(CLEAR), KEY(PRIOR),
    KEY(RETURN2), KEY(SEPARATOR), KEY(OUT), KEY(OPER), KEY(CLEARAGAIN), KEY(CRSEL), KEY(EXSEL),
    KEY(KP_00), KEY(KP_000), KEY(THOUSANDSSEPARATOR), KEY(DECIMALSEPARATOR), KEY(CURRENCYUNIT),
    KEY(CURRENCYSUBUNIT), KEY(KP_LEFTPAREN), KEY(KP_RIGHTPAREN), KEY(KP_LEFTBRACE),
    KEY(KP_RIGHTBRACE), KEY(KP_TAB), KEY(KP_BACKSPACE), KEY(KP_A), KEY(KP_B), KEY(KP_C),
    KEY(KP_D), KEY(KP_E), KEY(KP_F), KEY(KP_XOR), KEY(KP_POWER), KEY(KP_PERCENT), KEY(KP_LESS),
    KEY(KP_GREATER), KEY(KP_AMPERSAND), KEY(KP_DBLAMPERSAND), KEY(KP_VERTICALBAR),
    KEY(KP_DBLVERTICALBAR), KEY(KP_COLON), KEY(KP_HASH), KEY(KP_SPACE), KEY(KP_AT),
    KEY(KP_EXCLAM), KEY(KP_MEMSTORE), KEY(KP_MEMRECALL), KEY(KP_MEMCLEAR), KEY(KP_MEMADD),
    KEY(KP_MEMSUBTRACT), KEY(KP_MEMMULTIPLY), KEY(KP_MEMDIVIDE), KEY(KP_PLUSMINUS),
    KEY(KP_CLEAR), KEY(KP_CLEARENTRY), KEY(KP_BINARY), KEY(KP_OCTAL), KEY(KP_DECIMAL),
    KEY(KP_HEXADECIMAL), KEY(LCTRL), KEY(LSHIFT), KEY(LALT), KEY(LGUI), KEY(RCTRL), KEY(RSHIFT),
    KEY(RALT), KEY(RGUI),
};
#undef KEY

}  // namespace

KeyNameMap CreateKeyNameMap() {
  KeyNameMap table{{0, ""}};
  for (const KeyEntry& key : kNamedKeys) {
    // emplace leaves an existing key untouched, so the seeded 0 entry, or the first of two rows
    // sharing a scancode, keeps its name.
    table.emplace(static_cast<int>(key.code), key.name);
  }
  return table;
}

std::string KeyNameFromCode(const KeyNameMap& table, int code) {
  const auto found = table.find(code);
  // Uses find rather than operator[], so an unknown code such as 130 gives an empty name without
  // growing the table.
  return found == table.end() ? std::string() : found->second;
}

int KeyCodeFromName(const KeyNameMap& table, std::string name) {
  // This is a linear scan of about 213 entries per call. Because 0 comes first, the empty name
  // returns 0, the same result as a name that matches nothing, which is why the writer checks for
  // an empty stored name before trusting a 0.
  for (const auto& [code, entryName] : table) {
    if (entryName == name) {
      return code;
    }
  }
  return 0;
}

// This is a namespace-scope object with dynamic initialisation, so a static initialiser in another
// file that reads it may run before it is filled.
const KeyNameMap KeyNames = CreateKeyNameMap();
