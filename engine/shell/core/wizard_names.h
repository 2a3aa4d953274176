#pragma once
// The eight wizards' names: the players' names by the lobby's choice, and what the message
// panel's help calls the player it points at, by colour row.
inline constexpr const char* kWizardNames[8] = {"Morvenel", "Tessik",  "Vosk",    "Quorn",
                                                "Pelt",     "Orrinda", "Halvast", "Fennu"};
