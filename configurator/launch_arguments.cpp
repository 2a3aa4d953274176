#include "configurator/launch_arguments.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

namespace {

constexpr std::string_view kCustomLevel = "--custom_level";
constexpr std::string_view kSetLevel = "--set_level";
constexpr std::string_view kRecordFile = "--record_file";
constexpr std::string_view kPlayFile = "--play_file";
constexpr std::string_view kLogLevel = "--log_level";
constexpr std::string_view kInGameDebug = "--enable_in_game_debug";

// Only the blank itself separates the words of a saved line (not tabs).
constexpr char kBlank = ' ';

void AppendPiece(std::string& line, std::string_view piece) {
  if (!line.empty()) {
    line += kBlank;
  }
  line += piece;
}

std::string Quoted(std::string_view path) {
  // kept: no escaping; a path holding a double quote is passed as it stands
  return "\"" + std::string(path) + "\"";
}

// A decimal int as the C library reads one: leading white space, a sign, digits up to the
// first other character. None without digits or on overflow.
std::optional<int> ParseDecimal(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(begin, &end, 10);
  if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// Erases the first occurrence of a value option and its value (quoted or one word).
void EraseValueOption(std::string& text, std::string_view option) {
  const std::size_t begin = text.find(option);
  if (begin == std::string::npos) {
    return;
  }
  std::size_t end = begin + option.size();
  if (end < text.size()) {
    const std::size_t value = text.find_first_not_of(kBlank, end);
    if (value == std::string::npos) {
      end = text.size();
    } else if (text[value] == '"') {
      const std::size_t close = text.find('"', value + 1);
      end = close == std::string::npos ? text.size() : close + 1;
    } else {
      end = std::min(text.find(kBlank, value), text.size());
    }
  }
  text.erase(begin, end - begin);
}

// Drops blanks at the start and one at the end, and collapses blank runs, outside double
// quotes only.
std::string NormaliseBlanks(const std::string& text) {
  std::string out;
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
    }
    // mend: blank runs inside quotes are part of a path and stay as typed
    if (c == kBlank && !quoted && (out.empty() || out.back() == kBlank)) {
      continue;
    }
    out += c;
  }
  if (!quoted && !out.empty() && out.back() == kBlank) {
    out.pop_back();
  }
  return out;
}

std::string TrimmedBothEnds(const std::string& text) {
  constexpr const char* kWhite = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kWhite);
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kWhite) - first + 1);
}

}  // namespace

std::string ExtractOptionValue(std::string_view text, std::string_view option) {
  const std::size_t found = text.find(option);  // kept: a substring match, the first one
  if (found == std::string_view::npos) {
    return {};
  }
  const std::size_t value = text.find_first_not_of(kBlank, found + option.size());
  if (value == std::string_view::npos) {
    return {};
  }
  if (text[value] == '"') {
    const std::size_t close = text.find('"', value + 1);
    return std::string(text.substr(
        value + 1, close == std::string_view::npos ? std::string_view::npos : close - value - 1));
  }
  const std::size_t end = text.find(kBlank, value);
  return std::string(
      text.substr(value, end == std::string_view::npos ? std::string_view::npos : end - value));
}

std::string RemoveKnownOptions(std::string text) {
  const std::size_t flag = text.find(kInGameDebug);
  if (flag != std::string::npos) {
    text.erase(flag, kInGameDebug.size());
  }
  for (const std::string_view option :
       {kCustomLevel, kSetLevel, kRecordFile, kPlayFile, kLogLevel}) {
    EraseValueOption(text, option);
  }
  return NormaliseBlanks(text);
}

std::string BuildCommandLine(const LaunchOptionsState& state) {
  std::string line;
  if (!state.customArguments.empty()) {
    AppendPiece(line, state.customArguments);
  }
  if (state.setLevel) {
    // kept: Set Level wins; the custom level path is not passed while it is checked
    AppendPiece(line, std::string(kSetLevel) + kBlank + std::to_string(state.level));
  } else if (!state.customMap.empty()) {
    AppendPiece(line, std::string(kCustomLevel) + kBlank + Quoted(state.customMap));
  }
  if (!state.recordingFile.empty()) {
    const std::string_view option = state.record ? kRecordFile : kPlayFile;
    AppendPiece(line, std::string(option) + kBlank + Quoted(state.recordingFile));
  }
  if (state.logLevel != "Info") {
    // mend: the item "Warning" is passed as "Warn", the word the game's levels are named by
    AppendPiece(line, std::string(kLogLevel) + kBlank +
                          (state.logLevel == "Warning" ? std::string("Warn") : state.logLevel));
  }
  if (state.inGameDebug) {
    AppendPiece(line, kInGameDebug);
  }
  return line;
}

void ApplyLaunchArguments(std::string_view arguments, LaunchOptionsState& state) {
  if (std::string map = ExtractOptionValue(arguments, kCustomLevel); !map.empty()) {
    state.customMap = std::move(map);
  }
  if (const std::string level = ExtractOptionValue(arguments, kSetLevel); !level.empty()) {
    state.setLevel = true;
    // kept: a word that is no number leaves the spin control as it was
    if (const std::optional<int> value = ParseDecimal(level)) {
      // The spin control holds values only within its range.
      state.level = std::clamp(*value, kMinLevel, kMaxLevel);
    }
  }
  std::string record = ExtractOptionValue(arguments, kRecordFile);
  std::string play = ExtractOptionValue(arguments, kPlayFile);
  if (!record.empty()) {
    state.record = true;  // kept: a record file beats a play file
    state.recordingFile = std::move(record);
  } else if (!play.empty()) {
    state.record = false;
    state.recordingFile = std::move(play);
  }
  if (const std::string word = ExtractOptionValue(arguments, kLogLevel); !word.empty()) {
    // kept: a word the choice does not hold is dropped; "Warn", which this program now
    // writes, and the older "Warning" both select "Warning"
    for (const char* item : kLogLevelItems) {
      if (EqualsIgnoringAsciiCase(word, item) ||
          (std::string_view(item) == "Warning" && EqualsIgnoringAsciiCase(word, "Warn"))) {
        state.logLevel = item;
      }
    }
  }
  if (arguments.find(kInGameDebug) != std::string_view::npos) {
    state.inGameDebug = true;
  }
  if (std::string rest = RemoveKnownOptions(std::string(arguments)); !rest.empty()) {
    state.customArguments = std::move(rest);
  }
}

std::vector<std::string> SplitLaunchArguments(std::string_view line) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArgument) {
        arguments.push_back(std::move(current));
        current.clear();
        inArgument = false;
      }
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) {
    arguments.push_back(std::move(current));
  }
  return arguments;
}

std::vector<std::string> MultiplayerArguments(const Config::Settings::Multiplayer& multiplayer,
                                              NetworkRole role) {
  // mend: built field by field instead of as one line to split, so an address such as
  // "1.2.3.4 --set_level 5" or a path holding a double quote stays one argument
  std::vector<std::string> arguments;
  if (!multiplayer.recordPlayFile.empty()) {
    arguments.insert(arguments.end(), {std::string(kRecordFile), multiplayer.recordPlayFile});
  }
  if (multiplayer.debug) {
    arguments.emplace_back("--network_debug");
  }
  if (role == NetworkRole::Host) {
    arguments.insert(arguments.end(),
                     {"--network", "server", std::to_string(multiplayer.serverPort)});
  } else {
    // The saved address keeps a leading blank as typed; the game gets it without, as the
    // splitting of the old one-line command did.
    arguments.insert(
        arguments.end(),
        {"--network", "client", TrimmedBothEnds(multiplayer.clientServerIp),
         std::to_string(multiplayer.clientServerPort), std::to_string(multiplayer.clientPort)});
  }
  return arguments;
}
