#include "tests/support/game_tree.h"

#include <algorithm>
#include <cctype>

namespace {
std::string Cased(std::string name, bool lower) {
  if (lower) std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}
}  // namespace

GameTree::GameTree(const GameTreeOptions& options) {
  const bool lower = options.lowerCaseNames;
  dir_.MakeDir("velkor");
  if (options.gameFolder) {
    dir_.MakeDir("velkor/" + Cased("GLOAMRE", lower));
    if (options.dataMarker) dir_.Write("velkor/" + Cased("GLOAMRE/CDATA/TMAPS0-0.DAT", lower), std::string(16, '\0'));
  }
  if (options.cdFolder) dir_.MakeDir("velkor/" + Cased("CD_Files/DATA", lower));
}

std::string GameTree::root() const { return (dir_.path() / "velkor").string(); }

std::string GameTree::Write(const std::string& relative, const std::string& bytes) const {
  return dir_.Write("velkor/" + relative, bytes);
}
