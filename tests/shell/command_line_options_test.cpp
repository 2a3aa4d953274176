/*
 * Drives ParseCommandLineOptions with argument lists and checks what it leaves in the global
 * CommandLineOptions and CommandLineOptionVector, and which exceptions it throws. The table rows
 * run as one parameterized test whose body first parses a set of leftover options and then the
 * row's own arguments, so every row also checks that a parse starts again from defaults and not
 * from the previous parse. The error tests check that each exception names the option that caused
 * it, and the last test calls OptionTakesValue directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/shell/core/command_line_options.h"

namespace {

// Takes the list by value so the strings are owned and writable for the whole call; argv holds
// pointers into them through non-const data(), which stay valid because args is not changed once
// the loop starts. "velkor" goes in front as argv[0], so the parser sees a program name and the
// rows list options only.
void Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "velkor");
  std::vector<char*> argv;
  for (auto& a : args) {
    argv.push_back(a.data());
  }
  ParseCommandLineOptions(static_cast<int>(argv.size()), argv.data());
}

// One table row; name becomes the GoogleTest name suffix through the generator below, so it must
// be unique and hold only letters, digits and underscores.
struct OptionCase {
  const char* name;
  std::vector<std::string> args;
  std::function<void(const CommandLineOptionSet&)> check;
};

const std::vector<OptionCase> kCases = {
    {"NoArgumentsSelectsReleaseMode",
     {},
     [](const CommandLineOptionSet& o) {
       EXPECT_EQ(o.mode_release_game, 1);
       EXPECT_EQ(o.no_show_new_procedures, 1);
       EXPECT_EQ(o.auto_change_res, 1);
       EXPECT_EQ(o.fix_flyasistant, 1);
       EXPECT_EQ(o.load_edited_level, 1);
       EXPECT_EQ(o.text_output_to_console, 1);
       EXPECT_EQ(o.debugafterload, 0);
       // -1 is what is left when no regression mode was chosen; the mode 7 row shows it also stays
       // -1 for a number the parser does not take.
       EXPECT_EQ(o.mode_test_regressions, -1);
       EXPECT_EQ(o.log_level, "Info");
       EXPECT_EQ(o.memimages_path, "../velkor/memimages/");
       // With no arguments the parser records the implied release option itself, as if
       // "--mode_release_game" had been typed.
       EXPECT_EQ(CommandLineOptionVector, std::vector<std::string>{"--mode_release_game"});
     }},
    {"NetworkAloneSuppressesReleaseGroup",
     {"--network"},
     [](const CommandLineOptionSet& o) {
       // An option outside the release group is enough to stop release mode being implied;
       // auto_change_res is still on, text_output_to_console is not.
       EXPECT_EQ(o.network, 1);
       EXPECT_EQ(o.auto_change_res, 1);
       EXPECT_EQ(o.text_output_to_console, 0);
       EXPECT_EQ(o.mode_release_game, 0);
     }},
    {"PlayingGroup",
     {"--mode_playing_game"},
     [](const CommandLineOptionSet& o) {
       EXPECT_EQ(o.detect_dword_a, 1);
       EXPECT_EQ(o.interval_save, 1);
       EXPECT_EQ(o.debugafterload, 1);
       EXPECT_EQ(o.show_debug_messages1, 1);
       EXPECT_EQ(o.mode_release_game, 0);
     }},
    {"DebugGroup",
     {"--mode_debug_onstart"},
     [](const CommandLineOptionSet& o) {
       EXPECT_EQ(o.copy_skip_config, 1);
       EXPECT_EQ(o.test_regression, 1);
       EXPECT_EQ(o.off_pause_5, 1);
       EXPECT_EQ(o.mouse_off2, 1);
       EXPECT_EQ(o.text_output_to_console, 0);
     }},
    {"LaterOptionWinsHideAfterMode",
     {"--mode_playing_game", "--hide_graphics"},
     [](const CommandLineOptionSet& o) { EXPECT_EQ(o.hide_graphics, 1); }},
    {"LaterOptionWinsModeAfterHide",
     {"--hide_graphics", "--mode_playing_game"},
     [](const CommandLineOptionSet& o) { EXPECT_EQ(o.hide_graphics, 0); }},
    {"RegressionMode0",
     {"--mode_test_regressions", "0"},
     [](const CommandLineOptionSet& o) {
       EXPECT_EQ(o.mode_test_regressions, 0);
       EXPECT_EQ(o.hide_graphics, 1);
       EXPECT_EQ(o.test_regression, 1);
       EXPECT_EQ(o.copy_skip_config, 1);
       EXPECT_EQ(o.mode_release_game, 0);
     }},
    {"RegressionMode65536ActsAs0",
     {"--mode_test_regressions", "65536"},
     [](const CommandLineOptionSet& o) {
       // 65536 is 0x10000, so keeping only its low 16 bits, as set_level does below with 70000
       // becoming 70000 - 65536 = 4464, gives 0 and the mode 0 group.
       EXPECT_EQ(o.mode_test_regressions, 0);
       EXPECT_EQ(o.hide_graphics, 1);
     }},
    {"RegressionMode2",
     {"--mode_test_regressions", "2"},
     [](const CommandLineOptionSet& o) {
       EXPECT_EQ(o.mode_test_regressions, 2);
       EXPECT_EQ(o.debugafterload, 0);
       EXPECT_EQ(o.disable_graphics_enhance, 1);
       EXPECT_EQ(o.kill_move_and_rotation, 1);
       EXPECT_EQ(o.fix_mouse, 1);
     }},
    {"RegressionMode3",
     {"--mode_test_regressions", "3"},
     [](const CommandLineOptionSet& o) {
       EXPECT_EQ(o.mode_test_regressions, 3);
       EXPECT_EQ(o.debugafterload, 1);
     }},
    {"RegressionMode7ChangesNothing",
     {"--mode_test_regressions", "7"},
     [](const CommandLineOptionSet& o) {
       EXPECT_EQ(o.mode_test_regressions, -1);
       EXPECT_EQ(o.fix_mouse, 0);
       EXPECT_EQ(o.mode_release_game, 0);
     }},
    {"SetLevelKeepsLow16Bits",
     {"--set_level", "70000"},
     [](const CommandLineOptionSet& o) { EXPECT_EQ(o.set_level, 4464); }},
    {"NegativeMaxStepsKeepsDefault",
     {"--set_max_regressions_steps", "-5"},
     [](const CommandLineOptionSet& o) { EXPECT_EQ(o.set_max_regressions_steps, 0); }},
    {"MaxStepsTaken",
     {"--set_max_regressions_steps", "12"},
     [](const CommandLineOptionSet& o) { EXPECT_EQ(o.set_max_regressions_steps, 12); }},
    {"AtoiTakesLeadingDigits",
     {"--net_delay", "12abc", "--net_jitter", "abc", "--quit_after", "99999999999"},
     [](const CommandLineOptionSet& o) {
       // "12abc" keeps its leading 12, "abc" has no digits and gives 0, and 99999999999, past the
       // int range, is expected to end at INT32_MAX rather than wrap.
       EXPECT_EQ(o.net_delay, 12);
       EXPECT_EQ(o.net_jitter, 0);
       EXPECT_EQ(o.quit_after, INT32_MAX);
     }},
    {"ValueIsNeverReadAsOption",
     {"--record_file", "--hide_graphics"},
     [](const CommandLineOptionSet& o) {
       // The word after --record_file is taken as its value even when it looks like an option, so
       // --hide_graphics here is never parsed as a switch.
       EXPECT_EQ(o.record_file, "--hide_graphics");
       EXPECT_EQ(o.hide_graphics, 0);
     }},
    {"WordsAreCaseSensitive",
     {"--Network", "--HIDE_GRAPHICS"},
     [](const CommandLineOptionSet& o) {
       EXPECT_EQ(o.network, 0);
       EXPECT_EQ(o.hide_graphics, 0);
       // Words that differ from an option only in letter case are not recognized, and since
       // nothing was recognized, release mode is still implied.
       EXPECT_EQ(o.mode_release_game, 1);
     }},
    {"ShortLogLevelAndStrings",
     {"-l", "debug", "--config_file_path", "/tmp/c.json", "--custom_level", "x.kvx", "--play_file",
      "p", "--record_file", "r", "--memimages_path", "m"},
     [](const CommandLineOptionSet& o) {
       EXPECT_EQ(o.log_level, "debug");
       EXPECT_EQ(o.config_file_path, "/tmp/c.json");
       EXPECT_EQ(o.custom_level, "x.kvx");
       EXPECT_EQ(o.play_file, "p");
       EXPECT_EQ(o.record_file, "r");
       EXPECT_EQ(o.memimages_path, "m");
     }},
    {"NegativeSwitches",
     {"--no_alternative_gamespeed_control", "--no_analyze_entity"},
     [](const CommandLineOptionSet& o) {
       EXPECT_EQ(o.alternative_gamespeed_control, 0);
       EXPECT_EQ(o.analyze_entity, 0);
     }},
    {"EveryParseStartsFromDefaults",
     {"--set_level", "3"},
     [](const CommandLineOptionSet& o) {
       EXPECT_EQ(o.hide_graphics, 0);
       EXPECT_EQ(o.set_level, 3);
     }},
};

class OptionTable : public testing::TestWithParam<OptionCase> {};

// The first Parse sets hide_graphics and set_level 9, which rows such as
// EveryParseStartsFromDefaults expect to be gone after the second Parse.
TEST_P(OptionTable, SetsMembers) {
  Parse({"--hide_graphics", "--set_level", "9"});  // leftovers a fresh parse must clear
  Parse(GetParam().args);
  GetParam().check(CommandLineOptions);
}

// Each row's name becomes the last part of the test name, as in
// Options/OptionTable.SetsMembers/PlayingGroup.
INSTANTIATE_TEST_SUITE_P(Options, OptionTable, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Options read with stoi must throw BadOptionValue for "abc", carrying the option word and a
// message that keeps the stoi error text.
TEST(OptionErrors, NonNumericStoiValueNamesTheOption) {
  for (const char* option : {"--set_level", "--mode_test_regressions", "--mode_test_save_index"}) {
    try {
      Parse({option, "abc"});
      ADD_FAILURE() << option << " accepted a non-number";
    } catch (const BadOptionValue& e) {
      EXPECT_EQ(e.option(), option);
      EXPECT_NE(std::string(e.what()).find("invalid stoi argument"), std::string::npos);
    }
  }
}

// Each list ends with an option that needs a value, standing alone, after a switch or after a
// finished pair; MissingOptionValue must name that last word, the short -l included.
TEST(OptionErrors, ValueOptionGivenLastNamesTheOption) {
  const std::vector<std::vector<std::string>> cases = {{"--log_level"},
                                                       {"--network", "--log_level"},
                                                       {"--hide_graphics", "-l"},
                                                       {"--set_level"},
                                                       {"--record_file", "x", "--play_file"}};
  for (const auto& args : cases) {
    try {
      Parse(args);
      ADD_FAILURE() << args.back() << " given last was accepted";
    } catch (const MissingOptionValue& e) {
      EXPECT_EQ(e.option(), args.back());
    }
  }
}

// 70000 fits an int and is only cut to 16 bits, but 99999999999 does not fit, so stoi fails; the
// second check passes only if OptionValueOutOfRange is caught as std::out_of_range, so it must
// derive from it.
TEST(OptionErrors, OutOfRangeStoiValueNamesTheOption) {
  EXPECT_THROW(Parse({"--set_level", "99999999999"}), OptionValueOutOfRange);
  EXPECT_THROW(Parse({"--set_level", "99999999999"}), std::out_of_range);
}

// "server" is no option word at all, and OptionTakesValue answers false for it just as for a
// switch.
TEST(OptionWords, ValueTakingOptionsAreKnown) {
  EXPECT_TRUE(OptionTakesValue("--record_file"));
  EXPECT_TRUE(OptionTakesValue("-l"));
  EXPECT_TRUE(OptionTakesValue("--net_delay"));
  EXPECT_FALSE(OptionTakesValue("--network"));
  EXPECT_FALSE(OptionTakesValue("server"));
}

}  // namespace
