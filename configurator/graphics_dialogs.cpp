/*
 * Shows the rendering part of the graphics settings and two nested modal dialogs, one for render
 * threads and one for the replacement graphics and font folders. GraphicsDialog keeps a copy of
 * the whole record in graphics_. Each nested dialog gets a copy of its own part of that record,
 * and on OK its result replaces that part. GetGraphics then starts from graphics_ and puts in this
 * dialog's own controls, so those controls win over whatever a nested dialog returned. ShownValues
 * remembers what a spin control showed at opening, so that a value the user never touched can be
 * written back as it was read.
 */
#include "configurator/graphics_dialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "configurator/dialog_parts.h"
#include "configurator/text.h"

namespace {

// Upper bound of the view distance spin control; the constructor sets the lower bound to 1.
constexpr int kMaxViewDistance = 3;

// A two-column grid whose second column takes the spare width.
wxFlexGridSizer* ValueGrid() {
  // The arguments are 4 rows, 2 columns, 10 pixels between rows and 12 between columns. Each
  // dialog that uses this grid adds exactly four rows.
  auto* grid = new wxFlexGridSizer(4, 2, 10, 12);
  grid->AddGrowableCol(1);
  return grid;
}

// Puts the label in the first column and the control in the second. Spin controls pass stretch so
// they fill the growable column, and check boxes keep their natural size. The tooltip goes on the
// control only, not on the label.
void AddRow(wxWindow* parent, wxFlexGridSizer* grid, const char* label, wxWindow* control,
            const char* tip, bool stretch) {
  grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(control, 0, stretch ? wxEXPAND : 0);
  control->SetToolTip(tip);
}

// The check box has an empty caption because the label column of the grid names it.
wxCheckBox* Check(wxWindow* parent, bool value) {
  auto* check = new wxCheckBox(parent, wxID_ANY, "");
  check->SetValue(value);
  return check;
}

}  // namespace

GraphicsDialog::GraphicsDialog(wxWindow* parent, const Config::Settings::Graphics& graphics)
    : wxDialog(parent, wxID_ANY, "Graphics Settings", wxDefaultPosition, wxSize(210, 310),
               kDialogStyle),
      graphics_(graphics) {
  // Every control reads its starting value from the record passed in; graphics_ is the copy that
  // later edits go into.
  const Config::Settings::GameDetail& detail = graphics.gameDetail;
  auto* grid = ValueGrid();
  skyCheck = Check(this, detail.sky);
  AddRow(this, grid, "Sky On:", skyCheck, "Turns the sky on or off. Can be changed in-game.",
         false);
  reflectionsCheck = Check(this, detail.reflections);
  AddRow(this, grid, "Reflections On:", reflectionsCheck,
         "Turns the reflections on or off. Can be changed in-game.", false);
  dynamicLightingCheck = Check(this, detail.dynamicLighting);
  AddRow(this, grid, "Dynamic lighting:", dynamicLightingCheck,
         "Turns the dynamic terrain lighting on or off. Can be changed in-game", false);
  // mend: a saved value outside 1..3 shows clamped; left so, it goes back as read instead of
  // clamped.
  viewDistanceSpin = new wxSpinCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                    wxSP_ARROW_KEYS, 1, kMaxViewDistance, detail.viewDistanceScale);
  // Stretch is true, so the spin control takes the full width of the second column.
  AddRow(this, grid, "Increase View Distance", viewDistanceSpin,
         "Increases the view distance (will effect performance). '1' = Original distance, '2' = "
         "2x, '3' = 3x (Max)",
         true);

  // The grid gets proportion 1, so any extra height goes to it. The two nested-dialog buttons sit
  // between separator lines above OK and Cancel.
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(grid, 1, wxEXPAND | wxALL, 14);
  column->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 14);
  renderThreadsButton = new wxButton(this, wxID_ANY, "Render Threads...");
  column->Add(renderThreadsButton, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM | wxLEFT, 10);
  column->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 14);
  enhancedGraphicsButton = new wxButton(this, wxID_ANY, "Enhanced Graphics...");
  column->Add(enhancedGraphicsButton, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM | wxLEFT, 10);
  column->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 14);
  column->Add(OkCancelButtons(this, true), 0, wxEXPAND | wxALL, 10);
  // Fitting replaces the 210 x 310 passed to the base class with the size the sizer needs.
  SetSizerAndFit(column);
  // Called after the spin control already holds its starting value, so the value remembered is the
  // one the user sees.
  shown_.Remember(viewDistanceSpin);

  renderThreadsButton->Bind(wxEVT_BUTTON, &GraphicsDialog::OnRenderThreads, this);
  enhancedGraphicsButton->Bind(wxEVT_BUTTON, &GraphicsDialog::OnEnhancedGraphics, this);
  Centre(wxBOTH);
}

// graphics_ already holds what the nested dialogs confirmed. The controls are then written on top
// of it. For example, a saved scale of 5 is shown as 3, and if the user leaves it at 3 the record
// gets 5 back.
Config::Settings::Graphics GraphicsDialog::GetGraphics() const {
  Config::Settings::Graphics graphics = graphics_;
  graphics.gameDetail.sky = skyCheck->GetValue();
  graphics.gameDetail.reflections = reflectionsCheck->GetValue();
  graphics.gameDetail.dynamicLighting = dynamicLightingCheck->GetValue();
  graphics.gameDetail.viewDistanceScale =
      shown_.ValueToWrite(viewDistanceSpin, graphics_.gameDetail.viewDistanceScale);
  return graphics;
}

// The nested dialog starts from the last confirmed threading values, so reopening it shows earlier
// edits. Cancel leaves graphics_ as it was.
void GraphicsDialog::OnRenderThreads(wxCommandEvent&) {
  ThreadingDialog dialog(this, graphics_.threading);
  // Set after the dialog has fitted itself; it keeps the user from shrinking the window below 286
  // x 220.
  dialog.SetMinSize(wxSize(286, 220));
  if (dialog.ShowModal() == wxID_OK) {
    graphics_.threading = dialog.GetThreading();
  }
}

// The folders dialog returns a whole GameDetail, including the sky, reflections, lighting and
// scale fields copied from graphics_. GetGraphics then overwrites those fields with this dialog's
// controls, so the values shown here are the ones that are kept.
void GraphicsDialog::OnEnhancedGraphics(wxCommandEvent&) {
  GraphicsFoldersDialog dialog(this, graphics_.gameDetail);
  dialog.SetMinSize(wxSize(600, 200));
  if (dialog.ShowModal() == wxID_OK) {
    graphics_.gameDetail = dialog.GetGameDetail();
  }
}

ThreadingDialog::ThreadingDialog(wxWindow* parent, const Config::Settings::Threading& threading)
    : wxDialog(parent, wxID_ANY, "Threading Settings", wxDefaultPosition, wxSize(286, 220),
               kDialogStyle),
      threading_(threading) {
  auto* grid = ValueGrid();
  threadingCheck = Check(this, threading.isActive);
  AddRow(this, grid, "Threading On:", threadingCheck,
         "If set to false or deleted, multi-threading will not be used in render.", false);
  // Steps of 0.5 between 0.0 and 100.0, shown with one decimal, for example 12.5.
  sizePercentSpin =
      new wxSpinCtrlDouble(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                           0.0, 100.0, threading.sizePercentToThreadRender, 0.5);
  sizePercentSpin->SetDigits(1);
  AddRow(this, grid, "Size percentage to thread render:", sizePercentSpin,
         "0.0 - 100.0. Decides if a poly is big enough percentage on screen to render using "
         "threading.",
         true);
  // The range is kMinRenderThreads to kMaxRenderThreads (1 to 7), matching the range given in the
  // tooltip.
  threadsSpin =
      new wxSpinCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                     kMinRenderThreads, kMaxRenderThreads, threading.numberOfRenderThreads);
  AddRow(this, grid, "Addtional render threads:", threadsSpin,
         "Valid range 1-7. Depends on the number of available cores (Press 'T' to change in "
         "game).",
         true);
  specificCoresCheck = Check(this, threading.assignToSpecificCores);
  AddRow(this, grid, "Assign to specific cores:", specificCoresCheck,
         "When set to true, threads will be assigned to a specifc core (as many as supported).",
         false);

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(grid, 1, wxEXPAND | wxALL, 14);
  column->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 14);
  column->Add(OkCancelButtons(this, true), 0, wxEXPAND | wxALL, 10);
  // Sets the starting enabled state directly. The toggle handler is bound only further down, so it
  // does not run for the starting value.
  EnableRows(threading.isActive);
  SetSizerAndFit(column);
  // The game clamps the thread count itself: a saved 0 (the default) stays 0 until the user
  // sets one. mend: likewise a percentage outside 0..100, which went back clamped.
  shown_.Remember(sizePercentSpin);
  shown_.Remember(threadsSpin);

  threadingCheck->Bind(wxEVT_CHECKBOX, &ThreadingDialog::OnThreadingToggled, this);
  Centre(wxBOTH);
}

void ThreadingDialog::OnThreadingToggled(wxCommandEvent& event) { EnableRows(event.IsChecked()); }

// The threading check itself is never disabled, so the user can always turn the rows back on.
void ThreadingDialog::EnableRows(bool enable) {
  sizePercentSpin->Enable(enable);
  threadsSpin->Enable(enable);
  specificCoresCheck->Enable(enable);
}

Config::Settings::Threading ThreadingDialog::GetThreading() const {
  // threading_ is never changed by this dialog, so ValueToWrite compares against the values as
  // they were read.
  Config::Settings::Threading threading = threading_;
  threading.isActive = threadingCheck->GetValue();
  threading.sizePercentToThreadRender =
      shown_.ValueToWrite(sizePercentSpin, threading_.sizePercentToThreadRender);
  threading.numberOfRenderThreads =
      shown_.ValueToWrite(threadsSpin, threading_.numberOfRenderThreads);
  threading.assignToSpecificCores = specificCoresCheck->GetValue();
  return threading;
}

GraphicsFoldersDialog::GraphicsFoldersDialog(wxWindow* parent,
                                             const Config::Settings::GameDetail& gameDetail)
    : wxDialog(parent, wxID_ANY, "Select Graphics Files Folders", wxDefaultPosition,
               wxSize(600, 200), kDialogStyle),
      gameDetail_(gameDetail) {
  // folder is a reference into the gameDetail argument. It is used only while the constructor runs
  // and is not kept afterwards.
  struct RowText {
    const char* label;
    bool use;
    const std::string& folder;
    const char* tip;
    const char* message;
  };
  // The order here (high resolution, fixed menu, fonts) must match the rows indices that
  // GetGameDetail reads.
  const RowText texts[] = {
      {"High Resolution Graphics Folder:", gameDetail.useHighResGraphics,
       gameDetail.highResGraphicsFolder, "Path to High Resolution Graphics",
       "Select folder with the High Resolution graphics files"},
      {"Fixed Menu Graphics Folder:", gameDetail.useFixedMenuGraphics,
       gameDetail.fixedMenuGraphicsFolder, "Path to the fixed menu Graphics",
       "Select folder for fixed menu files"},
      {"Extended Fonts Folder:", gameDetail.useExtendedFonts, gameDetail.extendedFontsFolder,
       "Path to the extended Fonts", "Select folder with the extended font files"},
  };
  auto* panel = new wxPanel(this);
  auto* column = new wxBoxSizer(wxVERTICAL);
  // Three is both the size of rows and the number of entries in texts.
  for (int i = 0; i < 3; ++i) {
    FolderRow& row = rows[i];
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    // Check ids are 6013 to 6015 and browse ids are 6010 to 6012. The two ranges do not overlap,
    // so one handler for each event kind can turn an id back into a row index.
    row.check = new wxCheckBox(panel, kFirstFolderCheckId + i, "");
    line->Add(row.check, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    line->Add(new wxStaticText(panel, wxID_ANY, texts[i].label), 0,
              wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row.field = new wxTextCtrl(panel, wxID_ANY, ToControl(texts[i].folder));
    line->Add(row.field, 1, wxRIGHT, 6);
    row.browse = new wxButton(panel, kFirstFolderBrowseId + i, "Browse...");
    line->Add(row.browse);
    column->Add(line, 0, wxEXPAND | wxTOP | wxLEFT | wxRIGHT, 12);

    // A cleared row still shows its folder text and only greys out the field and the browse
    // button.
    row.check->SetValue(texts[i].use);
    row.field->SetToolTip(texts[i].tip);
    row.message = texts[i].message;
    row.field->Enable(texts[i].use);
    row.browse->Enable(texts[i].use);
  }
  column->AddStretchSpacer();
  column->Add(OkCancelButtons(panel, false), 0, wxEXPAND | wxALL, 8);
  FitPanel(this, panel, column);

  // The buttons are children of the panel, but button and check box events are command events and
  // travel up to the dialog, so these range bindings catch all three rows.
  Bind(wxEVT_BUTTON, &GraphicsFoldersDialog::OnBrowse, this, kFirstFolderBrowseId,
       kFirstFolderBrowseId + 2);
  Bind(wxEVT_CHECKBOX, &GraphicsFoldersDialog::OnEnableFolder, this, kFirstFolderCheckId,
       kFirstFolderCheckId + 2);
  Centre(wxBOTH);
}

// The index of each row follows the order of texts in the constructor: 0 is high resolution, 1 is
// fixed menu, 2 is fonts.
Config::Settings::GameDetail GraphicsFoldersDialog::GetGameDetail() const {
  Config::Settings::GameDetail detail = gameDetail_;
  detail.useHighResGraphics = rows[0].check->GetValue();
  detail.highResGraphicsFolder = FromControl(rows[0].field->GetValue());
  detail.useFixedMenuGraphics = rows[1].check->GetValue();
  detail.fixedMenuGraphicsFolder = FromControl(rows[1].field->GetValue());
  detail.useExtendedFonts = rows[2].check->GetValue();
  detail.extendedFontsFolder = FromControl(rows[2].field->GetValue());
  return detail;
}

void GraphicsFoldersDialog::OnBrowse(wxCommandEvent& event) {
  // For example, id 6011 minus 6010 selects rows[1], the fixed menu graphics row.
  const FolderRow& row = rows[event.GetId() - kFirstFolderBrowseId];
  BrowseFolderInto(this, row.field, row.message, row.field->GetValue());
}

void GraphicsFoldersDialog::OnEnableFolder(wxCommandEvent& event) {
  // For example, id 6015 minus 6013 selects rows[2]. Only that row's field and browse button
  // follow the check box.
  const FolderRow& row = rows[event.GetId() - kFirstFolderCheckId];
  row.field->Enable(event.IsChecked());
  row.browse->Enable(event.IsChecked());
}
