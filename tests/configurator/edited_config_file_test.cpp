// What goes with the user into the demo installation's config.json when the demo is taken.
#include "configurator/edited_config_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Wraps parsed text in a Config by setting doc directly; the first case passes the text null for a
// file with nothing saved in it.
Config Document(const char* text) {
  Config config("unused");
  config.doc = Config::Json::parse(text);
  return config;
}

// The third case shows the rule: Mine's maxGameFps 45 and sky false replace the demo's values
// while skipIntro and reflections stay, its version and launchArguments are added, its name and
// paths are not taken, and the inactive Old profile's 99 goes nowhere.
TEST(CarrySettings, TheActiveProfileGoesAlongButForItsNameAndFolders) {
  // The demo's file, in its own key order.
  const char* demo =
      R"({"settings": [{"name": "demo", "isActive": true,)"
      R"( "paths": {"gameFolder": "/d/GLOAMRE", "cdFolder": "/d/CD_Files"},)"
      R"( "game": {"maxGameFps": 30, "skipIntro": false},)"
      R"( "graphics": {"startWindowed": true, "gameDetail": {"sky": true, "reflections": true}}}]})";
  struct Case {
    const char* what;
    const char* from;
    const char* expected;  // the demo's file after; null: unchanged
  };
  const Case cases[] = {
      {"nothing saved", "null", nullptr},
      {"no active profile",
       R"({"settings": [{"name": "Old", "isActive": false,)"
       R"( "game": {"maxGameFps": 99}}]})",
       nullptr},
      {"a section saved in part, beside an inactive profile",
       R"({"settings": [{"name": "Old", "isActive": false, "game": {"maxGameFps": 99}},)"
       R"( {"name": "Mine", "isActive": true, "version": "2",)"
       R"( "paths": {"gameFolder": "G", "cdFolder": "C"}, "game": {"maxGameFps": 45},)"
       R"( "graphics": {"gameDetail": {"sky": false}}, "launchArguments": "--log_level Debug"}]})",
       R"({"settings": [{"name": "demo", "isActive": true,)"
       R"( "paths": {"gameFolder": "/d/GLOAMRE", "cdFolder": "/d/CD_Files"},)"
       R"( "game": {"maxGameFps": 45, "skipIntro": false},)"
       R"( "graphics": {"startWindowed": true, "gameDetail": {"sky": false, "reflections": true}},)"
       R"( "version": "2", "launchArguments": "--log_level Debug"}]})"},
  };
  // Each case starts from a fresh copy of the demo's file, so what one case carries cannot reach
  // the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Config from = Document(c.from);
    Config into = Document(demo);
    CarrySettings(from, into);
    // Comparing dumped text checks key order too, so keys the demo lacks must follow its own; a
    // null expected compares the demo with itself, unchanged.
    EXPECT_EQ(into.doc.dump(1), Config::Json::parse(c.expected ? c.expected : demo).dump(1));
  }
}

}  // namespace
