#pragma once
// Keyboard bindings live in memory as SDL2 scancodes and in config.json as key names, so a
// user can edit the file by hand. This table maps one to the other.
#include <map>
#include <string>

// Scancode -> name, in ascending scancode order: 0 -> "" (no key), and every scancode SDL2
// defines from 4 through 231 -> its enumerator's name without "SDL_SCANCODE_" (213 entries).
using KeyNameMap = std::map<int, std::string>;

KeyNameMap CreateKeyNameMap();

// The name of `code`, or "" when the table has no entry for it. Never adds entries.
std::string KeyNameFromCode(const KeyNameMap& table, int code);

// The scancode whose name equals `name` exactly (case-sensitive), searching in ascending
// scancode order; 0 when no entry matches. The empty name matches scancode 0.
int KeyCodeFromName(const KeyNameMap& table, std::string name);

// The configurator's program-wide copy, filled by static initialisation.
extern const KeyNameMap KeyNames;
