/*
 * Turns the argument words after argv[0] into the fields of CommandLineOptions.
 * ParseCommandLineOptions resets the options and copies argv into CommandLineOptionVector.
 * ApplyCommandLineOptions then rejects a value option left last, appends the release mode word
 * when no mode word appears, and walks the vector in order. Each word is looked up in
 * kOptionWords, and its entry's kind says whether it takes the next word as its value and how the
 * field is written; words not in the table are skipped. Because the walk runs in order, a later
 * option or mode group overwrites what an earlier one set.
 */
#include "engine/shell/core/command_line_options.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

// The one option set that every parse resets and fills; other code reads its fields.
CommandLineOptionSet CommandLineOptions;
uint8_t GameModeFlags[4] = {};
std::vector<std::string> CommandLineOptionVector;

BadOptionValue::BadOptionValue(const std::string& option, const std::string& value)
    : OptionError(option, "invalid stoi argument: option " + option + " has the value \"" + value +
                              "\", which is not a number") {}

MissingOptionValue::MissingOptionValue(const std::string& option)
    : OptionError(option, "option " + option + " needs a value") {}

OptionValueOutOfRange::OptionValueOutOfRange(const std::string& option, const std::string& value)
    : OptionError(option, "stoi argument out of range: option " + option + " has the value \"" +
                              value + "\"") {}

// strtoll applies atoi's parsing and returns the long long limit on overflow, which the two tests
// then clamp: "5000000000" gives INT32_MAX, "-5000000000" gives INT32_MIN, and "abc" gives 0 with
// no error.
int32_t AtoiSaturated(const char* text) {
  errno = 0;
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > INT32_MAX) {
    return INT32_MAX;
  }
  if (value < INT32_MIN) {
    return INT32_MIN;
  }
  return static_cast<int32_t>(value);
}

namespace {

using Options = CommandLineOptionSet;
using FlagMember = uint8_t Options::*;
using IntMember = int32_t Options::*;
using StringMember = std::string Options::*;

// How a matched word acts. SetFlag and ClearFlag write 1 or 0, Mode sets its flag and its group,
// Atoi and Stoi parse the next word into an int32 field, and String copies it. The last three
// parse it with std::stoi for their own fixed fields.
enum class Kind {
  SetFlag,
  ClearFlag,
  Atoi,
  Stoi,
  String,
  Mode,
  TestRegressions,
  SetLevel,
  MaxSteps
};

// One table entry: the word, its kind, and the member pointer that its kind writes; the other
// pointers stay null.
struct OptionWord {
  std::string_view word;
  Kind kind;
  FlagMember flag = nullptr;
  IntMember number = nullptr;
  StringMember text = nullptr;
};

// Each builder fills only the member pointer its kind uses: flag for SetFlag, ClearFlag and Mode,
// number for Atoi and Stoi, text for String.
constexpr OptionWord Flag(std::string_view w, FlagMember m) { return {w, Kind::SetFlag, m}; }
constexpr OptionWord Clear(std::string_view w, FlagMember m) { return {w, Kind::ClearFlag, m}; }
constexpr OptionWord Atoi(std::string_view w, IntMember m) { return {w, Kind::Atoi, nullptr, m}; }
constexpr OptionWord Stoi(std::string_view w, IntMember m) { return {w, Kind::Stoi, nullptr, m}; }
constexpr OptionWord Text(std::string_view w, StringMember m) {
  return {w, Kind::String, nullptr, nullptr, m};
}
constexpr OptionWord Mode(std::string_view w, FlagMember m) { return {w, Kind::Mode, m}; }

// In the order in which an argument is compared; the first match acts.
const std::array kOptionWords = {
    Mode("--mode_release_game", &Options::mode_release_game),
    Mode("--mode_playing_game", &Options::mode_playing_game),
    Mode("--mode_debug_onstart", &Options::mode_debug_onstart),
    Mode("--network", &Options::network),
    OptionWord{"--mode_test_regressions", Kind::TestRegressions},
    Stoi("--mode_test_save_index", &Options::mode_test_save_index),
    Flag("--network_debug", &Options::network_debug),
    Flag("--auto_test", &Options::auto_test),
    Atoi("--net_delay", &Options::net_delay),
    Atoi("--net_jitter", &Options::net_jitter),
    Atoi("--net_stall", &Options::net_stall),
    Atoi("--net_stall_every", &Options::net_stall_every),
    Atoi("--net_kill_after", &Options::net_kill_after),
    Atoi("--quit_after", &Options::quit_after),
    Atoi("--auto_test_matches", &Options::auto_test_matches),
    Atoi("--auto_test_match_seconds", &Options::auto_test_match_seconds),
    Atoi("--auto_test_players", &Options::auto_test_players),
    Atoi("--auto_test_mp_level", &Options::auto_test_mp_level),
    Clear("--no_alternative_gamespeed_control", &Options::alternative_gamespeed_control),
    Clear("--no_analyze_entity", &Options::analyze_entity),
    Flag("--auto_change_res", &Options::auto_change_res),
    Flag("--copy_skip_config", &Options::copy_skip_config),
    Flag("--debug_sequences", &Options::debug_sequences),
    Flag("--debug_sequences2", &Options::debug_sequences2),
    Flag("--detect_dword_a", &Options::detect_dword_a),
    Flag("--disable_graphics_enhance", &Options::disable_graphics_enhance),
    Flag("--fix_flyasistant", &Options::fix_flyasistant),
    Flag("--fix_mouse", &Options::fix_mouse),
    Flag("--interval_save", &Options::interval_save),
    Flag("--all_spells", &Options::all_spells),
    Flag("--load_edited_level", &Options::load_edited_level),
    Flag("--mouse_off", &Options::mouse_off),
    Flag("--mouse_off2", &Options::mouse_off2),
    Flag("--move_player", &Options::move_player),
    Flag("--no_show_new_procedures", &Options::no_show_new_procedures),
    Flag("--off_pause_5", &Options::off_pause_5),
    Flag("--right_button", &Options::right_button),
    Flag("--test_regression", &Options::test_regression),
    Flag("--test_renderers", &Options::test_renderers),
    Flag("--debugafterload", &Options::debugafterload),
    Flag("--graphics_debug", &Options::graphics_debug),
    Flag("--hide_graphics", &Options::hide_graphics),
    Flag("--rotate_player", &Options::rotate_player),
    Flag("--set_objective", &Options::set_objective),
    Flag("--test_network_chng1", &Options::test_network_chng1),
    Flag("--show_debug_messages1", &Options::show_debug_messages1),
    Flag("--show_debug_show_perifery", &Options::show_debug_show_perifery),
    Flag("--text_output_to_console", &Options::text_output_to_console),
    Flag("--state_monitor", &Options::state_monitor),
    Flag("--enable_in_game_debug", &Options::enable_in_game_debug),
    Flag("--kill_move_and_rotation", &Options::kill_move_and_rotation),
    Text("--memimages_path", &Options::memimages_path),
    Text("--config_file_path", &Options::config_file_path),
    OptionWord{"--set_level", Kind::SetLevel},
    OptionWord{"--set_max_regressions_steps", Kind::MaxSteps},
    Text("--custom_level", &Options::custom_level),
    Text("-l", &Options::log_level),
    Text("--log_level", &Options::log_level),
    Text("--record_file", &Options::record_file),
    Text("--play_file", &Options::play_file),
};

// The kinds that consume the next argument. A Mode, SetFlag or ClearFlag word never does, so the
// word after it is looked up as an option of its own.
bool TakesValue(Kind kind) {
  switch (kind) {
    case Kind::Atoi:
    case Kind::Stoi:
    case Kind::String:
    case Kind::TestRegressions:
    case Kind::SetLevel:
    case Kind::MaxSteps:
      return true;
    default:
      return false;
  }
}

// std::stoi accepts leading blanks and ignores trailing characters ("12abc" gives 12). Only a
// value with no leading number, or one outside int, reaches the two handlers, which rethrow with
// the option word attached.
int32_t StoiOf(std::string_view option, const std::string& value) {
  try {
    return std::stoi(value);
  } catch (const std::invalid_argument&) {
    throw BadOptionValue(std::string(option), value);
  } catch (const std::out_of_range&) {
    throw OptionValueOutOfRange(std::string(option), value);
  }
}

// Sets the mode's own flag, then its group. A group writes only the fields it lists, so fields set
// by another group or option stay. Example: with "--hide_graphics" alone, the release word is
// appended and applied last, which puts hide_graphics back to 0.
void ApplyModeGroup(FlagMember mode) {
  Options& o = CommandLineOptions;
  o.*mode = 1;
  if (mode == &Options::mode_release_game) {
    o.no_show_new_procedures = o.auto_change_res = o.fix_flyasistant = o.load_edited_level =
        o.text_output_to_console = 1;
    o.debugafterload = o.hide_graphics = 0;
  } else if (mode == &Options::mode_playing_game) {
    o.detect_dword_a = o.auto_change_res = o.interval_save = o.fix_flyasistant =
        o.load_edited_level = o.debugafterload = o.text_output_to_console = o.show_debug_messages1 =
            1;
    o.hide_graphics = 0;
  } else if (mode == &Options::mode_debug_onstart) {
    o.detect_dword_a = o.copy_skip_config = o.test_regression = o.fix_mouse = o.mouse_off2 =
        o.off_pause_5 = o.debugafterload = 1;
    o.hide_graphics = 0;
  } else if (mode == &Options::network) {
    // --network adds only auto_change_res to its own flag.
    o.auto_change_res = 1;
  }
}

// The regression-test modes are chosen by the low 16 bits of the value.
void ApplyTestRegressionsMode(int32_t value) {
  Options& o = CommandLineOptions;
  const uint16_t mode = static_cast<uint16_t>(value);
  // Example: 65537 gives mode 1. -1 gives 65535, which is over 3 and changes nothing, not even the
  // shared fields below.
  if (mode > 3) {
    return;
  }
  // Mode 0 stores 0 and hides graphics. Modes 1 to 3 store the mode, show graphics and set the
  // sequence and movement fields; mode 2 alone leaves debugafterload as it was.
  if (mode == 0) {
    o.mode_test_regressions = 0;
    o.no_show_new_procedures = o.off_pause_5 = o.detect_dword_a = o.test_regression =
        o.hide_graphics = 1;
  } else {
    o.mode_test_regressions = mode;
    if (mode != 2) {
      o.debugafterload = 1;
    }
    o.off_pause_5 = o.debug_sequences2 = o.detect_dword_a = o.disable_graphics_enhance =
        o.kill_move_and_rotation = 1;
    o.hide_graphics = 0;
  }
  // Every accepted mode, 0 to 3, ends by setting these three.
  o.mouse_off2 = o.fix_mouse = o.copy_skip_config = 1;
}

// Writes one option into CommandLineOptions. `value` is null for the kinds TakesValue rejects and
// points at the next argument otherwise.
void ApplyOption(const OptionWord& option, const std::string* value) {
  Options& o = CommandLineOptions;
  switch (option.kind) {
    case Kind::SetFlag:
      o.*option.flag = 1;
      break;
    case Kind::ClearFlag:
      o.*option.flag = 0;
      break;
    case Kind::Mode:
      ApplyModeGroup(option.flag);
      break;
    // An Atoi kind never throws: a non-number becomes 0 and a huge value is clamped.
    case Kind::Atoi:
      o.*option.number = AtoiSaturated(value->c_str());
      break;
    case Kind::Stoi:
      o.*option.number = StoiOf(option.word, *value);
      break;
    case Kind::String:
      o.*option.text = *value;
      break;
    case Kind::TestRegressions:
      ApplyTestRegressionsMode(StoiOf(option.word, *value));
      break;
    case Kind::SetLevel:
      // The int from stoi is cut to 16 bits, so 70000 becomes 4464.
      o.set_level = static_cast<int16_t>(StoiOf(option.word, *value));
      break;
    case Kind::MaxSteps: {
      const int32_t steps = StoiOf(option.word, *value);
      // A negative step count is ignored, so the default or an earlier value stays.
      if (steps >= 0) {
        o.set_max_regressions_steps = steps;
      }
      break;
    }
  }
}

// Linear search in table order. Values and unknown words match no entry and give null.
const OptionWord* FindOptionWord(const std::string& word) {
  for (const auto& option : kOptionWords) {
    if (option.word == word) {
      return &option;
    }
  }
  return nullptr;
}

}  // namespace

// False for unknown words as well as for flag and mode words.
bool OptionTakesValue(const std::string& word) {
  const OptionWord* option = FindOptionWord(word);
  return option && TakesValue(option->kind);
}

// Starts from the defaults each time, so a second call keeps nothing from the first. A null argv
// entry becomes an empty word, which matches nothing.
void ParseCommandLineOptions(int argc, char** argv) {
  CommandLineOptions = CommandLineOptionSet{};
  CommandLineOptionVector.clear();
  for (int i = 1; i < argc; ++i) {
    CommandLineOptionVector.emplace_back(argv[i] ? argv[i] : "");
  }
  ApplyCommandLineOptions();
}

void ApplyCommandLineOptions() {
  // The five words that count as a mode; --mode_test_regressions is one of them although it takes
  // a value.
  static constexpr std::string_view kModeWords[] = {"--mode_release_game", "--mode_playing_game",
                                                    "--mode_debug_onstart", "--network",
                                                    "--mode_test_regressions"};
  auto& args = CommandLineOptionVector;
  // The value check looks at the last argument before the mode word is appended. The appended word
  // takes no value, so the walk's ++i below always stays inside the vector. Example: "--net_delay"
  // alone throws rather than read the mode word as its value.
  if (!args.empty()) {
    const OptionWord* last = FindOptionWord(args.back());
    if (last && TakesValue(last->kind)) {
      throw MissingOptionValue(args.back());
    }
  }
  bool modeGiven = false;
  // Any argument equal to a mode word counts, even one the walk later reads as another option's
  // value.
  for (const auto& arg : args) {
    for (auto mode : kModeWords) {
      modeGiven = modeGiven || arg == mode;
    }
  }
  if (!modeGiven) {
    args.emplace_back("--mode_release_game");
  }

  // A value option consumes the following argument whatever it is, even another option word, and
  // the walk resumes after it.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const OptionWord* option = FindOptionWord(args[i]);
    if (!option) {
      continue;
    }
    if (!TakesValue(option->kind)) {
      ApplyOption(*option, nullptr);
      continue;
    }
    ApplyOption(*option, &args[++i]);
  }
}
