#include "tests/support/demo_language.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/demo_canvas.h"
#include "tests/support/demo_font.h"
#include "tests/support/demo_levels.h"
#include "tests/support/demo_palette.h"
#include "tests/support/language_file_writer.h"

namespace {

constexpr int kCampaignLevels = 25;
constexpr int kFirstLevelTitle = 23;
constexpr int kSpellNames = 26;
constexpr int kFirstSpellName = 160;
constexpr int kFirstSpellLevelName = 186;

// The texts of our own for every text number the game shows. Numbers the game never shows
// stay "Text <n>".
const std::map<int, std::string>& NamedTexts() {
  static const std::map<int, std::string> texts = [] {
    std::map<int, std::string> named = {
        // The leave question (the dialog adds its "?"), option labels the list shares.
        {2, "Leave this level"},
        {7, "Brightness"},
        {13, "View size"},
        {14, "Help is on"},
        // The subtitles of the films, in capitals: their font has no small letters.
        {16, "LONG AGO THE ISLANDS WERE ONE LAND"},
        {17, "NOW WIZARDS RULE EACH SHORE"},
        {18, "THEIR CASTLES DRINK THE MANA OF THE LAND"},
        {19, "AND THEIR CREATURES ROAM THE HILLS"},
        {20, "ONE WIZARD SETS OUT ALONE"},
        {21, "TO WIN THE ISLANDS BACK"},
        {22, "THE JOURNEY BEGINS"},
        {266, "THE CASTLE STANDS. THE ORBS ARE YOURS."},
        {267, "THE LAND IS QUIET AGAIN"},
        {268, "BUT OTHER SHORES WAIT"},
        {269, "ON TO THE NEXT ISLAND"},
        {270, "THE FROST GIVES WAY"},
        {271, "THE NIGHT IS WON"},
        {272, "THE STARS LIGHT THE WAY ON"},
        {273, "ON TO THE NEXT ISLAND"},
        {274, "THE CAVES FALL SILENT"},
        {275, "DAYLIGHT AGAIN"},
        {276, "THE RIVERS RUN FREE"},
        {277, "THE DELTA IS WON"},
        {278, "ON TO THE NEXT ISLAND"},
        {279, "THE LAST ISLAND IS WON"},
        {280, "THE ISLANDS ARE ONE AGAIN"},
        // Spells and the wizard's news.
        {159, "Your %s spell grows stronger"},
        // The message line puts the player's name before it, on every player's screen.
        {283, "is out of the match"},
        {284, "Build a castle and bring down the other wizards"},
        {285, "You are out: the others play on"},
        // The help pages: the first steps and the wizard's situation.
        {286, "Fly over the land and look about you"},
        {287, "The small map shows the land around you"},
        {288, "Water slows you: rise above it"},
        {289, "Open the big map to see the whole land"},
        {290, "Your life runs low: keep away from danger"},
        {291, "Fly over a lying spell to take it"},
        {292, "Look for the missile spell on the land"},
        {293, "Find the castle spell to build a home"},
        {294, "Look for a second spell on the land"},
        {295, "Your first spell: cast it from your hand"},
        {296, "Your second spell: cast it from your hand"},
        {297, "Cast the castle spell on open ground"},
        {298, "Put the castle spell in a hand: open the spell panel"},
        {299, "Put the spell in a hand, or cast the castle spell on your castle to raise it"},
        {300, "Steer with the pointer and fly with the forward key"},
        {301, "The buttons cast the spells in your hands"},
        {302, "Your castle is under attack"},
        {303, "Your castle cannot grow here"},
        {304, "Your castle is as high as it can be"},
        // Things on the map and in view, as the pointer passes over them.
        {306, "Loose mana: fly over it to gather it"},
        {307, "A creature"},
        {308, "A spell lies here: fly over it to take it"},
        {309, "Something of note"},
        {310, "A stone circle"},
        {311, "Your balloon"},
        {312, "Your castle"},
        {313, "Another wizard's castle"},
        {314, "Another wizard's balloon"},
        {315, "A standing stone"},
        {316, "A place of the map"},
        // The castle, the balloons and the hands.
        {317, "Your castle keeps the mana you gather"},
        {318, "Balloons carry mana home to your castle"},
        {319, "A bigger castle holds more mana"},
        {320, "Guard your castle from the other wizards"},
        {321, "Castle mana pays for the strongest spells"},
        {322, "A castle that is hit loses mana"},
        {323, "The mark shows the mana you must gather"},
        {324, "Your castle's mana"},
        {325, "Your balloons and what they carry"},
        {326, "The spell in your left hand"},
        {327, "The spell in your right hand"},
        {328, "Press a fire button to cast it"},
        {329, "Not enough mana for this spell"},
        {330, "The level of the spell in your hand"},
        {331, "Click a spell to put it in a hand"},
        {332, "A spell grows stronger the more you use it"},
        {333, "Spells you have not found stay dark"},
        // The tasks, by their kind.
        {334, "Gather your share of the land's mana"},
        {335, "Destroy what the map marks"},
        {336, "Bring down the buildings the map marks"},
        {337, "Strike down what the map marks"},
        {338, "Strike down the creatures of that kind"},
        {339, "Bring down the wizard the map marks"},
        {340, "Bring down every other wizard"},
        {341, "Fly to the place marked on the map"},
        {342, "Every task is done: fly on"},
        {343, "The map marks your task"},
        {344, "Your task lies where the map marks it"},
        {345, "The map marks the way on"},
        // The message panel of a network game: the tooltips over its stored messages, its four
        // recipient modes and its players' buttons.
        {346, "Choose a stored message"},
        {347, "Send to the wizards in front of you"},
        {348, "Send to the nearest wizard in front"},
        {349, "Send to everyone"},
        {350, "Send to the players you choose"},
        {351, "Choose the players to send to"},
        {352, "Type a message for the other wizards"},
        {353, "Message from %s"},
        // The in-game options: their labels in the list and the messages of their keys.
        {357, "Shadows: on"},
        {358, "Shadows: off"},
        {359, "Reflections: on"},
        {360, "Reflections: off"},
        {363, "Sky: on"},
        {364, "Sky: off"},
        {365, "Map and top bar: on"},
        {366, "Map and top bar: off"},
        // A fallen wizard's message as it lands, after its name on every player's screen.
        {374, "has fallen"},
        {377, "Mana gathered"},  // the level result panel's last row
        {378, "Every task is done"},
        {379, "Fly on"},
        // The help's banner over a fallen wizard's view, until its player rises again.
        {380, "You have fallen: press Space to rise again"},
        {381, "Game speed: normal"},
        {382, "Game speed: fast"},
        {383, "Game speed: fastest"},
        // The level result panel's rows from the third to the first.
        {384, "Creatures defeated"},
        {385, "Aim"},
        {386, "Spells gathered"},
        {390, "Sound: on"},
        {391, "Sound: off"},
        {392, "Music: on"},
        {393, "Music: off"},
        {394, "Time"},
        {395, "Lights: on"},
        {396, "Lights: off"},
        {398, "Fly assistant: on"},
        {399, "Fly assistant: off"},
        {400, "Help: on"},
        {401, "Help: off"},
        {402, "Wizard names: shown"},
        {403, "Wizard names: hidden"},
        {440, "Transparency: off"},
        {441, "Transparency: on"},
        {442, "Flat shading: on"},
        {443, "Flat shading: off"},
        {468, "Screen size"},
        {469, "CD music: on"},
        {470, "CD music: off"},
        // The front end: the main menu's buttons, panels and help lines, the level map, the
        // saves, the pause menu's items and the confirm dialog.
        {404, "Name"},
        {405, "Load a saved campaign"},
        {406, "Save the campaign"},
        {407, "Leave the game"},
        {408, "Language"},
        {409, "Network"},
        {410, "Map"},
        {411, "Choose the controls"},
        {412, "Session number"},
        {414, "Empty slot"},
        {415, "Choose a level on the map"},
        {416, "Give your wizard a name"},
        {417, "Play with others over the network"},
        {418, "Load a saved campaign"},
        {419, "Choose the language"},
        {420, "Your wizard's name"},
        {421, "Load which game?"},
        {422, "Save in which slot?"},
        {423, "Load the saved game"},
        {424, "Save the game"},
        {425, "Paused"},
        {426, "Music on or off, and its volume"},
        {427, "Sound on or off, and its volume"},
        {428, "The options"},
        {429, "it failed"},
        // In a match, after the name of the player who met an objective, or all of them.
        {430, "has met a task"},
        {431, "has met every task"},
        // The key screen's rows, in the order of its controls.
        {444, "Fly forward"},
        {445, "Fly back"},
        {446, "Turn left"},
        {447, "Turn right"},
        {448, "Map"},
        {449, "Spell panel"},
        {450, "Map over the view"},
        {451, "Other hand"},
        {452, "Next spell"},
        {453, "Previous spell"},
        // The control-mode panel's lines, one a mode, in the order of its table ("raw": the
        // tracker's direct step, the others smoothed); short enough for its columns.
        {456, "Mouse"},
        {457, "Head tracker"},
        {458, "Head display"},
        {459, "Controller"},
        {460, "Tracker"},
        {461, "Tracker raw"},
        {462, "Head+tracker"},
        {354, "Head+track raw"},
        {355, "Disp+tracker"},
        {356, "Disp+track raw"},
        {454, "Show the next language"},
        {455, "Keep this language"},
        {463, "Choose your keys"},
        {464, "A level you have won"},
        {465, "Click here to play this level next"},
        {466, "Back to the menu"},
        {467, "Start a new campaign"},
    };
    // What the objective box says on the campaign's levels: from each level's first text one
    // line a task, in the order of its objectives, and one when every task is done. A level's
    // texts past its tasks repeat its last, so a step the box may reach is never unwritten.
    // Level 23's done text is level 24's first task, which wins: a level's start says what to
    // do.
    constexpr int kFirstTaskTexts[] = {48,  54,  60,  66,  69,  72,  77,  79,  86,
                                       92,  97,  102, 105, 110, 115, 118, 124, 126,
                                       131, 133, 136, 140, 143, 151, 156};
    constexpr int kDoneTexts[] = {53,  59,  65,  68,  71,  76,  78,  85,  91,  96,  101, 104, 109,
                                  114, 117, 123, 125, 130, 132, 135, 139, 142, 150, 156, 158};
    for (uint16_t level = 0; level < std::size(kDoneTexts); ++level) {
      named[kDoneTexts[level]] = "The land is yours: fly on";
    }
    for (uint16_t level = 0; level < std::size(kFirstTaskTexts); ++level) {
      const std::vector<const char*> tasks = DemoLevelTasks(level);
      const int first = kFirstTaskTexts[level];
      for (int text = first; text < std::max(kDoneTexts[level], first + 1); ++text) {
        named[text] = tasks[std::min<std::size_t>(text - first, tasks.size() - 1)];
      }
    }
    // The campaign's level titles on the level map: the design's name, and after the first
    // round of the five designs its round ("Meadows III").
    static constexpr const char* kRounds[] = {"", " II", " III", " IV", " V"};
    for (int level = 0; level < kCampaignLevels; ++level) {
      std::string title = DemoLevels()[level % DemoLevels().size()].name;
      title[0] = static_cast<char>(title[0] - 'a' + 'A');
      named[kFirstLevelTitle + level] = title + kRounds[level / DemoLevels().size()];
    }
    // The spells' names, and the names of their three levels.
    static constexpr const char* kSpells[kSpellNames] = {
        "Fireball",   "Rapid fire", "Castle", "Speed",    "Shape-change", "Heal",       "Shield",
        "Lightning",  "Reflect",    "Sparks", "Teleport", "Vanish",       "Far sight",  "Meteor",
        "Possession", "Firestorm",  "Swarm",  "Hunter",   "Lava",         "Mana drain", "Ice",
        "Quake",      "Mana throw", "Wither", "Ward",     "Rock fall"};
    static constexpr const char* kSpellLevels[3] = {"", ", level 2", ", level 3"};
    for (int kind = 0; kind < kSpellNames; ++kind) {
      named[kFirstSpellName + kind] = kSpells[kind];
      for (int level = 0; level < 3; ++level) {
        named[kFirstSpellLevelName + 3 * kind + level] =
            std::string(kSpells[kind]) + kSpellLevels[level];
      }
    }
    return named;
  }();
  return texts;
}

// A picture lettered with `text` on a dark ground.
SpriteBitmap Lettered(const char* text, uint8_t width) {
  SpriteImage picture(width, 11);
  std::fill(picture.pixels.begin(), picture.pixels.end(), DemoColour(DemoRamp::Grey, 2));
  DrawDemoText(picture, 2, 2, text, 1, DemoColour(DemoRamp::Gold, 14));
  return ToBitmap(picture);
}

}  // namespace

std::string DemoText(int number) {
  const auto named = NamedTexts().find(number);
  if (named != NamedTexts().end()) {
    return named->second;
  }
  return "Text " + std::to_string(number);
}

std::vector<uint8_t> DemoLanguageFile() {
  LanguageFileWriter file;
  file.Picture(0, Lettered("DEMO", 28));
  file.Picture(1, Lettered("ENGLISH", 46));
  for (int n = 0; n < LanguageFileWriter::kTexts; ++n) {
    file.Text(n, DemoText(n));
  }
  return file.Bytes();
}
