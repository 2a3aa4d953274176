// The launch options' command line as text: reading options out of a saved line, removing
// them, building the line from the controls and reading it back, splitting it into the
// game's arguments, and the multiplayer argument vectors.
#include "configurator/launch_arguments.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Strings = std::vector<std::string>;

TEST(ExtractOptionValue, ReadsTheFirstOccurrenceOfAnOption) {
  struct Case {
    const char* text;
    const char* option;
    const char* value;
  };
  const Case cases[] = {
      {"--foo 1", "--set_level", ""},                           // absent
      {"-x --set_level", "--set_level", ""},                    // at the very end
      {"--set_level    ", "--set_level", ""},                   // blanks only after it
      {"--set_level 7 --log_level Debug", "--set_level", "7"},  // one word
      {"--set_level   12", "--set_level", "12"},                // a run of blanks first
      {"--custom_level \"C:\\My Maps\\a.kvx\" x", "--custom_level", "C:\\My Maps\\a.kvx"},
      {"--record_file \"r  d.dem", "--record_file", "r  d.dem"},  // unclosed: to the end
      {"--record_file \"\" x", "--record_file", ""},              // empty quotes
      {"--record_filex y", "--record_file", "x"},                 // kept: inside a longer word
      {"a--log_levelz Trace", "--log_level", "z"},
      {"--log_level Debug --log_level Trace", "--log_level", "Debug"},  // first occurrence
      {"--play_file\tx", "--play_file", "\tx"},                         // only the blank separates
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractOptionValue(c.text, c.option), c.value) << c.text;
  }
}

TEST(RemoveKnownOptions, RemovesTheFirstOccurrenceOfEachOptionAndTidiesBlanks) {
  struct Case {
    const char* text;
    const char* rest;
  };
  const Case cases[] = {
      {"", ""},
      {"--enable_in_game_debug", ""},
      {"-a --enable_in_game_debug -b", "-a -b"},
      {"--custom_level \"C:\\a b.kvx\" -x", "-x"},
      {"--set_level 3 -x", "-x"},
      {"-x --record_file \"r.dem\"", "-x"},
      {"-x --play_file p.dem -y", "-x -y"},
      {"--log_level Trace", ""},
      {"-x --log_level", "-x"},     // a name at the end goes alone
      {"-x --log_level   ", "-x"},  // only blanks after it: to the end
      {"--custom_level \"unclosed path -x", ""},
      // Only the first occurrence of each option goes.
      {"--set_level 1 --set_level 2", "--set_level 2"},
      {"--enable_in_game_debug --enable_in_game_debug", "--enable_in_game_debug"},
      // Blank runs collapse, blanks at the ends go.
      {"--foo  x   --log_level Warning", "--foo x"},
      {"   a    b   ", "a b"},
      // mend: a blank run inside quotes is part of a path and stays
      {"--foo \"two  blanks\"   x", "--foo \"two  blanks\" x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RemoveKnownOptions(c.text), c.rest) << c.text;
  }
}

LaunchOptionsState Controls(std::function<void(LaunchOptionsState&)> set) {
  LaunchOptionsState state;
  set(state);
  return state;
}

TEST(LaunchCommandLine, BuildsTheLineFromTheControls) {
  struct Case {
    LaunchOptionsState state;
    const char* line;
  };
  const Case cases[] = {
      {LaunchOptionsState{}, ""},
      {Controls([](auto& s) { s.setLevel = true, s.level = 7, s.logLevel = "Debug"; }),
       "--set_level 7 --log_level Debug"},
      {Controls([](auto& s) {
         s.customArguments = "-foo", s.customMap = "C:\\L\\a.kvx", s.record = false;
         s.recordingFile = "d.dem", s.logLevel = "Trace", s.inGameDebug = true;
       }),
       "-foo --custom_level \"C:\\L\\a.kvx\" --play_file \"d.dem\" --log_level Trace "
       "--enable_in_game_debug"},
      // kept: Set Level wins over the custom map
      {Controls([](auto& s) { s.setLevel = true, s.level = 0, s.customMap = "m.kvx"; }),
       "--set_level 0"},
      {Controls([](auto& s) { s.recordingFile = "r.dem"; }), "--record_file \"r.dem\""},
      {Controls([](auto& s) { s.logLevel = "Warning"; }), "--log_level Warn"},
      {Controls([](auto& s) { s.inGameDebug = true; }), "--enable_in_game_debug"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildCommandLine(c.state), c.line);
  }
}

TEST(LaunchCommandLine, ReadsASavedLineBackIntoTheControls) {
  struct Case {
    const char* saved;
    LaunchOptionsState state;
    const char* rebuilt;
  };
  const Case cases[] = {
      {"", LaunchOptionsState{}, ""},
      // Set Level and a custom map: both shown, the map not passed.
      {"--set_level 3 --custom_level \"C:\\m.kvx\"",
       Controls([](auto& s) { s.setLevel = true, s.level = 3, s.customMap = "C:\\m.kvx"; }),
       "--set_level 3"},
      // kept: a record file beats a play file
      {"--play_file \"p.dem\" --record_file \"r.dem\"",
       Controls([](auto& s) { s.recordingFile = "r.dem"; }), "--record_file \"r.dem\""},
      {"--play_file p.dem", Controls([](auto& s) { s.record = false, s.recordingFile = "p.dem"; }),
       "--play_file \"p.dem\""},
      {"--foo  x   --log_level Warning",
       Controls([](auto& s) { s.customArguments = "--foo x", s.logLevel = "Warning"; }),
       "--foo x --log_level Warn"},
      {"--log_level tRaCe", Controls([](auto& s) { s.logLevel = "Trace"; }), "--log_level Trace"},
      {"--log_level WARN", Controls([](auto& s) { s.logLevel = "Warning"; }), "--log_level Warn"},
      // kept: a word the choice does not hold is dropped, with the option
      {"--log_level Err", LaunchOptionsState{}, ""},
      // kept: no number leaves the spin control as it was, Set Level checked
      {"--set_level x", Controls([](auto& s) { s.setLevel = true; }), "--set_level 0"},
      {"--set_level 99999999999", Controls([](auto& s) { s.setLevel = true; }), "--set_level 0"},
      {"--set_level 40", Controls([](auto& s) { s.setLevel = true, s.level = 25; }),
       "--set_level 25"},  // the spin control's range
      {"--set_level -3", Controls([](auto& s) { s.setLevel = true; }), "--set_level 0"},
      {"--custom_level \"unclosed", Controls([](auto& s) { s.customMap = "unclosed"; }),
       "--custom_level \"unclosed\""},
      {"-x --enable_in_game_debug",
       Controls([](auto& s) { s.customArguments = "-x", s.inGameDebug = true; }),
       "-x --enable_in_game_debug"},
  };
  for (const Case& c : cases) {
    LaunchOptionsState state;
    ApplyLaunchArguments(c.saved, state);
    EXPECT_EQ(state, c.state) << c.saved;
    EXPECT_EQ(BuildCommandLine(state), c.rebuilt) << c.saved;
  }
}

// Controls a user can set, drawn at random; texts hold no option names, no quotes and no
// blank runs.
LaunchOptionsState RandomControls(std::mt19937& random) {
  const char* texts[] = {"", "a", "-x 1", "C:\\My Maps\\m.kvx", "d.dem", "/tmp/é ü"};
  const auto pick = [&] { return std::string(texts[random() % std::size(texts)]); };
  LaunchOptionsState s;
  s.customArguments = pick();
  s.setLevel = random() % 2;
  s.level = static_cast<int>(random() % (kMaxLevel + 1));
  s.customMap = pick();
  s.record = random() % 2;
  s.recordingFile = pick();
  s.logLevel = kLogLevelItems[random() % std::size(kLogLevelItems)];
  s.inGameDebug = random() % 2;
  return s;
}

TEST(LaunchCommandLine, ABuiltLineReadBackBuildsTheSameLine) {
  std::mt19937 random(25);
  for (int i = 0; i < 2000; ++i) {
    const std::string line = BuildCommandLine(RandomControls(random));
    LaunchOptionsState read;
    ApplyLaunchArguments(line, read);
    ASSERT_EQ(BuildCommandLine(read), line);
  }
}

TEST(SplitLaunchArguments, SplitsAtBlanksOutsideDoubleQuotes) {
  struct Case {
    const char* line;
    Strings arguments;
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"a b", {"a", "b"}},
      {"  a   \t b  ", {"a", "b"}},
      {"--custom_level \"C:\\My Maps\\a b.kvx\"", {"--custom_level", "C:\\My Maps\\a b.kvx"}},
      {"x \"\" y", {"x", "", "y"}},
      {"\"\"", {""}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"a\"\"b\"", {"ab"}},
      {"--record_file \"open  to the end", {"--record_file", "open  to the end"}},
      {"--play_file \"/tmp/é ü/d.dem\"", {"--play_file", "/tmp/é ü/d.dem"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitLaunchArguments(c.line), c.arguments) << c.line;
  }
}

TEST(MultiplayerArguments, EachFieldIsOneArgument) {
  struct Case {
    std::function<void(Config::Settings::Multiplayer&)> set;
    NetworkRole role;
    Strings arguments;
  };
  const Case cases[] = {
      {[](auto& m) { m.recordPlayFile = "C:\\x.dem", m.debug = true; },
       NetworkRole::Host,
       {"--record_file", "C:\\x.dem", "--network_debug", "--network", "server", "3030"}},
      {[](auto& m) { m.clientServerIp = "192.168.1.5", m.clientPort = 3031; },
       NetworkRole::Join,
       {"--network", "client", "192.168.1.5", "3030", "3031"}},
      // A record file saved while hosting goes with a join too.
      {[](auto& m) { m.recordPlayFile = "r.dem"; },
       NetworkRole::Join,
       {"--record_file", "r.dem", "--network", "client", "127.0.0.1", "3030", "3030"}},
      // The address loses blanks at its ends, as the old splitting did.
      {[](auto& m) { m.clientServerIp = " 10.0.0.2"; },
       NetworkRole::Join,
       {"--network", "client", "10.0.0.2", "3030", "3030"}},
      // mend: an address or a path cannot add or shift the game's arguments
      {[](auto& m) { m.clientServerIp = "1.2.3.4 --set_level 5"; },
       NetworkRole::Join,
       {"--network", "client", "1.2.3.4 --set_level 5", "3030", "3030"}},
      {[](auto& m) { m.clientServerIp = "a\"b"; },
       NetworkRole::Join,
       {"--network", "client", "a\"b", "3030", "3030"}},
      {[](auto& m) { m.recordPlayFile = "/tmp/my \"games\"/é.dem", m.serverPort = 65535; },
       NetworkRole::Host,
       {"--record_file", "/tmp/my \"games\"/é.dem", "--network", "server", "65535"}},
      {[](auto& m) { m.serverPort = 0; }, NetworkRole::Host, {"--network", "server", "0"}},
  };
  for (const Case& c : cases) {
    Config::Settings::Multiplayer multiplayer;
    c.set(multiplayer);
    EXPECT_EQ(MultiplayerArguments(multiplayer, c.role), c.arguments);
  }
}

}  // namespace
