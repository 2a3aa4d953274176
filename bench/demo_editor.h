#pragma once
// The demo tree and the engine made ready on it as the editor's program makes it, once for a
// benchmark program's whole run.
#include <filesystem>
#include <fstream>

#include "editor/editor_main.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/process_state.h"
#include "tests/support/demo_tree.h"
#include "tests/support/temp_dir.h"

struct DemoEditor {
  DemoEditor() {
    const std::filesystem::path home = dir.path();
    WriteDemoTree(home / "demo", BuildDemoTree());
    std::filesystem::create_directories(home / "velkor");
    std::ofstream(home / "velkor" / "config.json") << DemoConfigJson(home / "demo");
    ScopedEnv homeVariable("HOME", home.c_str());
    AllocateProcessBuffers();
    LoadConfig();
    PrepareEditorEngine();
  }
  TempDir dir;
};

inline DemoEditor& Editor() {
  static DemoEditor editor;
  return editor;
}
