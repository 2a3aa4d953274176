#pragma once
// The demo installation's language file, LANGUAGE/L0.TXT: a readable text of our own for
// every number the game shows (film subtitles, level titles and tasks, spell names and their
// levels, the help pages and tooltips, the option labels and messages, the menus' captions
// and help lines, the key screen's rows, the result labels), "Text <n>" for the numbers it
// never shows, and two pictures lettered with the demo font.
#include <cstdint>
#include <string>
#include <vector>

// Text `number` (0-470) of the demo language.
std::string DemoText(int number);
std::vector<uint8_t> DemoLanguageFile();
