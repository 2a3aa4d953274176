/*
 * Runs the editor's screen. It lays out the kit widgets once: the main window with the header
 * fields, the lists and the large map view, plus the entity editor, the stage editor and five
 * pop-up selectors. It then turns each SDL event into edits of the EditorDocument through aligned
 * copies of the header, the current entity and the current stage: the Pull functions copy from the
 * document into those copies, and the Push functions copy back. Flags on EditorScreenState carry
 * what the events of a pass changed to EndPass. EndPass regenerates the terrain, pushes an undo
 * snapshot, redraws the map surfaces and the widgets, and then clears every flag. Build must
 * succeed before RunPass is called; Layout and Actions hold nothing but a reference to the state.
 */
#include "editor/editor_screen.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "editor/run_level.h"
#include "editor/terrain_regeneration.h"
#include "editor/user_level_files.h"
#include "engine/shell/core/hex_text.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_exit.h"

namespace {

constexpr const char* kWindowTitle = "VELKOR Editor";

// The entity and stage editors' windows and the offsets of their parts.
constexpr int kEditorX = 1100 / 2 - 266;
// With these numbers the editors' windows sit at (284, 30), which centres a 532 x 740 window in
// the 1100 x 800 main window.
constexpr int kEditorY = 800 / 2 - 370;
constexpr int kEditorW = 532;
constexpr int kEditorH = 740;
constexpr int kSmallViewX = kEditorX + 6;
constexpr int kSmallViewY = kEditorY + 222;
constexpr int kLargeViewX = 6;
// Places the large view 6 pixels in from the main window's left and bottom edges.
constexpr int kLargeViewY = 800 - kMapViewSize - 6;
constexpr int kSelectorStep = 40;
constexpr int kSelectorMargin = 6;
// The small views open at zoom 4 with the entity or stage at their middle.
constexpr float kSmallZoom = 4;
// CellUnder makes one cell 2 * zoom pixels wide, so at zoom 4 a cell is 8 pixels. This value is
// therefore the number of cells in half a small view, which lets the opening offset put the entity
// or stage at the middle.
constexpr int kHalfSmallView = kMapViewSize / 2 / 8;

// Entity 0 has no line, so the list has 1,199 lines, and line L shows entity L + 1.
constexpr int kEntityLineCount = static_cast<int>(kEditorEntityCount) - 1;
// These are indexes into the ten 16-bit words of an entity as held in entityWords. The building
// model chosen in its selector is stored in the PAR1 word.
constexpr int kTypeWord = 0, kSubtypeWord = 1, kXWord = 2, kYWord = 3, kDisIdWord = 4;
constexpr int kWord10 = 5, kStageTagWord = 6, kPar1Word = 7, kPar2Word = 8, kPar3Word = 9;
constexpr uint16_t kBuildingModel = 45;
constexpr uint16_t kEffectType = 10;

// Each label names the hex field of the same index, and that field edits the word at the same
// index of kTerrainOffsets.
constexpr const char* kTerrainLabels[12] = {
    "SEED:",   "OFFSET:", "RAISE:", "GNARL:", "RIVER:", "LRIVER:",
    "SOURCE:", "SnLin:",  "SnFlt:", "BhLin:", "BhFlt:", "RkSte:"};
constexpr const char* kEntityLabels[10] = {
    "TP:", "ST:", " X:", " Y:", " Z:", "10:", "SG:", "14:", "PR:", "CH:"};
// The empty entries are exactly the types that kTypeIcons pictures (2, 3, 5, 7, 10, 11, 14 and
// 15), so each type button shows either its picture or its hex digit on the face icon.
constexpr const char* kTypeTexts[16] = {"0", "1", "", "", "4", "",  "6", "",
                                        "8", "9", "", "", "C", "D", "",  ""};
// As with the types, the empty entries are the kinds StageKindIconName pictures (0, 3, 5, 7 and
// 8).
constexpr const char* kStageKindTexts[kStageKindCount] = {"", "1", "2", "", "4", "", "6", "", ""};

// The record's packed fields and the aligned copies the hex fields edit, by byte offset: the
// fields lie at odd offsets, where no reference to them may be formed.
template <typename Record, typename Value>
void CopyAt(Record& record, std::size_t offset, Value& value, bool toRecord) {
  // The address is formed from the record's start plus a byte offset and is used only through
  // memcpy, so it needs no alignment.
  auto* at = reinterpret_cast<uint8_t*>(&record) + offset;
  if (toRecord) {
    std::memcpy(at, &value, sizeof value);
  } else {
    std::memcpy(&value, at, sizeof value);
  }
}

// These offsets are measured within TerrainGenParams; CopyHeader adds that struct's own offset in
// LevelRecord.
constexpr std::size_t kTerrainOffsets[12] = {
    offsetof(TerrainGenParams, word_0x2FEE5), offsetof(TerrainGenParams, word_0x2FEE9),
    offsetof(TerrainGenParams, word_0x2FEED), offsetof(TerrainGenParams, word_0x2FEF1),
    offsetof(TerrainGenParams, word_0x2FEF5), offsetof(TerrainGenParams, word_0x2FEF9),
    offsetof(TerrainGenParams, word_0x2FEFD), offsetof(TerrainGenParams, word_0x2FF01),
    offsetof(TerrainGenParams, word_0x2FF05), offsetof(TerrainGenParams, word_0x2FF09),
    offsetof(TerrainGenParams, word_0x2FF0D), offsetof(TerrainGenParams, word_0x2FF11),
};

void CopyHeader(LevelRecord& record, HeaderFieldValues& h, bool toRecord) {
  // RIVER is a 32-bit count; its field edits the low 16 bits, which the record stores first.
  for (std::size_t i = 0; i < h.terrain.size(); ++i) {
    CopyAt(record, offsetof(LevelRecord, terrainGenParams) + kTerrainOffsets[i], h.terrain[i],
           toRecord);
  }
  CopyAt(record, offsetof(LevelRecord, word_2FECE), h.word0, toRecord);
  CopyAt(record, offsetof(LevelRecord, levelID_2FED0), h.levelId, toRecord);
  CopyAt(record, offsetof(LevelRecord, byte_0x2FED2), h.byte4, toRecord);
  CopyAt(record, offsetof(LevelRecord, byte_0x2FED3), h.byte5, toRecord);
  CopyAt(record, offsetof(LevelRecord, MapType), h.mapType, toRecord);
  CopyAt(record, offsetof(LevelRecord, word_0x2FED5), h.word7, toRecord);
  CopyAt(record, offsetof(LevelRecord, word_0x2FED7), h.word9, toRecord);
  // The whole d9 array is copied in one call, sizeof the array's bytes.
  CopyAt(record, offsetof(LevelRecord, array_0x2FED9), h.d9, toRecord);
}

void CopyEntity(LevelThingEntry& entry, std::array<uint16_t, 10>& words, bool toRecord) {
  // The entry is exactly ten 16-bit words, so word i of the array is the i-th word of the entry in
  // record order.
  static_assert(sizeof(LevelThingEntry) == sizeof(words));
  if (toRecord) {
    std::memcpy(&entry, words.data(), sizeof entry);
  } else {
    std::memcpy(words.data(), &entry, sizeof entry);
  }
}

// A button counts as clicked only when the kit reports kKissChanged for this event.
bool Clicked(KissButton& button, const SDL_Event* event, int* draw) {
  return KissButtonEvent(&button, event, draw) == kKissChanged;
}

// Focus moves from the window behind to the opened one; HideWindow below reverses this.
void ShowWindow(KissWindow& window, KissWindow& from) {
  window.visible = 1;
  window.focus = 1;
  from.focus = 0;
}

void HideWindow(KissWindow& window, KissWindow& backTo) {
  window.visible = 0;
  window.focus = 0;
  backTo.focus = 1;
}

// The map cell under a pixel of a view, `from` pixels in from its edge (the views' own
// truncating float conversion).
int CellUnder(int from, float zoom, int offset) {
  // For example, 100 pixels in at zoom 4 with offset 10 gives 100 / 8 + 10 = 22.5, which becomes
  // cell 22. Truncation is toward zero, so a point a fraction below the edge, such as -3 pixels,
  // also falls in cell `offset`.
  const float at = static_cast<float>(from) / (2.0f * zoom) + static_cast<float>(offset);
  // NaN and huge values fail both comparisons and give -1 instead of an undefined float-to-int
  // conversion; a zoom of 0 can produce either. InMap and the label's range test then treat -1 as
  // outside.
  if (!(at > -1e9f && at < 1e9f)) {
    return -1;
  }
  return static_cast<int>(at);
}

// The map is 256 x 256 cells; this check also rejects the -1 from CellUnder.
bool InMap(int cellX, int cellY) { return cellX >= 0 && cellX < 256 && cellY >= 0 && cellY < 256; }

// Only mouse events carry a position. For any other event x and y are left untouched and the
// result is false.
bool MousePosition(const SDL_Event& event, int& x, int& y) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      x = event.motion.x;
      y = event.motion.y;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      x = event.button.x;
      y = event.button.y;
      return true;
    case SDL_MOUSEWHEEL:
      x = event.wheel.mouseX;
      y = event.wheel.mouseY;
      return true;
    default:
      return false;
  }
}

bool Inside(const SDL_Rect& rect, int x, int y) {
  // The right and bottom edges are exclusive.
  return x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
}

// A list box's store of `count` lines, each a 200-byte text the refills write over.
void NewLines(KissArray& lines, int count) {
  // Each line starts as an empty string. The text box refers to these lines, and StoreLines writes
  // over them in place.
  KissArrayNew(&lines);
  for (int i = 0; i < count; ++i) {
    KissArrayAppendString(&lines, "");
  }
}

void StoreLines(KissArray& lines, const EditorListLines& texts) {
  // Text i is written over line i and cut to kKissTextBytes. Lines past texts.size() keep whatever
  // they held before.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (auto* line = static_cast<char*>(KissArrayData(&lines, static_cast<int>(i)))) {
      KissStringCopy(line, kKissTextBytes, texts[i].c_str(), nullptr);
    }
  }
}

void SetLabel(KissLabel& label, const char* text, int* draw) {
  // A redraw is requested only when the text really differs, so pointer motion that stays in one
  // cell does not force a redraw.
  if (std::strcmp(label.text, text) != 0) {
    KissStringCopy(label.text, sizeof label.text, text, nullptr);
    *draw = 1;
  }
}

MapSurface NewMapSurface() {
  // The surface is 32 bits per pixel, so TargetOf can address it as uint32_t with pitch / 4 pixels
  // per row.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, kMapViewSize, kMapViewSize, 32, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) {
    Log().error("CreateRGBSurface failed: {}", SDL_GetError());
    return nullptr;
  }
  return MapSurface(surface);
}

MapViewTarget TargetOf(SDL_Surface* surface) {
  return MapViewTarget{static_cast<uint32_t*>(surface->pixels), surface->pitch / 4};
}

}  // namespace

// Brush numbers follow kBrushIcons: 0 is one cell, 1 is a plus of 5, 3 is a 3 x 3 square, 5 is a
// 21-cell square, and 2, 4 and 6 take 5, 9 and 21 random cells.
std::vector<BrushOffset> BrushOffsets(int brush, std::minstd_rand& random) {
  std::vector<BrushOffset> offsets;
  // The lambda draws offsets in [-reach, reach] on both axes until `count` distinct pairs are
  // held, in draw order. The loop ends because each square holds enough cells: 81 for 5, 121 for 9
  // and 169 for 21.
  const auto randomOffsets = [&](int count, int reach) {
    std::uniform_int_distribution<int> draw(-reach, reach);
    std::set<std::pair<int, int>> taken;
    while (static_cast<int>(offsets.size()) < count) {
      const int dx = draw(random);
      const int dy = draw(random);
      // insert reports false for a pair already drawn, so repeated draws are discarded rather than
      // appended.
      if (taken.insert({dx, dy}).second) {
        offsets.push_back({static_cast<int16_t>(dx), static_cast<int16_t>(dy)});
      }
    }
  };
  switch (brush) {
    case 1:
      offsets = {{-1, 0}, {0, -1}, {0, 0}, {0, 1}, {1, 0}};
      break;
    case 2:
      randomOffsets(5, 4);
      break;
    case 3:
      // dx is the outer loop, so the 9 offsets run column by column from (-1, -1) to (1, 1).
      for (int16_t dx = -1; dx <= 1; ++dx) {
        for (int16_t dy = -1; dy <= 1; ++dy) {
          offsets.push_back({dx, dy});
        }
      }
      break;
    case 4:
      randomOffsets(9, 5);
      break;
    case 5:
      for (int16_t dx = -2; dx <= 2; ++dx) {
        for (int16_t dy = -2; dy <= 2; ++dy) {
          // The four corners are skipped, so 25 - 4 = 21 offsets remain, the same count as the
          // random 21 brush.
          if ((dx == -2 || dx == 2) && (dy == -2 || dy == 2)) {
            continue;  // the 5 x 5 square without its corners
          }
          offsets.push_back({dx, dy});
        }
      }
      break;
    case 6:
      randomOffsets(21, 6);
      break;
    default:
      offsets = {{0, 0}};
      break;
  }
  return offsets;
}

// Replaces the whole selection, entity 0 included, with the entities whose cells lie inside the
// box. The corners are normalised, so a box dragged up or left works the same way, and both edges
// count as inside.
void SelectEntitiesInRect(EditorDocument& document, const MapSelectionBox& box) {
  const int minX = std::min(box.startX, box.endX);
  const int maxX = std::max(box.startX, box.endX);
  const int minY = std::min(box.startY, box.endY);
  const int maxY = std::max(box.startY, box.endY);
  const bool selectedBefore =
      std::any_of(document.EntitySelectedFlags.begin(), document.EntitySelectedFlags.end(),
                  [](uint8_t flag) { return flag != 0; });
  bool any = false;
  for (std::size_t i = 0; i < kEditorEntityCount; ++i) {
    const LevelThingEntry& e = document.EditorEntityTable[i];
    const bool inside = e.axis2d_4.x >= minX && e.axis2d_4.x <= maxX && e.axis2d_4.y >= minY &&
                        e.axis2d_4.y <= maxY;
    document.EntitySelectedFlags[i] = inside ? 1 : 0;
    any = any || inside;
  }
  // When nothing is inside, every flag is already cleared. A single-cell click with something
  // selected before stops here, leaving nothing selected. Any other empty box selects the entity
  // nearest to its centre.
  if (any || (minX == maxX && minY == maxY && selectedBefore)) {
    return;
  }
  // For example, a box from (10, 10) to (14, 12) has its centre at (12, 11), and an entity at (15,
  // 11) is 3 away from it by the sum of the axis distances.
  const int centreX = (box.startX + box.endX) / 2;
  const int centreY = (box.startY + box.endY) / 2;
  std::size_t nearest = 0;
  int best = -1;
  for (std::size_t i = 0; i < kEditorEntityCount; ++i) {
    const LevelThingEntry& e = document.EditorEntityTable[i];
    const int distance = std::abs(e.axis2d_4.x - centreX) + std::abs(e.axis2d_4.y - centreY);
    // Only a strictly smaller distance replaces the best, so a tie goes to the lowest index.
    if (best < 0 || distance < best) {
      best = distance;
      nearest = i;
    }
  }
  document.EntitySelectedFlags[nearest] = 1;
}

EditorScreenState::EditorScreenState(EditorDocument& doc, EditorScreenSetup screenSetup)
    : document(doc), setup(std::move(screenSetup)) {}

EditorScreenState::~EditorScreenState() {
  for (KissArray* lines : {&entityLines, &stageLines, &varLines}) {
    // The list arrays exist only once Layout has run, which Build skips when a surface cannot be
    // made, so only created arrays are freed.
    if (lines->data != nullptr) {
      KissArrayFree(lines);
    }
  }
  // The views' last textures belong to the renderer, which outlives them only in a run
  // of the program; a test's renderer is destroyed after this state.
  for (KissImageView* view : {&largeView, &entityView, &stageView}) {
    if (view->texture != nullptr) {
      SDL_DestroyTexture(view->texture);
      view->texture = nullptr;
    }
  }
}

namespace {

// The widgets' set-up, in the order they are drawn.
class Layout {
 public:
  explicit Layout(EditorScreenState& s) : s_(s) {}

  // MainWindow creates the list stores and the large view that the later steps and Build's list
  // fills rely on.
  void Build() {
    MainWindow();
    EntityEditor();
    StageEditor();
    Selectors();
  }

 private:
  void MainWindow() {
    KissWindowNew(&s_.mainWindow, nullptr, 0, 0, 1100, 800);
    s_.mainWindow.visible = 1;
    KissWindow* w = &s_.mainWindow;
    // Twelve terrain fields are stacked 20 pixels apart from y 10, and field i edits
    // header.terrain[i].
    for (int i = 0; i < 12; ++i) {
      KissHexWordNew(&s_.terrainFields[static_cast<std::size_t>(i)], w,
                     &s_.header.terrain[static_cast<std::size_t>(i)], kTerrainLabels[i], 10,
                     10 + 20 * i, 70);
    }
    KissHexWordNew(&s_.word0Field, w, &s_.header.word0, "2FECE:", 250, 10, 80);
    KissHexWordNew(&s_.levelIdField, w, &s_.header.levelId, "2FED0:", 250, 30, 80);
    KissHexByteNew(&s_.byte4Field, w, &s_.header.byte4, "2FED2:", 250, 50, 80);
    KissHexByteNew(&s_.byte5Field, w, &s_.header.byte5, "2FED3:", 250, 70, 80);
    KissHexByteNew(&s_.mapTypeField, w, &s_.header.mapType, "DY/NG/CV:", 250, 90, 80);
    KissHexWordNew(&s_.word7Field, w, &s_.header.word7, "2FED5:", 250, 110, 80);
    KissHexWordNew(&s_.word9Field, w, &s_.header.word9, "2FED7:", 250, 130, 80);
    for (int i = 0; i < 8; ++i) {
      char label[8];
      std::snprintf(label, sizeof label, "D9-%d", i);
      // The D9 fields go two to a row, even ones at x 250 and odd ones at 385. For example, field
      // 5 sits at (385, 190).
      KissHexByteNew(&s_.d9Fields[static_cast<std::size_t>(i)], w,
                     &s_.header.d9[static_cast<std::size_t>(i)], label, i % 2 == 0 ? 250 : 385,
                     150 + 20 * (i / 2), 40);
    }
    KissNumberNew(&s_.levelSelector, w, &s_.levelNumber);
    KissLabelNew(&s_.layerLabel, w, "Layer:", 380, 230);
    for (int i = 0; i < 4; ++i) {
      KissSelectNew(&s_.layerButtons[static_cast<std::size_t>(i)], w, 440 + 20 * i, 230);
    }
    // The first layer button starts selected; MainWindow's handler keeps the four buttons
    // exclusive.
    s_.layerButtons[0].selected = 1;
    KissButtonNew(&s_.undoButton, w, "UNDO", 5, 250);
    KissButtonNew(&s_.redoButton, w, "REDO", 75, 250);
    KissImageViewNew(&s_.largeView, w, s_.largeSurface.get(), kLargeViewX, kLargeViewY,
                     &s_.largeZoom, &s_.largeX, &s_.largeY);

    // Each list's title sits two line heights above it, and its column header one line height
    // above it.
    const int line = KissTextFont.lineheight;
    KissLabelNew(&s_.entityTitle, w, "LEVEL ENTITES:", 537, 50 - 2 * line);
    KissLabelNew(&s_.entityColumns, w, "IDX|TYPE|SUBT| X  | Y  |DIID| 10 |STAG|PAR1|PAR2|PAR3", 537,
                 50 - line);
    NewLines(s_.entityLines, kEntityLineCount);
    KissTextboxNew(&s_.entityList, w, &s_.entityLines, 530, 50, 490, 444);
    KissScrollbarNew(&s_.entityBar, w, 1020, 50);
    KissLabelNew(&s_.stageTitle, w, "LEVEL STAGES:", 537, 540 - 2 * line);
    KissLabelNew(&s_.stageColumns, w, "IX|ST| 01 | 03 | 05 ", 537, 540 - line);
    NewLines(s_.stageLines, static_cast<int>(kEditorObjectiveCount));
    KissTextboxNew(&s_.stageList, w, &s_.stageLines, 530, 540, 200, 156);
    KissLabelNew(&s_.varTitle, w, "LEVEL VARS:", 757, 540 - 2 * line);
    KissLabelNew(&s_.varColumns, w, "IX|ST|01| 02 | 4X | 4Y ", 757, 540 - line);
    NewLines(s_.varLines, static_cast<int>(kEditorLevelOrderCount));
    KissTextboxNew(&s_.varList, w, &s_.varLines, 750, 540, 220, 210);

    KissButtonNew(&s_.loadButton, w, "LOAD", 530, 700);
    KissButtonNew(&s_.deleteSelectedButton, w, "D_SEL", 600, 700);
    KissButtonNew(&s_.filterButton, w, "FILTR", 670, 700);
    KissButtonNew(&s_.saveButton, w, "SAVE", 530, 720);
    KissButtonNew(&s_.csvButton, w, "S_CSV", 600, 720);
    KissButtonNew(&s_.exitButton, w, "EXIT", 530, 740);
    KissButtonNew(&s_.clearButton, w, "CLEAR", 600, 740);
    KissButtonNew(&s_.runButton, w, "RUN!", 670, 740);
    KissLabelNew(&s_.nameLabel, w, "SAVE/LOAD FILE NAME:", 534, 770);
    KissEntryNew(&s_.nameEntry, w);
    KissLabelNew(&s_.mouseLabel, w, "0,0", 900, 760);
    KissLabelNew(&s_.cellLabel, w, "--,--", 1000, 760);
  }

  void IconButton(KissButton& button, KissWindow* w, int x, int y, const char* icon,
                  const char* litIcon) {
    // When the icon file is missing the button is made without a picture, and its lit picture is
    // replaced only when the lit icon loaded.
    const KissImage& image = s_.icons->Get(icon);
    KissButtonNew(&button, w, "", x, y, image.magic == kKissLoaded ? &image : nullptr);
    const KissImage& lit = s_.icons->Get(litIcon);
    if (lit.magic == kKissLoaded) {
      button.prelightimg = lit;
    }
  }

  void EntityEditor() {
    KissWindowNew(&s_.entityWindow, nullptr, kEditorX, kEditorY, kEditorW, kEditorH);
    s_.entityWindow.visible = 0;
    KissWindow* w = &s_.entityWindow;
    const int x = kEditorX;
    const int y = kEditorY;
    KissLabelNew(&s_.entityIndexLabel, w, "INDEX:000", x + 300, y + 10);
    for (int i = 0; i < 10; ++i) {
      KissHexWordNew(&s_.entityFields[static_cast<std::size_t>(i)], w,
                     &s_.entityWords[static_cast<std::size_t>(i)], kEntityLabels[i], x,
                     y + 10 + 20 * i, 110);
    }
    IconButton(s_.typeSearch, w, x + 270, y + 10, kSearchIcon, kSearchIcon);
    IconButton(s_.subtypeSearch, w, x + 270, y + 30, kSearchIcon, kSearchIcon);
    IconButton(s_.modelSearch, w, x + 270, y + 150, kSearchIcon, kSearchIcon);
    KissLabelNew(&s_.activeLabel, w, "Active:", x + 300, y + 30);
    KissSelectNew(&s_.activeButton, w, x + 380, y + 30);
    KissLabelNew(&s_.addLabel, w, "Add:", x + 300, y + 50);
    IconButton(s_.addButton, w, x + 380, y + 50, kAddIcon, kAddLitIcon);
    // The brush button starts with brush 0's icon; ChooseBrush swaps its pictures when another
    // brush is picked.
    const std::string brushIcon = BrushIconName(0);
    IconButton(s_.brushButton, w, x + 400, y + 50, brushIcon.c_str(), brushIcon.c_str());
    IconButton(s_.deleteButton, w, x + 380, y + 70, kDeleteIcon, kDeleteLitIcon);
    IconButton(s_.cleanButton, w, x + 380, y + 90, kCleanIcon, kCleanLitIcon);
    KissButtonNew(&s_.entityOk, w, "OK", x + 380, y + 130);
    KissImageViewNew(&s_.entityView, w, s_.entitySurface.get(), kSmallViewX, kSmallViewY,
                     &s_.entityZoom, &s_.entityX, &s_.entityY);
  }

  void StageEditor() {
    KissWindowNew(&s_.stageWindow, nullptr, kEditorX, kEditorY, kEditorW, kEditorH);
    s_.stageWindow.visible = 0;
    KissWindow* w = &s_.stageWindow;
    const int x = kEditorX;
    const int y = kEditorY;
    KissLabelNew(&s_.stageIndexLabel, w, "INDEX:000", x + 300, y + 10);
    KissHexByteNew(&s_.stageKindField, w, &s_.stageKind, "ST:", x, y + 10, 110);
    constexpr const char* kLabels[3] = {"1D:", " X:", " Y:"};
    for (int i = 0; i < 3; ++i) {
      KissHexWordNew(&s_.stageFields[static_cast<std::size_t>(i)], w,
                     &s_.stageWords[static_cast<std::size_t>(i)], kLabels[i], x, y + 30 + 20 * i,
                     110);
    }
    IconButton(s_.stageKindSearch, w, x + 270, y + 10, kSearchIcon, kSearchIcon);
    KissButtonNew(&s_.stageOk, w, "OK", x + 380, y + 130);
    KissImageViewNew(&s_.stageView, w, s_.stageSurface.get(), kSmallViewX, kSmallViewY,
                     &s_.stageZoom, &s_.stageX, &s_.stageY);
  }

  // A selector's button i: `perRow` to a row, 40 apart from the window's corner + (6, 6).
  void SelectorButton(KissButton& button, KissWindow& w, int i, int perRow, const char* text,
                      const std::string& icon) {
    // For example, button 5 with 4 to a row lands in column 1, row 1, at the window's corner plus
    // (46, 46).
    const int x = w.rect.x + kSelectorMargin + kSelectorStep * (i % perRow);
    const int y = w.rect.y + kSelectorMargin + kSelectorStep * (i / perRow);
    // An empty icon name falls back to the face icon, so a button shown as text carries its digit
    // on that face.
    const KissImage& image = s_.icons->Get(icon.empty() ? kFaceIcon : icon);
    KissButtonNew(&button, &w, text, x, y, image.magic == kKissLoaded ? &image : nullptr);
    // The lit picture equals the normal one, so hovering does not change a selector button's look.
    button.prelightimg = button.normalimg;
  }

  void Selectors() {
    // The type and stage kind selectors share one place and size; only one of them opens at a
    // time, from its own editor.
    KissWindowNew(&s_.typeWindow, nullptr, kEditorX + 300, kEditorY + 10, 165, 165);
    KissWindowNew(&s_.subtypeWindow, nullptr, kEditorX + 300, kEditorY + 30, 330, 330);
    KissWindowNew(&s_.modelWindow, nullptr, kEditorX + 300, kEditorY + 150, 330, 410);
    KissWindowNew(&s_.brushWindow, nullptr, kEditorX + 450, kEditorY + 45, 85, 165);
    KissWindowNew(&s_.stageKindWindow, nullptr, kEditorX + 300, kEditorY + 10, 165, 165);
    for (KissWindow* window : {&s_.typeWindow, &s_.subtypeWindow, &s_.modelWindow, &s_.brushWindow,
                               &s_.stageKindWindow}) {
      window->visible = 0;
      window->focus = 0;
    }
    for (int i = 0; i < 16; ++i) {
      SelectorButton(s_.typeButtons[static_cast<std::size_t>(i)], s_.typeWindow, i, 4,
                     kTypeTexts[i], TypeShownAsText(i) ? "" : EntityTypeIconName(i));
    }
    // The subtype buttons are first given the effect type's icons. Opening the subtype selector
    // re-skins them for the current entity's type.
    for (int i = 0; i < static_cast<int>(s_.subtypeButtons.size()); ++i) {
      SelectorButton(s_.subtypeButtons[static_cast<std::size_t>(i)], s_.subtypeWindow, i, 8, "",
                     EntitySubtypeIconName(kEffectType, i));
    }
    for (int i = 0; i < static_cast<int>(s_.modelButtons.size()); ++i) {
      SelectorButton(s_.modelButtons[static_cast<std::size_t>(i)], s_.modelWindow, i, 8, "",
                     BuildingModelIconName(kEffectType, kBuildingModel, i));
    }
    for (int i = 0; i < kBrushCount; ++i) {
      SelectorButton(s_.brushButtons[static_cast<std::size_t>(i)], s_.brushWindow, i, 2, "",
                     BrushIconName(i));
    }
    for (int i = 0; i < kStageKindCount; ++i) {
      SelectorButton(s_.stageKindButtons[static_cast<std::size_t>(i)], s_.stageKindWindow, i, 4,
                     kStageKindTexts[i], StageKindIconName(i));
    }
  }

  EditorScreenState& s_;
};

// What one event changed.
struct EventChanges {
  bool entities = false;
  bool stages = false;
};

class Actions {
 public:
  explicit Actions(EditorScreenState& s) : s_(s) {}

  // The hex fields show the aligned copies, so after the record is copied into them each field is
  // bound again to its own value.
  void PullHeader() {
    CopyHeader(s_.document.record(), s_.header, false);
    for (auto& field : s_.terrainFields) {
      KissHexWordBind(&field, field.value);
    }
    for (KissHexWordField* field :
         {&s_.word0Field, &s_.levelIdField, &s_.word7Field, &s_.word9Field}) {
      KissHexWordBind(field, field->value);
    }
    for (KissHexByteField* field : {&s_.byte4Field, &s_.byte5Field, &s_.mapTypeField}) {
      KissHexByteBind(field, field->value);
    }
    for (auto& field : s_.d9Fields) {
      KissHexByteBind(&field, field.value);
    }
  }
  void PushHeader() { CopyHeader(s_.document.record(), s_.header, true); }

  // Null unless the current entity is 1..1199, so Push and Pull leave the table alone when there
  // is no such entity.
  LevelThingEntry* CurrentEntry() {
    const int c = s_.CurrentEntity();
    return c >= 1 && c < static_cast<int>(kEditorEntityCount)
               ? &s_.document.EditorEntityTable[static_cast<std::size_t>(c)]
               : nullptr;
  }
  void PullEntity() {
    // Without an entry the fields are still bound again and keep showing the words they last held.
    if (LevelThingEntry* entry = CurrentEntry()) {
      CopyEntity(*entry, s_.entityWords, false);
    }
    for (auto& field : s_.entityFields) {
      KissHexWordBind(&field, field.value);
    }
  }
  void PushEntity() {
    if (LevelThingEntry* entry = CurrentEntry()) {
      CopyEntity(*entry, s_.entityWords, true);
    }
  }

  ObjectiveDefinition* CurrentStage() {
    const int stage = s_.document.currentStage;
    return stage >= 0 && stage < static_cast<int>(kEditorObjectiveCount)
               ? &s_.document.record().str_0x36442[stage]
               : nullptr;
  }
  void CopyStage(ObjectiveDefinition& stage, bool toRecord) {
    // The kind is one byte at index_0. The three stage words are copied as one block, so
    // stageWords[1] and [2] are the cell's x and y.
    CopyAt(stage, offsetof(ObjectiveDefinition, index_0), s_.stageKind, toRecord);
    // The entity index and the cell's x and y: three words from byte 1 on.
    CopyAt(stage, offsetof(ObjectiveDefinition, stage_1), s_.stageWords, toRecord);
  }
  void PullStage() {
    if (ObjectiveDefinition* stage = CurrentStage()) {
      CopyStage(*stage, false);
    }
    KissHexByteBind(&s_.stageKindField, &s_.stageKind);
    for (auto& field : s_.stageFields) {
      KissHexWordBind(&field, field.value);
    }
  }
  void PushStage() {
    if (ObjectiveDefinition* stage = CurrentStage()) {
      CopyStage(*stage, true);
    }
  }

  // After anything that may have replaced the document under the fields.
  void PullAll() {
    PullHeader();
    PullEntity();
    PullStage();
    // The Active box is set only for an entity of index 1 or more, so no flag is read for entity 0
    // or for no selection.
    if (s_.CurrentEntity() >= 1) {
      s_.activeButton.selected =
          s_.document.EntityInactiveFlags[static_cast<std::size_t>(s_.CurrentEntity())] == 0;
    }
  }

  void FillEntityList() {
    // The same buffer serves all three lists, each Format call refilling it before its StoreLines.
    s_.document.FormatEntityList(s_.formatted);
    StoreLines(s_.entityLines, s_.formatted);
  }
  void FillStageLists() {
    s_.document.FormatStageList(s_.formatted);
    StoreLines(s_.stageLines, s_.formatted);
    s_.document.FormatVarList(s_.formatted);
    StoreLines(s_.varLines, s_.formatted);
  }

  void ChooseBrush(int brush) {
    s_.brush = brush;
    // A random brush gets fresh offsets from brushRandom each time it is chosen, and every Add
    // uses those same offsets until a brush is chosen again.
    s_.brushOffsets = BrushOffsets(brush, s_.brushRandom);
    const KissImage& icon = s_.icons->Get(BrushIconName(brush));
    if (icon.magic == kKissLoaded) {
      s_.brushButton.normalimg = s_.brushButton.activeimg = s_.brushButton.prelightimg = icon;
    }
  }

  void OpenEntityEditor(int line) {
    if (line < 0 || line >= kEntityLineCount) {
      return;
    }
    // The line is set before PullEntity so that the fields load the newly opened entity.
    s_.document.currentEntityLine = line;
    ShowWindow(s_.entityWindow, s_.mainWindow);
    PullEntity();
    const std::string text = "INDEX:" + EntryNumberText(static_cast<uint32_t>(s_.CurrentEntity()));
    KissStringCopy(s_.entityIndexLabel.text, sizeof s_.entityIndexLabel.text, text.c_str(),
                   nullptr);
    // Every opening of the editor resets the brush to the single cell.
    ChooseBrush(0);
    s_.activeButton.selected =
        s_.document.EntityInactiveFlags[static_cast<std::size_t>(s_.CurrentEntity())] == 0;
    s_.entityZoom = kSmallZoom;
    // With zoom 4 and these offsets, the entity's cell lands at the middle of the small view.
    s_.entityX = s_.entityWords[kXWord] - kHalfSmallView;
    s_.entityY = s_.entityWords[kYWord] - kHalfSmallView;
    s_.smallViewsChanged = true;
  }

  void OpenStageEditor(int line) {
    if (line < 0 || line >= static_cast<int>(kEditorObjectiveCount)) {
      return;
    }
    s_.document.currentStage = line;
    ShowWindow(s_.stageWindow, s_.mainWindow);
    PullStage();
    char text[16];
    std::snprintf(text, sizeof text, "INDEX:%03X", line);
    KissStringCopy(s_.stageIndexLabel.text, sizeof s_.stageIndexLabel.text, text, nullptr);
    s_.stageZoom = kSmallZoom;
    // The words are read as signed, so a stored 0xFFFF becomes -1 and puts the view's offset just
    // left of that cell instead of near 65535.
    s_.stageX = static_cast<int16_t>(s_.stageWords[1]) - kHalfSmallView;
    s_.stageY = static_cast<int16_t>(s_.stageWords[2]) - kHalfSmallView;
    s_.smallViewsChanged = true;
  }

  // The entity list shows the first selected entity.
  void ScrollToFirstSelected() {
    const auto& flags = s_.document.EntitySelectedFlags;
    // The search starts at entity 1 because entity 0 has no list line.
    const auto first = std::find_if(flags.begin() + 1, flags.end(), [](uint8_t f) { return f; });
    const int hidden = kEntityLineCount - s_.entityList.maxlines;
    if (first == flags.end() || hidden <= 0) {
      return;
    }
    const int line = static_cast<int>(first - flags.begin()) - 1;
    s_.entityList.firstline = std::clamp(line, 0, hidden);
    s_.entityBar.fraction = static_cast<double>(s_.entityList.firstline) / hidden;
  }

  void UpdateMouseLabels(const SDL_Event& event) {
    int x = 0;
    int y = 0;
    if (!MousePosition(event, x, y)) {
      return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d,%d", x, y);
    SetLabel(s_.mouseLabel, text, &s_.draw);
    // The cell is computed even when the pointer is outside the large view; the Inside test below
    // decides whether it is shown.
    const int cellX = CellUnder(x - kLargeViewX, s_.largeZoom, s_.largeX);
    const int cellY = CellUnder(y - kLargeViewY, s_.largeZoom, s_.largeY);
    // kept: cells 0 show as "--" as well as those outside the map.
    if (Inside(s_.largeView.rect, x, y) && cellX >= 1 && cellX <= 255 && cellY >= 1 &&
        cellY <= 255) {
      std::snprintf(text, sizeof text, "%02X,%02X", cellX, cellY);
    } else {
      std::snprintf(text, sizeof text, "--,--");
    }
    SetLabel(s_.cellLabel, text, &s_.draw);
  }

  // The button of a shown selector that the event clicked (the selector then hides and hands
  // the focus back to `owner`), or -1.
  template <std::size_t N>
  int Chosen(KissWindow& selector, std::array<KissButton, N>& buttons, int shown, KissWindow& owner,
             const SDL_Event* e) {
    if (!selector.visible) {
      return -1;
    }
    int chosen = -1;
    // Every shown button receives the event so that each keeps its own state. When more than one
    // reports a click, the last one wins.
    for (int i = 0; i < shown; ++i) {
      if (Clicked(buttons[static_cast<std::size_t>(i)], e, &s_.draw)) {
        chosen = i;
      }
    }
    if (chosen >= 0) {
      HideWindow(selector, owner);
    }
    return chosen;
  }

  void Selectors(const SDL_Event* e, EventChanges& changes) {
    const auto entityChosen = [&] {
      changes.entities = true;
      s_.largeViewChanged = true;
    };
    // All 16 type buttons take part; a chosen type also marks the large view for redrawing.
    if (const int type = Chosen(s_.typeWindow, s_.typeButtons, 16, s_.entityWindow, e); type >= 0) {
      ChooseType(type);
      entityChosen();
    }
    // Only the buttons filled in when the selector opened take part, 61 for effects and 20
    // otherwise.
    if (const int subtype =
            Chosen(s_.subtypeWindow, s_.subtypeButtons, s_.subtypeButtonsShown, s_.entityWindow, e);
        subtype >= 0) {
      SetEntityWord(kSubtypeWord, static_cast<uint16_t>(subtype));
      entityChosen();
    }
    if (const int model = Chosen(s_.modelWindow, s_.modelButtons,
                                 static_cast<int>(s_.modelButtons.size()), s_.entityWindow, e);
        model >= 0) {
      SetEntityWord(kPar1Word, static_cast<uint16_t>(model));
      entityChosen();
    }
    if (const int brush = Chosen(s_.brushWindow, s_.brushButtons, kBrushCount, s_.entityWindow, e);
        brush >= 0) {
      ChooseBrush(brush);
    }
    if (const int kind =
            Chosen(s_.stageKindWindow, s_.stageKindButtons, kStageKindCount, s_.stageWindow, e);
        kind >= 0) {
      // The kind is written into the stage at once, so the stage list is refilled in the same
      // event.
      s_.stageKind = static_cast<uint8_t>(kind);
      KissHexByteBind(&s_.stageKindField, &s_.stageKind);
      PushStage();
      changes.stages = true;
    }
  }

  void SetEntityWord(int word, uint16_t value) {
    s_.entityWords[static_cast<std::size_t>(word)] = value;
    // Push then Pull: the word goes into the table, and the fields show the entity as now stored.
    PushEntity();
    PullEntity();
  }

  void ChooseType(int type) {
    s_.entityWords[kTypeWord] = static_cast<uint16_t>(type);
    if (type == kEffectType) {
      // An effect chosen here is a building: model 45 of key and tag 0xFFFF.
      s_.entityWords[kSubtypeWord] = kBuildingModel;
      s_.entityWords[kDisIdWord] = 0xFFFF;
      s_.entityWords[kWord10] = 0;
      s_.entityWords[kStageTagWord] = 0xFFFF;
      s_.entityWords[kPar1Word] = 0;
      s_.entityWords[kPar2Word] = 0;
      s_.entityWords[kPar3Word] = 0;
    }
    PushEntity();
    PullEntity();
  }

  void EntityEditor(const SDL_Event* e, EventChanges& changes) {
    if (!s_.entityWindow.visible) {
      return;
    }
    int* draw = &s_.draw;
    for (auto& field : s_.entityFields) {
      if (KissHexWordEvent(&field, e, draw) > 10) {
        PushEntity();
        changes.entities = true;
      }
    }
    if (Clicked(s_.typeSearch, e, draw)) {
      ShowWindow(s_.typeWindow, s_.entityWindow);
    }
    const uint16_t type = s_.entityWords[kTypeWord];
    // The subtype selector opens only for types 2, 5 and 10. Each button's pictures are replaced
    // only where that icon loads, so a button without a file keeps the picture it last had.
    if (Clicked(s_.subtypeSearch, e, draw) && (type == 2 || type == 5 || type == kEffectType)) {
      s_.subtypeButtonsShown = type == kEffectType ? 61 : 20;
      for (int i = 0; i < s_.subtypeButtonsShown; ++i) {
        KissButton& button = s_.subtypeButtons[static_cast<std::size_t>(i)];
        const KissImage& icon = s_.icons->Get(EntitySubtypeIconName(type, i));
        if (icon.magic == kKissLoaded) {
          button.normalimg = button.activeimg = button.prelightimg = icon;
        }
      }
      ShowWindow(s_.subtypeWindow, s_.entityWindow);
    }
    // The model selector opens only for a building, type 10 with subtype 45.
    if (Clicked(s_.modelSearch, e, draw) && type == kEffectType &&
        s_.entityWords[kSubtypeWord] == kBuildingModel) {
      ShowWindow(s_.modelWindow, s_.entityWindow);
    }
    if (KissSelectEvent(&s_.activeButton, e, draw) == kKissChanged) {
      // The inactive flag is the inverse of the Active box.
      s_.document.EntityInactiveFlags[static_cast<std::size_t>(s_.CurrentEntity())] =
          s_.activeButton.selected ? 0 : 1;
      changes.entities = true;
    }
    if (Clicked(s_.addButton, e, draw)) {
      // The current entity is copied once per brush offset, which can renumber stages, so both
      // lists are refilled and the fields are read again.
      s_.document.AddEntitiesWithBrush(s_.brushOffsets);
      PullEntity();
      changes.entities = changes.stages = true;
    }
    if (Clicked(s_.brushButton, e, draw)) {
      ShowWindow(s_.brushWindow, s_.entityWindow);
    }
    if (Clicked(s_.deleteButton, e, draw)) {
      // A referenced entity stays, without a word; the editor closes all the same.
      s_.document.DeleteEntity(s_.CurrentEntity());
      HideWindow(s_.entityWindow, s_.mainWindow);
      changes.entities = changes.stages = true;
    }
    if (Clicked(s_.cleanButton, e, draw)) {
      s_.document.NewEntityInSlot();
      PullEntity();
      // The cleared entity's inactive flag was zeroed, so the box shows it as active.
      s_.activeButton.selected = 1;
      changes.entities = true;
    }
    if (Clicked(s_.entityOk, e, draw)) {
      HideWindow(s_.entityWindow, s_.mainWindow);
    }
    int cellX = 0;
    int cellY = 0;
    const int view = KissImageViewEvent(&s_.entityView, e, draw, &cellX, &cellY);
    if (view == kKissViewCellPressed) {
      // A press on the red land beyond the map moves nothing.
      if (InMap(cellX, cellY)) {
        // The X and Y words take the pressed cell's coordinates directly.
        s_.entityWords[kXWord] = static_cast<uint16_t>(cellX);
        s_.entityWords[kYWord] = static_cast<uint16_t>(cellY);
        PushEntity();
        PullEntity();
        changes.entities = true;
      }
    } else if (view == kKissViewZoomed || view == kKissViewPanned || view == kKissViewPanStart) {
      s_.smallViewsChanged = true;
    }
  }

  void StageEditor(const SDL_Event* e, EventChanges& changes) {
    if (!s_.stageWindow.visible) {
      return;
    }
    int* draw = &s_.draw;
    if (KissHexByteEvent(&s_.stageKindField, e, draw) > 10) {
      PushStage();
      changes.stages = true;
    }
    for (auto& field : s_.stageFields) {
      if (KissHexWordEvent(&field, e, draw) > 10) {
        PushStage();
        changes.stages = true;
      }
    }
    if (Clicked(s_.stageKindSearch, e, draw)) {
      ShowWindow(s_.stageKindWindow, s_.stageWindow);
    }
    if (Clicked(s_.stageOk, e, draw)) {
      HideWindow(s_.stageWindow, s_.mainWindow);
    }
    int cellX = 0;
    int cellY = 0;
    const int view = KissImageViewEvent(&s_.stageView, e, draw, &cellX, &cellY);
    if (view == kKissViewCellPressed) {
      if (InMap(cellX, cellY)) {
        s_.stageWords[1] = static_cast<uint16_t>(cellX);
        s_.stageWords[2] = static_cast<uint16_t>(cellY);
        PushStage();
        PullStage();
        // Marking entities as changed makes EndPass regenerate the terrain, which also redraws
        // both map views for the moved stage.
        changes.entities = changes.stages = true;
      }
    } else if (view == kKissViewZoomed || view == kKissViewPanned || view == kKissViewPanStart) {
      s_.smallViewsChanged = true;
    }
  }

  void LevelStep() {
    // A level outside the selectable list only clears the entity table; the record's header stays
    // as it was.
    if (IsSelectableLevel(s_.levelNumber)) {
      s_.document.LoadEditorLevel(static_cast<int16_t>(s_.levelNumber));
    } else {
      s_.document.ClearEntityTable();
    }
    PullAll();
    // The new or cleared table is shown after the next regeneration, which terrainChanged
    // requests.
    s_.terrainChanged = true;
  }

  void LargeView(const SDL_Event* e, EventChanges& changes) {
    int* draw = &s_.draw;
    const SDL_Rect& r = s_.largeView.rect;
    const bool focused = s_.mainWindow.focus != 0;
    const auto cellAt = [&](int x, int y) {
      return std::make_pair(CellUnder(x - r.x, s_.largeZoom, s_.largeX),
                            CellUnder(y - r.y, s_.largeZoom, s_.largeY));
    };
    // A left press inside the large view, with the main window focused, starts a selection box on
    // the pressed cell. Returning here keeps the press from the view's own pan handling.
    if (focused && e->type == SDL_MOUSEBUTTONDOWN && e->button.button == SDL_BUTTON_LEFT &&
        Inside(r, e->button.x, e->button.y)) {
      const auto [x, y] = cellAt(e->button.x, e->button.y);
      s_.selecting = true;
      s_.selection = {x, y, x, y};
      s_.largeViewChanged = true;
      *draw = 1;
      return;
    }
    if (s_.selecting && e->type == SDL_MOUSEMOTION) {
      const auto [x, y] = cellAt(e->motion.x, e->motion.y);
      s_.selection.endX = x;
      s_.selection.endY = y;
      SelectEntitiesInRect(s_.document, s_.selection);
      ScrollToFirstSelected();
      changes.entities = true;
      // Motion reselects live and sets dragInProgress, so EndPass pushes no undo snapshot during
      // the drag. The release below does not set it, so one snapshot follows the finished box.
      s_.dragInProgress = true;
      s_.largeViewChanged = true;
      return;
    }
    if (s_.selecting && e->type == SDL_MOUSEBUTTONUP && e->button.button == SDL_BUTTON_LEFT) {
      const auto [x, y] = cellAt(e->button.x, e->button.y);
      s_.selection.endX = x;
      s_.selection.endY = y;
      SelectEntitiesInRect(s_.document, s_.selection);
      ScrollToFirstSelected();
      s_.selecting = false;
      changes.entities = true;
      s_.largeViewChanged = true;
      return;
    }
    // Events that are not part of a selection go to the view for zooming and panning.
    const int view = KissImageViewEvent(&s_.largeView, e, draw, nullptr, nullptr);
    if (view == kKissViewZoomed || view == kKissViewPanned || view == kKissViewPanStart) {
      s_.largeViewChanged = true;
    }
  }

  void Lists(const SDL_Event* e, EventChanges& changes) {
    int* draw = &s_.draw;
    const int firstBefore = s_.entityList.firstline;
    const int list = KissTextboxEvent(&s_.entityList, e, draw);
    if (list == kKissChanged) {
      OpenEntityEditor(s_.entityList.selectedline);
      changes.entities = true;
    } else if (list == kKissListRightPress) {
      // A right press toggles the selection of the entity on that line, which is line + 1.
      const int entity = s_.entityList.selectedline + 1;
      if (entity >= 1 && entity < static_cast<int>(kEditorEntityCount)) {
        uint8_t& flag = s_.document.EntitySelectedFlags[static_cast<std::size_t>(entity)];
        flag = flag != 0 ? 0 : 1;
        changes.entities = true;
      }
    }
    if (s_.entityList.firstline != firstBefore) {
      // The wheel moved the list: the slider follows.
      const int hidden = kEntityLineCount - s_.entityList.maxlines;
      if (hidden > 0) {
        s_.entityBar.fraction = static_cast<double>(s_.entityList.firstline) / hidden;
      }
    }
    if (KissScrollbarEvent(&s_.entityBar, e, draw) == kKissChanged) {
      // Dragging the bar moves the list, mirroring the wheel case above.
      KissTextboxFollowBar(&s_.entityList, &s_.entityBar);
    }
    // A right press on the stage list does nothing: stages have no selection of their own.
    if (KissTextboxEvent(&s_.stageList, e, draw) == kKissChanged) {
      OpenStageEditor(s_.stageList.selectedline);
      changes.entities = true;
    }
    // The vars list only scrolls and selects; nothing opens from it.
    KissTextboxEvent(&s_.varList, e, draw);
  }

  std::string Name() const { return s_.nameEntry.text; }

  void MainWindow(const SDL_Event* e, EventChanges& changes) {
    int* draw = &s_.draw;
    bool headerChanged = false;
    for (auto& field : s_.terrainFields) {
      headerChanged |= KissHexWordEvent(&field, e, draw) > 10;
    }
    for (KissHexWordField* field :
         {&s_.word0Field, &s_.levelIdField, &s_.word7Field, &s_.word9Field}) {
      headerChanged |= KissHexWordEvent(field, e, draw) > 10;
    }
    for (KissHexByteField* field : {&s_.byte4Field, &s_.byte5Field, &s_.mapTypeField}) {
      headerChanged |= KissHexByteEvent(field, e, draw) > 10;
    }
    for (auto& field : s_.d9Fields) {
      headerChanged |= KissHexByteEvent(&field, e, draw) > 10;
    }
    // All header fields are copied back together after any one of them changed, and the terrain is
    // regenerated at the end of the pass.
    if (headerChanged) {
      PushHeader();
      s_.terrainChanged = true;
    }
    if (KissNumberEvent(&s_.levelSelector, e, draw) > 10) {
      LevelStep();
      changes.entities = changes.stages = true;
    }
    for (int i = 0; i < 4; ++i) {
      if (KissSelectEvent(&s_.layerButtons[static_cast<std::size_t>(i)], e, draw) == kKissChanged) {
        s_.layer = i;
        // The four layer buttons act as one choice: the clicked one stays selected and the others
        // clear.
        for (int j = 0; j < 4; ++j) {
          s_.layerButtons[static_cast<std::size_t>(j)].selected = j == i ? 1 : 0;
        }
        s_.largeViewChanged = true;
      }
    }
    const bool undo = Clicked(s_.undoButton, e, draw);
    const bool redo = Clicked(s_.redoButton, e, draw);
    if (undo || redo) {
      undo ? s_.document.UndoStep() : s_.document.RedoStep();
      PullAll();
      s_.terrainChanged = true;
      changes.entities = changes.stages = true;
      // This keeps EndPass from pushing a snapshot of the state that was just restored.
      s_.undoRedoDone = true;
    }
    LargeView(e, changes);
    Lists(e, changes);
    // Clicked runs first, so the button sees every event, and loading also needs a non-empty name.
    if (Clicked(s_.loadButton, e, draw) && !Name().empty() &&
        LoadUserLevel(s_.document, s_.setup.folder, Name())) {
      PullAll();
      s_.terrainChanged = true;
      changes.entities = changes.stages = true;
    }
    if (Clicked(s_.deleteSelectedButton, e, draw)) {
      // Entities 0 and 1 stay; a referenced one is kept.
      for (int i = kEntityLineCount; i >= 2; --i) {
        if (s_.document.EntitySelectedFlags[static_cast<std::size_t>(i)] != 0) {
          s_.document.DeleteEntity(i);
        }
      }
      s_.terrainChanged = true;
      // mend: the deletions renumber the stages that name later entities, but only the entity
      // list was refilled, so the stage list showed indexes the level no longer held.
      changes.entities = changes.stages = true;
    }
    // Saving needs a non-empty name; the CSV export below is given the name as it stands.
    if (Clicked(s_.saveButton, e, draw) && !Name().empty()) {
      SaveUserLevel(s_.document, s_.setup.folder, Name());
    }
    if (Clicked(s_.csvButton, e, draw)) {
      EntityCsvExport(s_.document, s_.setup.folder, Name());
    }
    if (Clicked(s_.exitButton, e, draw)) {
      s_.quit = true;
    }
    if (Clicked(s_.clearButton, e, draw)) {
      s_.document.ClearEntities();
      s_.terrainChanged = true;
      changes.entities = true;
    }
    if (Clicked(s_.runButton, e, draw)) {
      // The configuration path is handed to the game along with the level.
      RunLevelInGame(s_.document, s_.setup.folder, s_.setup.configFilePath);
    }
    KissEntryEvent(&s_.nameEntry, e, draw);
  }

  void Draw() {
    SDL_Renderer* r = s_.renderer;
    // The frame is cleared to white, and each window is drawn before its own widgets, so later
    // windows appear over earlier ones.
    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    SDL_RenderClear(r);
    KissWindowDraw(&s_.mainWindow, r);
    for (auto& field : s_.terrainFields) {
      KissHexWordDraw(&field, r);
    }
    for (KissHexWordField* field :
         {&s_.word0Field, &s_.levelIdField, &s_.word7Field, &s_.word9Field}) {
      KissHexWordDraw(field, r);
    }
    for (KissHexByteField* field : {&s_.byte4Field, &s_.byte5Field, &s_.mapTypeField}) {
      KissHexByteDraw(field, r);
    }
    for (auto& field : s_.d9Fields) {
      KissHexByteDraw(&field, r);
    }
    KissNumberDraw(&s_.levelSelector, r);
    KissLabelDraw(&s_.layerLabel, r);
    for (auto& button : s_.layerButtons) {
      KissSelectDraw(&button, r);
    }
    KissButtonDraw(&s_.undoButton, r);
    KissButtonDraw(&s_.redoButton, r);
    KissImageViewDraw(&s_.largeView, r);
    for (KissLabel* label : {&s_.entityTitle, &s_.entityColumns, &s_.stageTitle, &s_.stageColumns,
                             &s_.varTitle, &s_.varColumns}) {
      KissLabelDraw(label, r);
    }
    KissTextboxDraw(&s_.entityList, r);
    KissScrollbarDraw(&s_.entityBar, r);
    KissTextboxDraw(&s_.stageList, r);
    KissTextboxDraw(&s_.varList, r);
    for (KissButton* button :
         {&s_.loadButton, &s_.deleteSelectedButton, &s_.filterButton, &s_.saveButton, &s_.csvButton,
          &s_.exitButton, &s_.clearButton, &s_.runButton}) {
      KissButtonDraw(button, r);
    }
    KissLabelDraw(&s_.nameLabel, r);
    KissEntryDraw(&s_.nameEntry, r);
    KissLabelDraw(&s_.mouseLabel, r);
    KissLabelDraw(&s_.cellLabel, r);

    KissWindowDraw(&s_.entityWindow, r);
    KissLabelDraw(&s_.entityIndexLabel, r);
    for (auto& field : s_.entityFields) {
      KissHexWordDraw(&field, r);
    }
    for (KissButton* button : {&s_.typeSearch, &s_.subtypeSearch, &s_.modelSearch}) {
      KissButtonDraw(button, r);
    }
    KissLabelDraw(&s_.activeLabel, r);
    KissSelectDraw(&s_.activeButton, r);
    KissLabelDraw(&s_.addLabel, r);
    for (KissButton* button :
         {&s_.addButton, &s_.brushButton, &s_.deleteButton, &s_.cleanButton, &s_.entityOk}) {
      KissButtonDraw(button, r);
    }
    KissImageViewDraw(&s_.entityView, r);

    KissWindowDraw(&s_.stageWindow, r);
    KissLabelDraw(&s_.stageIndexLabel, r);
    KissHexByteDraw(&s_.stageKindField, r);
    for (auto& field : s_.stageFields) {
      KissHexWordDraw(&field, r);
    }
    KissButtonDraw(&s_.stageKindSearch, r);
    KissButtonDraw(&s_.stageOk, r);
    KissImageViewDraw(&s_.stageView, r);

    KissWindowDraw(&s_.typeWindow, r);
    for (auto& button : s_.typeButtons) {
      KissButtonDraw(&button, r);
    }
    KissWindowDraw(&s_.subtypeWindow, r);
    for (int i = 0; i < s_.subtypeButtonsShown; ++i) {
      KissButtonDraw(&s_.subtypeButtons[static_cast<std::size_t>(i)], r);
    }
    KissWindowDraw(&s_.modelWindow, r);
    for (auto& button : s_.modelButtons) {
      KissButtonDraw(&button, r);
    }
    KissWindowDraw(&s_.brushWindow, r);
    for (auto& button : s_.brushButtons) {
      KissButtonDraw(&button, r);
    }
    KissWindowDraw(&s_.stageKindWindow, r);
    for (auto& button : s_.stageKindButtons) {
      KissButtonDraw(&button, r);
    }
    // The entity icons come last so that they lie over the entity window's widgets.
    EntityIcons();
    SDL_RenderPresent(r);
  }

  void EntityIcons() {
    if (!s_.entityWindow.visible) {
      return;
    }
    const int type = s_.entityWords[kTypeWord];
    const int subtype = s_.entityWords[kSubtypeWord];
    // The three pictures are the type, the subtype and the building model. Each name resolves to
    // its "none" icon when unmatched, and that icon is drawn too if its file loaded.
    const std::pair<std::string, SDL_Point> icons[] = {
        {EntityTypeIconName(type), {kEditorX + 50, kEditorY + 10}},
        {EntitySubtypeIconName(type, subtype), {kEditorX + 90, kEditorY + 10}},
        {BuildingModelIconName(type, subtype, s_.entityWords[kPar1Word]),
         {kEditorX + 50, kEditorY + 150}},
    };
    for (const auto& [name, at] : icons) {
      const KissImage& icon = s_.icons->Get(name);
      if (icon.magic == kKissLoaded) {
        KissRenderImage(s_.renderer, &icon, at.x, at.y);
      }
    }
  }

 private:
  EditorScreenState& s_;
};

}  // namespace

bool EditorScreenState::Build(SDL_Renderer* kitRenderer, KissArray* resources) {
  renderer = kitRenderer;
  icons = std::make_unique<EditorIcons>(renderer, resources);
  // The surfaces must exist before Layout because the views take their pointers. On failure
  // nothing is built and false is returned.
  largeSurface = NewMapSurface();
  entitySurface = NewMapSurface();
  stageSurface = NewMapSurface();
  if (!largeSurface || !entitySurface || !stageSurface) {
    return false;
  }
  Layout(*this).Build();
  Actions actions(*this);
  actions.ChooseBrush(0);
  // The widgets are filled from the document only after all of them exist.
  actions.PullAll();
  actions.FillEntityList();
  actions.FillStageLists();
  return true;
}

void EditorScreenState::HandleEvent(const SDL_Event& event) {
  Actions actions(*this);
  // The pointer labels update for every event, before any window handles it.
  actions.UpdateMouseLabels(event);
  if (event.type == SDL_QUIT) {
    quit = true;
  }
  for (KissWindow* window : {&mainWindow, &entityWindow, &stageWindow, &typeWindow, &subtypeWindow,
                             &modelWindow, &brushWindow, &stageKindWindow}) {
    // Every window sees every event, including windows that are hidden or without focus.
    KissWindowEvent(window, &event, &draw);
  }
  // The front-most windows first: a press that closes a selector hands the focus back only
  // after the windows behind it have let the event go.
  EventChanges changes;
  actions.Selectors(&event, changes);
  actions.EntityEditor(&event, changes);
  actions.StageEditor(&event, changes);
  actions.MainWindow(&event, changes);
  // The lists are refilled at most once per event, however many handlers changed them.
  if (changes.entities) {
    actions.FillEntityList();
    entitiesChanged = true;
  }
  if (changes.stages) {
    actions.FillStageLists();
    stagesChanged = true;
  }
}

void EditorScreenState::EndPass() {
  Actions actions(*this);
  bool regenerated = false;
  // The first pass always regenerates, so the views have terrain to show before any edit.
  if (firstPass || terrainChanged || entitiesChanged) {
    RegenerateTerrain(document);
    ++regenerations;
    regenerated = true;
  }
  // At most one snapshot is pushed per pass, after the regeneration, so it holds the record as
  // regenerated.
  if ((firstPass || terrainChanged || entitiesChanged || stagesChanged) && !undoRedoDone &&
      !dragInProgress) {
    document.PushUndoSnapshot();
  }
  // The bar is given a pass with no event, and if it reports a change the list follows it.
  if (KissScrollbarEvent(&entityBar, nullptr, &draw) == kKissChanged) {
    KissTextboxFollowBar(&entityList, &entityBar);
  }
  // The small views also redraw when a stage changed, since a stage edit can move what they show.
  const bool smallViews = regenerated || smallViewsChanged || stagesChanged;
  // A pass in which nothing changed draws nothing.
  if (draw != 0 || regenerated || largeViewChanged || smallViews) {
    if (regenerated || largeViewChanged) {
      // The selection box is drawn only while a drag is in progress.
      DrawMapView(document, TargetOf(largeSurface.get()),
                  MapViewFrame{layer, largeZoom, largeX, largeY}, selecting ? &selection : nullptr);
    }
    if (smallViews) {
      DrawMapView(document, TargetOf(entitySurface.get()),
                  MapViewFrame{kTileLayer, entityZoom, entityX, entityY}, nullptr);
      DrawMapView(document, TargetOf(stageSurface.get()),
                  MapViewFrame{kTileLayer, stageZoom, stageX, stageY}, nullptr);
    }
    actions.Draw();
  }
  // Every flag is cleared so that the next pass reports only its own changes.
  firstPass = false;
  draw = 0;
  terrainChanged = entitiesChanged = stagesChanged = false;
  undoRedoDone = dragInProgress = false;
  largeViewChanged = smallViewsChanged = false;
}

void EditorScreenState::RunPass() {
  if (setup.passDelayMs > 0) {
    SDL_Delay(setup.passDelayMs);
  }
  SDL_Event event;
  // All pending events are handled before one EndPass, so a burst of events gives at most one
  // regeneration, one snapshot and one draw.
  while (SDL_PollEvent(&event)) {
    HandleEvent(event);
  }
  EndPass();
}

int EditorScreen(EditorDocument& document, const EditorScreenSetup& setup) {
  KissArray resources{};
  // The screen returns 1 when the kit cannot start. A failed Build ends the process with 1
  // instead.
  SDL_Renderer* renderer = KissInit(kWindowTitle, &resources);
  if (renderer == nullptr) {
    return 1;
  }
  SDL_ShowCursor(SDL_ENABLE);
  {
    // The inner block destroys the screen state, and with it the view textures and list arrays,
    // before KissClean releases the kit.
    EditorScreenState screen(document, setup);
    if (!screen.Build(renderer, &resources)) {
      ExitProcess(1);
    }
    while (!screen.quit) {
      screen.RunPass();
    }
  }
  SDL_ShowCursor(SDL_DISABLE);
  KissClean(&resources);
  return 0;
}
