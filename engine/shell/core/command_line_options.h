#pragma once
// The game's "--" options (CommandLineOptions) and the four 1995 mode flag bytes.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct CommandLineOptionSet {
  // Mode flags: set by their options, never read apart from the groups they switch.
  uint8_t mode_release_game = 0;
  uint8_t mode_playing_game = 0;
  uint8_t mode_debug_onstart = 0;
  uint8_t network = 0;
  int32_t mode_test_regressions = -1;
  int32_t mode_test_save_index = -1;
  uint8_t network_debug = 0;
  uint8_t auto_test = 0;
  int32_t net_delay = 0;
  int32_t net_jitter = 0;
  int32_t net_stall = 0;
  int32_t net_stall_every = 0;
  int32_t net_kill_after = 0;
  int32_t quit_after = 0;
  int32_t auto_test_matches = 1;
  int32_t auto_test_match_seconds = 0;
  int32_t auto_test_players = 2;
  int32_t auto_test_mp_level = -1;
  uint8_t alternative_gamespeed_control = 1;
  uint8_t analyze_entity = 1;
  uint8_t auto_change_res = 0;
  uint8_t copy_skip_config = 0;
  uint8_t debug_sequences = 0;
  uint8_t debug_sequences2 = 0;
  uint8_t detect_dword_a = 0;
  uint8_t disable_graphics_enhance = 0;
  uint8_t fix_flyasistant = 0;
  uint8_t fix_mouse = 0;
  uint8_t interval_save = 0;
  uint8_t all_spells = 0;
  uint8_t load_edited_level = 0;
  uint8_t mouse_off = 0;
  uint8_t mouse_off2 = 0;
  uint8_t move_player = 0;
  uint8_t no_show_new_procedures = 1;
  uint8_t off_pause_5 = 0;
  uint8_t right_button = 0;
  uint8_t test_regression = 0;
  uint8_t test_renderers = 0;
  uint8_t debugafterload = 0;
  uint8_t graphics_debug = 0;
  uint8_t hide_graphics = 0;
  uint8_t rotate_player = 0;
  uint8_t set_objective = 0;
  uint8_t test_network_chng1 = 0;
  uint8_t show_debug_messages1 = 0;
  uint8_t show_debug_show_perifery = 0;
  uint8_t text_output_to_console = 0;
  uint8_t state_monitor = 0;
  uint8_t enable_in_game_debug = 0;
  uint8_t kill_move_and_rotation = 0;
  std::string memimages_path = "../velkor/memimages/";
  std::string config_file_path;
  int16_t set_level = -1;
  int32_t set_max_regressions_steps = 0;
  std::string custom_level;
  std::string log_level = "Info";
  std::string record_file;
  std::string play_file;
};

extern CommandLineOptionSet CommandLineOptions;

// The 1995 mode flag bytes (not part of the game-state block).
extern uint8_t GameModeFlags[4];

// The option vector: argv[1..] in order, plus the mode word appended when none is given.
extern std::vector<std::string> CommandLineOptionVector;

// Resets every option to its default, builds the option vector and applies it.
// A value that std::stoi cannot take throws BadOptionValue (a std::invalid_argument or, for
// a value out of range, an OptionValueOutOfRange: a std::out_of_range), naming the option;
// a value option given last, with no value after it, throws MissingOptionValue.
void ParseCommandLineOptions(int argc, char** argv);
void ApplyCommandLineOptions();

// An option error of the standard kind `Base` that carries the option word.
template <class Base>
class OptionError : public Base {
 public:
  OptionError(const std::string& option, const std::string& what) : Base(what), option_(option) {}
  const std::string& option() const { return option_; }

 private:
  std::string option_;
};

// Which option had a value that is not a number.
class BadOptionValue : public OptionError<std::invalid_argument> {
 public:
  BadOptionValue(const std::string& option, const std::string& value);
};

// mend: the 1995 order appends the mode word before the walk, so a value option given last
// took "--mode_release_game" as its value and the release group was skipped.
class MissingOptionValue : public OptionError<std::invalid_argument> {
 public:
  explicit MissingOptionValue(const std::string& option);
};

class OptionValueOutOfRange : public OptionError<std::out_of_range> {
 public:
  OptionValueOutOfRange(const std::string& option, const std::string& value);
};

// True when `word` is a "--" option that takes the next argument as its value; the 1995
// word parser skips such values so that "--record_file server" starts no server.
bool OptionTakesValue(const std::string& word);

// atoi's rules (leading blanks, optional sign, leading digits, 0 when there are none), but
// saturating at the int32 limits where atoi itself would be undefined.
int32_t AtoiSaturated(const char* text);
