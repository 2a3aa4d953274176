#pragma once
// The editor's one window and its whole user interface: the level's header and terrain
// fields, the large map view, the entity, stage and variable lists, the file buttons, and
// the entity and stage editors with their selectors, all on the widget kit at fixed places
// of the 1,100 x 800 window. Each pass of the event cycle hands every pending event to the
// widgets, applies what they report to the document, then regenerates the terrain once,
// records one undo step and redraws once, as far as anything changed.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "editor/editor_document.h"
#include "editor/editor_icons.h"
#include "editor/kit/kiss.h"
#include "editor/kit/kiss_widgets.h"
#include "editor/map_views.h"

struct EditorScreenSetup {
  // Where user-levels, the CSV exports and the game program are: the program's own folder.
  std::string folder;
  // The pause at the start of each pass.
  uint32_t passDelayMs = 10;
  // The editor's --config_file_path, which RUN! hands on to the game; "" when it had none.
  std::string configFilePath{};
};

// Opens the kit's window ("VELKOR Editor") and runs the event cycle until EXIT or the window
// is closed: 0; 1 when the kit cannot start (no window then). A map surface that cannot be
// made ends the process with status 1 ("CreateRGBSurface failed: ...").
int EditorScreen(EditorDocument& document, const EditorScreenSetup& setup);

// An owned 512 x 512 RGBA surface.
struct SurfaceFree {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using MapSurface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// The hex fields edit aligned copies of the record's packed fields: the document's words lie
// at odd offsets. A copy is read from the document whenever the document may have changed
// under it and written back after each change of its field.
struct HeaderFieldValues {
  std::array<uint16_t, 12> terrain{};  // SEED ... RkSte
  uint16_t word0 = 0, levelId = 0, word7 = 0, word9 = 0;
  uint8_t byte4 = 0, byte5 = 0, mapType = 0;
  std::array<uint8_t, 8> d9{};
};

// The screen: its widgets, map views and the state of one run. Public, in the kit's plain
// style, so that tests press its widgets where they lie and look at what they show.
struct EditorScreenState {
  EditorScreenState(EditorDocument& document, EditorScreenSetup setup);
  ~EditorScreenState();
  EditorScreenState(const EditorScreenState&) = delete;
  EditorScreenState& operator=(const EditorScreenState&) = delete;

  // Builds the widgets and the map surfaces on the kit (started on `renderer`), its icons
  // recorded in `resources`; false, logged, when a surface cannot be made.
  bool Build(SDL_Renderer* renderer, KissArray* resources);
  // One event of a pass.
  void HandleEvent(const SDL_Event& event);
  // The end of a pass: regeneration, the undo step, the scrollbar's repeat and the redraw.
  void EndPass();
  // The pass's own events, then its end.
  void RunPass();

  EditorDocument& document;
  EditorScreenSetup setup;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<EditorIcons> icons;

  // --- The main window.
  KissWindow mainWindow;
  std::array<KissHexWordField, 12> terrainFields;
  KissHexWordField word0Field, levelIdField, word7Field, word9Field;
  KissHexByteField byte4Field, byte5Field, mapTypeField;
  std::array<KissHexByteField, 8> d9Fields;
  KissNumberSelector levelSelector;
  KissLabel layerLabel;
  std::array<KissSelectButton, 4> layerButtons;
  KissButton undoButton, redoButton;
  KissImageView largeView;
  KissLabel entityTitle, entityColumns, stageTitle, stageColumns, varTitle, varColumns;
  KissTextbox entityList, stageList, varList;
  KissScrollbar entityBar;
  KissButton loadButton, deleteSelectedButton, filterButton, saveButton, csvButton;
  KissButton exitButton, clearButton, runButton;
  KissLabel nameLabel;
  KissEntry nameEntry;
  KissLabel mouseLabel, cellLabel;

  // --- The entity editor.
  KissWindow entityWindow;
  KissLabel entityIndexLabel;
  std::array<KissHexWordField, 10> entityFields;
  KissButton typeSearch, subtypeSearch, modelSearch;
  KissLabel activeLabel, addLabel;
  KissSelectButton activeButton;
  KissButton addButton, brushButton, deleteButton, cleanButton, entityOk;
  KissImageView entityView;

  // --- The stage editor.
  KissWindow stageWindow;
  KissLabel stageIndexLabel;
  KissHexByteField stageKindField;
  std::array<KissHexWordField, 3> stageFields;  // "1D:", " X:", " Y:"
  KissButton stageKindSearch, stageOk;
  KissImageView stageView;

  // --- The selectors.
  KissWindow typeWindow, subtypeWindow, modelWindow, brushWindow, stageKindWindow;
  std::array<KissButton, 16> typeButtons;
  std::array<KissButton, 61> subtypeButtons;
  int subtypeButtonsShown = 0;  // 20 for types 2 and 5, 61 for type 10
  std::array<KissButton, 76> modelButtons;
  std::array<KissButton, kBrushCount> brushButtons;
  std::array<KissButton, kStageKindCount> stageKindButtons;

  // --- The document's values the fields edit.
  HeaderFieldValues header;
  std::array<uint16_t, 10> entityWords{};
  uint8_t stageKind = 0;
  std::array<uint16_t, 3> stageWords{};
  uint16_t levelNumber = 0;

  // --- The list boxes' lines (1,199, 8 and 11 texts, rewritten in place).
  KissArray entityLines{}, stageLines{}, varLines{};
  EditorListLines formatted;

  // --- The map views.
  MapSurface largeSurface, entitySurface, stageSurface;
  int layer = kTileLayer;
  float largeZoom = 1, entityZoom = 4, stageZoom = 4;
  int largeX = 0, largeY = 0, entityX = 0, entityY = 0, stageX = 0, stageY = 0;
  bool selecting = false;
  MapSelectionBox selection;

  // --- The brushes.
  int brush = 0;
  std::vector<BrushOffset> brushOffsets;
  std::minstd_rand brushRandom{1995};

  // --- The pass.
  bool firstPass = true;
  bool quit = false;
  int draw = 1;
  bool terrainChanged = false, entitiesChanged = false, stagesChanged = false;
  bool undoRedoDone = false, dragInProgress = false;
  bool largeViewChanged = false, smallViewsChanged = false;
  int regenerations = 0;  // for the tests: the passes that regenerated

  // The entity and stage the editors show: the document's current ones.
  int CurrentEntity() const { return document.currentEntityLine + 1; }
};

// The offsets of brush `brush` (random brushes draw theirs from `random`).
std::vector<BrushOffset> BrushOffsets(int brush, std::minstd_rand& random);

// Selects every entity (empty slots included) whose cell lies in the rectangle between the
// two cells, inclusive, and clears the others; when none lies inside, the nearest entity to
// the rectangle's centre is selected instead, unless the rectangle is one cell and some
// entity was selected before (then the selection just empties).
void SelectEntitiesInRect(EditorDocument& document, const MapSelectionBox& box);
