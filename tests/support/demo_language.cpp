#include "tests/support/demo_language.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

#include "tests/support/demo_canvas.h"
#include "tests/support/demo_font.h"
#include "tests/support/demo_levels.h"
#include "tests/support/demo_palette.h"
#include "tests/support/language_file_writer.h"

namespace {

// Runs of numbered texts: `count` texts from `first`, "<stem> 1", "<stem> 2", ...
struct NumberedRun {
  int first, count;
  const char* stem;
};
constexpr NumberedRun kRuns[] = {
    {16, 7, "Intro line"},  {23, 25, "Level"},      {160, 26, "Spell"},   {266, 15, "Film line"},
    {286, 67, "Help page"}, {405, 15, "Menu help"}, {444, 10, "Control"}, {357, 87, "Option"},
};

const std::map<int, std::string>& NamedTexts() {
  static const std::map<int, std::string> texts = [] {
    std::map<int, std::string> named = {
        {2, "Leave this level?"},
        {14, "Help is on"},
        // The subtitles of the demo films, in capitals: their font has no small letters.
        {16, "LONG AGO THE ISLANDS WERE ONE LAND"},
        {17, "NOW WIZARDS RULE EACH SHORE"},
        {266, "THE CASTLE STANDS. THE ORBS ARE YOURS."},
        {159, "A new spell"},
        {283, "Build a castle first"},
        // The help pages a played demo level shows.
        {286, "Fly over the land and look about you"},
        {287, "The small map shows the land around you"},
        {288, "Water slows you: rise above it"},
        {289, "Open the big map to see the whole land"},
        {293, "Find the castle spell to build a home"},
        {294, "Look for a second spell on the land"},
        {295, "Your first spell: cast it from your hand"},
        {297, "Cast the castle spell on open ground"},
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
        {334, "Gather your share of the land's mana"},
        {338, "Strike down the creatures of that kind"},
        {341, "Fly to the place marked on the map"},
        {342, "Every task is done: fly on"},
        {353, "Message from %s"},
        {374, "A wizard has fallen"},
        {377, "Creatures defeated"},
        {378, "Every task is done"},
        {379, "Fly on"},
        {384, "Spells gathered"},
        {385, "Aim"},
        {386, "Mana gathered"},
        {394, "Results"},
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
        {424, "Go on"},
        {425, "Paused"},
        {429, "it failed"},
        {430, "A task is done"},
        {431, "A task has failed"},
        {454, "Show the next language"},
        {455, "Keep this language"},
        {463, "Choose your keys"},
        {464, "The marker walks"},
        {465, "Wait for the marker"},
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
    // The demo levels' titles.
    int level = 0;
    for (const DemoLevel& demo : DemoLevels()) {
      std::string title = demo.name;
      title[0] = static_cast<char>(title[0] - 'a' + 'A');
      named[23 + level++] = title;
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
  for (const NumberedRun& run : kRuns) {
    if (number >= run.first && number < run.first + run.count) {
      return std::string(run.stem) + " " + std::to_string(number - run.first + 1);
    }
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
