// The zone editor: the status line and OK follow the chain check, the grid's edits, adding
// and removing zones, and the bar's colours.
#include "configurator/zone_editor.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <set>
#include <tuple>

#include "tests/configurator/configurator_fixture.h"

namespace {

using Zone = Config::Settings::Zone;
using Zones = std::vector<Zone>;

// Status line prefixes: kValid before a passing chain, kWarning before the first failure found.
const std::string kValid = "\u2713  ";
const std::string kWarning = "\u26A0  ";

// Read as UTF-8 so the non-ASCII prefixes compare byte for byte with the std::string constants.
std::string Status(const ZoneEditorDialog& dialog) {
  return dialog.status->GetLabel().utf8_string();
}

ZoneEditorDialog* NewEditor(const Zones& zones) {
  return new ZoneEditorDialog(nullptr, zones, "Zone Editor", wxDefaultPosition, wxSize(560, 540));
}

// The dialog lives for one test step; destroyed when the step ends.
struct Editor {
  // Owns the dialog for one case: the destructor calls Destroy and drains events so the deferred
  // deletion completes before the next case builds its own.
  explicit Editor(const Zones& zones) : dialog(NewEditor(zones)) {}
  ~Editor() {
    dialog->Destroy();
    DrainEvents();
  }
  // Lets editor->okButton reach the dialog's members directly.
  ZoneEditorDialog* operator->() const { return dialog; }
  ZoneEditorDialog* dialog;
};

// Types `text` into a cell as the grid's editor does: the value, then the changed event.
void TypeCell(wxGrid* grid, int row, int col, const wxString& text) {
  // Setting the value alone sends no event; the CELL_CHANGED event makes the editor parse the cell
  // as it would after a real edit.
  grid->SetCellValue(row, col, text);
  wxGridEvent event(grid->GetId(), wxEVT_GRID_CELL_CHANGED, grid, row, col);
  grid->ProcessWindowEvent(event);
}

TEST(ZoneEditor, StatusAndOkFollowTheChainCheck) {
  struct Case {
    Zones zones;
    std::string status;
  };
  // An overlap (start 50 before end 100) is reported with the same "Gap" wording as a hole;
  // factors print with four decimals, so -0.25 shows as -0.2500; a zero-length zone (10, 10) fails
  // the start rule.
  const Case cases[] = {
      {{}, kValid + "0 zones valid"},
      {{{0, 100, 0.5}}, kValid + "1 zone valid"},
      {{{0, 100, 0.0}, {100, 200, 1.0}}, kValid + "2 zones valid"},
      {{{0, 100, 0.5}, {150, 200, 0.5}},
       kWarning + "Gap between zone 1 (end=100) and zone 2 (start=150)."},
      {{{0, 100, 0.5}, {50, 200, 0.5}},
       kWarning + "Gap between zone 1 (end=100) and zone 2 (start=50)."},
      {{{0, 10, 0.1}, {10, 20, 0.2}, {20, 30, 1.5}},
       kWarning + "Zone 3: factor (1.5000) must be in [0, 1]."},
      {{{0, 10, -0.25}}, kWarning + "Zone 1: factor (-0.2500) must be in [0, 1]."},
      {{{10, 10, 0.5}}, kWarning + "Zone 1: start (10) must be less than end (10)."},
      // The first failing rule of the first failing zone is told.
      {{{0, 10, 0.5}, {20, 5, 2.0}}, kWarning + "Zone 2: start (20) must be less than end (5)."},
  };
  for (const Case& c : cases) {
    Editor editor(c.zones);
    EXPECT_EQ(Status(*editor.dialog), c.status);
    // OK is enabled exactly when the status starts with kValid.
    EXPECT_EQ(editor->okButton->IsEnabled(), c.status.rfind(kValid, 0) == 0) << c.status;
    EXPECT_EQ(editor->editor->grid->GetNumberRows(), static_cast<int>(c.zones.size()));
  }
}

TEST(ZoneEditor, AddingContinuesTheLastZone) {
  struct Case {
    Zones zones;
    Zone added;
    std::string status;
  };
  // The added zone starts at the last one's end with the same width, its factor 0.05 higher and
  // 1.0 kept at 1.0: (31000, 32767) has width 1767, so (32767, 34534) follows; an empty list gets
  // (0, 1000, 0.5).
  const Case cases[] = {
      {{}, {0, 1000, 0.5}, kValid + "1 zone valid"},
      {{{31000, 32767, 1.0}}, {32767, 34534, 1.0}, kValid + "2 zones valid"},
      {{{0, 100, 0.25}}, {100, 200, 0.3}, kValid + "2 zones valid"},
      // Past 65535 the end wraps in 16 bits, which the check then refuses.
      {{{40000, 65535, 0.5}},
       {65535, 25534, 0.55},
       kWarning + "Zone 2: start (65535) must be less than end (25534)."},
  };
  for (const Case& c : cases) {
    Editor editor(c.zones);
    ClickNow(editor->editor->addButton);
    const Zones& now = editor->editor->GetZones();
    ASSERT_EQ(now.size(), c.zones.size() + 1);
    EXPECT_EQ(now.back().start, c.added.start);
    EXPECT_EQ(now.back().end, c.added.end);
    EXPECT_DOUBLE_EQ(now.back().factor, c.added.factor);
    EXPECT_EQ(Status(*editor.dialog), c.status);
    EXPECT_EQ(editor->okButton->IsEnabled(), c.status.rfind(kValid, 0) == 0);
    wxGrid* grid = editor->editor->grid;
    // The cursor moves to the new row, whose index is the old count.
    EXPECT_EQ(grid->GetGridCursorRow(), static_cast<int>(c.zones.size()));
    EXPECT_EQ(grid->GetCellValue(grid->GetNumberRows() - 1, 1),
              wxString::Format("%d", static_cast<int>(c.added.end)));
    EXPECT_TRUE(editor->editor->removeButton->IsEnabled());
  }
}

TEST(ZoneEditor, TypedCellsParseOrKeepTheStoredField) {
  struct Case {
    int col;
    const char* text;
    Zone zone;  // zone 1 afterwards; it starts as (100, 200, 0.5)
  };
  // "70000" keeps its low 16 bits, 70000 - 65536 = 4464; "-1" becomes 65535; text that is not
  // wholly a number, and an empty cell, leave the stored field; a factor of 2 is stored although
  // outside [0, 1].
  const Case cases[] = {
      {1, "70000", {100, 4464, 0.5}},  // the low 16 bits
      {1, "300", {100, 300, 0.5}},    {0, "-1", {65535, 200, 0.5}}, {0, "abc", {100, 200, 0.5}},
      {0, "12abc", {100, 200, 0.5}},  {0, "", {100, 200, 0.5}},     {2, "0.25", {100, 200, 0.25}},
      {2, "2", {100, 200, 2.0}},      {2, "half", {100, 200, 0.5}},
  };
  for (const Case& c : cases) {
    Editor editor({{0, 100, 0.1}, {100, 200, 0.5}});
    wxGrid* grid = editor->editor->grid;
    TypeCell(grid, 1, c.col, c.text);
    EXPECT_EQ(editor->editor->GetZones()[1], c.zone) << c.text;
    EXPECT_EQ(grid->GetCellValue(1, c.col), c.text) << "the cell keeps what was typed";
    // The add refills the grid from the stored zones, so rejected text gives way to the stored
    // start.
    ClickNow(editor->editor->addButton);
    EXPECT_EQ(grid->GetCellValue(1, 0), wxString::Format("%d", c.zone.start))
        << "refilled on the next add";
  }
  Editor editor({{0, 100, 0.1}, {100, 200, 0.5}});
  // Moving zone 2's start to 150 opens a gap; moving zone 1's end to 150 then closes it and OK is
  // enabled again.
  TypeCell(editor->editor->grid, 1, 0, "150");
  EXPECT_EQ(Status(*editor.dialog),
            kWarning + "Gap between zone 1 (end=100) and zone 2 (start=150).");
  EXPECT_FALSE(editor->okButton->IsEnabled());
  TypeCell(editor->editor->grid, 0, 1, "150");
  EXPECT_EQ(Status(*editor.dialog), kValid + "2 zones valid");
  EXPECT_TRUE(editor->okButton->IsEnabled());
}

TEST(ZoneEditor, RemovingTakesTheSelectedRowsOrTheCursorRow) {
  const Zones three = {{0, 10, 0.1}, {10, 20, 0.2}, {20, 30, 0.3}};
  struct Case {
    const char* what;
    Zones zones;
    std::function<void(wxGrid*)> select;
    Zones left;
    bool removeEnabled;
  };
  const Case cases[] = {
      // Selecting a cell with a single row greys the button; the click does nothing.
      {"one zone",
       {{0, 10, 0.1}},
       [](wxGrid* g) { g->SetGridCursor(0, 0); },
       {{0, 10, 0.1}},
       false},
      {"cursor row",
       three,
       [](wxGrid* g) { g->SetGridCursor(1, 2); },
       {{0, 10, 0.1}, {20, 30, 0.3}},
       true},
      {"two selected rows",
       three,
       [](wxGrid* g) {
         g->SelectRow(0);
         g->SelectRow(2, true);
       },
       {{10, 20, 0.2}},
       false},
      {"every row",
       three,
       [](wxGrid* g) {
         g->SelectRow(0);
         g->SelectRow(1, true);
         g->SelectRow(2, true);
       },
       {},
       false},
  };
  // In these cases the remove button stays enabled only when two zones are left.
  for (const Case& c : cases) {
    Editor editor(c.zones);
    c.select(editor->editor->grid);
    ClickNow(editor->editor->removeButton);
    EXPECT_EQ(editor->editor->GetZones(), c.left) << c.what;
    EXPECT_EQ(editor->editor->grid->GetNumberRows(), static_cast<int>(c.left.size())) << c.what;
    EXPECT_EQ(editor->editor->removeButton->IsEnabled(), c.removeEnabled) << c.what;
  }
  // Removing every zone leaves an empty chain, which counts as valid and enables OK.
  Editor editor(three);
  editor->editor->grid->SelectRow(0);
  editor->editor->grid->SelectRow(1, true);
  editor->editor->grid->SelectRow(2, true);
  ClickNow(editor->editor->removeButton);
  EXPECT_EQ(Status(*editor.dialog), kValid + "0 zones valid");
  EXPECT_TRUE(editor->okButton->IsEnabled());
}

TEST(ZoneEditor, OkIsRefusedWhileTheChainIsBroken) {
  // OK on a valid chain ends the modal loop with wxID_OK; on a broken one the click is ignored, so
  // the step must cancel for ShowModal to return.
  for (const bool valid : {true, false}) {
    Zones zones = {{0, 100, 0.5}, {100, 200, 0.5}};
    if (!valid) {
      zones[1].start = 150;
    }
    auto* editor = NewEditor(zones);
    DialogScript script;
    script.Run<ZoneEditorDialog>([valid](ZoneEditorDialog& d) {
      ClickNow(d.okButton);  // ignored for a broken chain
      if (!valid) {
        ClickId(&d, wxID_CANCEL);
      }
    });
    // ShowModal runs the queued step while the dialog is shown.
    EXPECT_EQ(editor->ShowModal(), valid ? wxID_OK : wxID_CANCEL);
    editor->Destroy();
    DrainEvents();
  }
}

// The bar as a user sees it: every zone's colour, the ninth taking the first again.
TEST(ZoneEditor, TheBarCyclesThroughEightColours) {
  Zones zones;
  // Nine zones of width 100 covering 0 to 900, one more than the colours they cycle through.
  for (std::uint16_t i = 0; i < 9; ++i) {
    zones.push_back(
        {static_cast<std::uint16_t>(i * 100), static_cast<std::uint16_t>(i * 100 + 100), 1.0});
  }
  Editor editor(zones);
  // Shown and raised because the pixels are read back from the screen.
  editor->Show();
  editor->Raise();
  ZoneBarPanel* bar = editor->editor->bar;
  // Waits up to 50 rounds of 10 ms for the bar to be laid out at least 300 pixels wide.
  for (int i = 0; i < 50 && bar->GetClientSize().x < 300; ++i) {
    DrainEvents();
    wxMilliSleep(10);
  }
  // Forces a repaint and yields so the painted bar is on screen before the grab.
  bar->Refresh();
  bar->Update();
  for (int i = 0; i < 20; ++i) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  const wxSize size = bar->GetClientSize();
  const wxPoint origin = bar->GetScreenPosition();
  wxBitmap shot(size);
  {
    wxMemoryDC memory(shot);
    wxScreenDC screen;
    // Copies the bar's screen rectangle into shot.
    memory.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y);
  }
  const wxImage image = shot.ConvertToImage();
  std::set<std::tuple<int, int, int>> palette;
  for (const wxColour& colour : ZonePalette) {
    palette.insert({colour.Red(), colour.Green(), colour.Blue()});
  }
  std::set<std::tuple<int, int, int>> seen;
  // One row through the middle of the bar is sampled; pixels outside the palette, such as borders,
  // are skipped.
  const int middle = size.y / 2;
  for (int x = 0; x < size.x; ++x) {
    const std::tuple<int, int, int> pixel{image.GetRed(x, middle), image.GetGreen(x, middle),
                                          image.GetBlue(x, middle)};
    if (palette.count(pixel) != 0) {
      seen.insert(pixel);
    }
  }
  EXPECT_EQ(seen.size(), 8u);
  // The ninth zone, at the right end, is filled with the first colour.
  const int x = size.x - size.x / 18;
  EXPECT_EQ(wxColour(image.GetRed(x, middle), image.GetGreen(x, middle), image.GetBlue(x, middle)),
            ZonePalette[0]);
}

}  // namespace
