// Entry of the level editor: options, log, configuration, the engine's start-up steps, the
// editor's screen.
#include "editor/editor_main.h"

int main(int argc, char** argv) { return EditorMain(argc, argv); }
