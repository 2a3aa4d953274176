#pragma once
// The demo installation's language file, LANGUAGE/L0.TXT: readable texts of our own for
// the numbers the game shows (level titles, result labels, help and key lines, spell
// names), "Text <n>" for the others, and two pictures lettered with the demo font.
#include <cstdint>
#include <string>
#include <vector>

// Text `number` (0-470) of the demo language.
std::string DemoText(int number);
std::vector<uint8_t> DemoLanguageFile();
