/*
 * Builds the Display Settings dialog over a copy of the graphics record. Each resolution choice
 * lists the ten presets plus a custom entry, and the dialog keeps a separate custom width and
 * height for each choice, seeded from the record and replaced only when the custom dialog is
 * confirmed. GetGraphics starts from the copy, takes the spins through ShownValues so untouched
 * values go back as read, and resolves each choice to a preset or to its custom pair.
 */
#include "configurator/display_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "configurator/dialog_parts.h"
#include "configurator/text.h"

namespace {

constexpr int kMinCustomWidth = 320;
constexpr int kMaxCustomWidth = 7680;
constexpr int kMinCustomHeight = 240;
constexpr int kMaxCustomHeight = 4320;
constexpr int kMaxUiScale = 8;
constexpr int kCustomSpinWidth = 90;

// Entry i is preset i and the last entry is index kCustomResolution, so a size matching no preset,
// such as 1440 x 900, selects index 10 while its label still reads "Custom...".
wxChoice* ResolutionChoice(wxWindow* parent, std::int32_t width, std::int32_t height) {
  wxArrayString items;
  for (const ResolutionPreset& preset : kResolutionPresets) {
    items.Add(preset.label);
  }
  items.Add("Custom...");
  auto* choice = new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, items);
  choice->SetSelection(ResolutionSelection(width, height));
  return choice;
}

// The size a choice stands for: a preset, the custom pair, or (nothing selected) the held one.
void SelectedSize(const wxChoice* choice, std::int32_t customWidth, std::int32_t customHeight,
                  std::int32_t& width, std::int32_t& height) {
  // With nothing selected GetSelection gives wxNOT_FOUND (-1), which passes both tests and leaves
  // width and height as GetGraphics copied them from the record.
  const int selection = choice->GetSelection();
  if (selection == kCustomResolution) {
    width = customWidth;
    height = customHeight;
  } else if (selection >= 0 && selection < kCustomResolution) {
    width = kResolutionPresets[selection].width;
    height = kResolutionPresets[selection].height;
  }
}

// One side of the custom size: 90 pixels wide, or wider where the toolkit needs more room
// for the field and both buttons.
wxSpinCtrl* CustomSideSpin(wxWindow* parent, int min, int max, int value) {
  auto* spin = new wxSpinCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                              wxSP_ARROW_KEYS, min, max, value);
  // mend: at a fixed 90 pixels GTK 3 clipped the "+" button off the right of the control.
  spin->SetMinSize(wxSize(std::max(kCustomSpinWidth, spin->GetBestSize().x), -1));
  return spin;
}

}  // namespace

int ResolutionSelection(std::int32_t width, std::int32_t height) {
  // A linear scan; the first preset with both sides equal wins.
  const auto* found = std::find_if(kResolutionPresets.begin(), kResolutionPresets.end(),
                                   [&](const ResolutionPreset& preset) {
                                     return preset.width == width && preset.height == height;
                                   });
  return found == kResolutionPresets.end() ? kCustomResolution
                                           : static_cast<int>(found - kResolutionPresets.begin());
}

bool ShowCustomResolutionDialog(wxWindow* parent, wxChoice* choice, std::int32_t* width,
                                std::int32_t* height) {
  wxDialog dialog(parent, wxID_ANY, "Custom Resolution");
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(&dialog, wxID_ANY, "Width:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  auto* widthSpin = CustomSideSpin(&dialog, kMinCustomWidth, kMaxCustomWidth, *width);
  row->Add(widthSpin, 0, wxRIGHT, 12);
  row->Add(new wxStaticText(&dialog, wxID_ANY, "Height:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  auto* heightSpin = CustomSideSpin(&dialog, kMinCustomHeight, kMaxCustomHeight, *height);
  row->Add(heightSpin);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(row, 0, wxALL, 14);
  column->Add(new wxStaticLine(&dialog), 0, wxEXPAND | wxLEFT | wxRIGHT, 14);
  column->Add(OkCancelButtons(&dialog, true), 0, wxEXPAND | wxALL, 10);
  dialog.SetSizerAndFit(column);
  dialog.Centre(wxBOTH);
  if (dialog.ShowModal() != wxID_OK) {
    return false;
  }
  *width = widthSpin->GetValue();
  *height = heightSpin->GetValue();
  // Only the label of the last entry changes, so its index stays kCustomResolution and
  // SelectedSize still reads the custom pair; 1000 and 700 give "1000 x 700 (custom)".
  choice->SetString(kCustomResolution, wxString::Format("%d x %d (custom)", *width, *height));
  return true;
}

DisplayDialog::DisplayDialog(wxWindow* parent, const Config::Settings::Graphics& graphics)
    : wxDialog(parent, wxID_ANY, "Display Settings", wxDefaultPosition, wxSize(270, 300),
               kDialogStyle),
      graphics_(graphics),
      customWindowWidth_(graphics.windowResWidth),
      customWindowHeight_(graphics.windowResHeight),
      customGameWidth_(graphics.gameDetail.gameResWidth),
      customGameHeight_(graphics.gameDetail.gameResHeight) {
  // Six rows of label and control; column 1 grows so that choices and spins take the spare width,
  // with 10 pixels between rows and 12 between columns.
  auto* grid = new wxFlexGridSizer(6, 2, 10, 12);
  grid->AddGrowableCol(1);
  const auto addRow = [this, grid](const char* label, wxWindow* control, const char* tip) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    // Checkboxes keep their natural size; every other control is stretched to the column's width.
    grid->Add(control, 0, dynamic_cast<wxCheckBox*>(control) ? 0 : wxEXPAND);
    control->SetToolTip(tip);
  };
  // mend: a saved value outside a spin control's range shows clamped; left so, it goes back as
  // read instead of clamped.
  const int displays = std::max(1, static_cast<int>(wxDisplay::GetCount()));
  displayIndexSpin = new wxSpinCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                    wxSP_ARROW_KEYS, 0, displays - 1, graphics.displayIndex);
  addRow("Display index:", displayIndexSpin,
         "Decides which display to use. If it cannot find a display at the index, it will use "
         "the first one big enough.");
  windowResolutionChoice =
      ResolutionChoice(this, graphics.windowResWidth, graphics.windowResHeight);
  addRow("Window resolution:", windowResolutionChoice,
         "Window resolution. Cannot be greater than the resolution of the chosen display.");
  gameResolutionChoice =
      ResolutionChoice(this, graphics.gameDetail.gameResWidth, graphics.gameDetail.gameResHeight);
  addRow("In-game resolution:", gameResolutionChoice,
         "Resolution used during gameplay. Can be set lower than the window resolution for "
         "better performance.");
  uiScaleSpin = new wxSpinCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                               wxSP_ARROW_KEYS, 1, kMaxUiScale, graphics.gameDetail.gameUiScale);
  addRow("UI Scale multiplier:", uiScaleSpin,
         "Scale of the Game Mini/Map and UI '2' recommended for HD, 3 for higher. (Max 8) Will "
         "not allow spell menu to be wider than screen width.");
  aspectRatioCheck = new wxCheckBox(this, wxID_ANY, "");
  aspectRatioCheck->SetValue(graphics.maintainAspectRatio);
  addRow("Maintain aspect ratio:", aspectRatioCheck,
         "If false, the whole window will be used for menu screens etc., stretching content.");
  startWindowedCheck = new wxCheckBox(this, wxID_ANY, "");
  startWindowedCheck->SetValue(graphics.startWindowed);
  addRow("Start windowed:", startWindowedCheck,
         "Start in windowed mode. Use Alt+Enter to toggle in-game.");

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(grid, 1, wxEXPAND | wxALL, 14);
  column->Add(OkCancelButtons(this, true), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(column);
  // These must be recorded before the user can edit anything: GetGraphics compares the spins
  // against them to decide between the control's value and the record's.
  shown_.Remember(displayIndexSpin);
  shown_.Remember(uiScaleSpin);

  // Both choices share ChooseResolution, each passing its own custom pair, so the window and
  // in-game sizes keep separate custom values.
  windowResolutionChoice->Bind(wxEVT_CHOICE, &DisplayDialog::OnWindowResolutionChoice, this);
  gameResolutionChoice->Bind(wxEVT_CHOICE, &DisplayDialog::OnGameResolutionChoice, this);
  Centre(wxBOTH);
}

void DisplayDialog::OnWindowResolutionChoice(wxCommandEvent&) {
  ChooseResolution(windowResolutionChoice, &customWindowWidth_, &customWindowHeight_);
}

void DisplayDialog::OnGameResolutionChoice(wxCommandEvent&) {
  ChooseResolution(gameResolutionChoice, &customGameWidth_, &customGameHeight_);
}

void DisplayDialog::ChooseResolution(wxChoice* choice, std::int32_t* width, std::int32_t* height) {
  // A preset is taken only when the dialog is confirmed.
  if (choice->GetSelection() != kCustomResolution) {
    return;
  }
  // The custom dialog opens at the stored pair, so choosing Custom again offers the last confirmed
  // custom size, or at first the size read from the record.
  if (!ShowCustomResolutionDialog(this, choice, width, height)) {
    // kept: back to the entry matching the custom pair, not the one chosen before
    choice->SetSelection(ResolutionSelection(*width, *height));
  }
}

Config::Settings::Graphics DisplayDialog::GetGraphics() const {
  // Starting from the copy means every member without a control goes back unchanged.
  Config::Settings::Graphics graphics = graphics_;
  // A saved index of 3 with one display shows clamped to 0; left so, ValueToWrite gives 3 back
  // rather than 0.
  graphics.displayIndex = shown_.ValueToWrite(displayIndexSpin, graphics_.displayIndex);
  SelectedSize(windowResolutionChoice, customWindowWidth_, customWindowHeight_,
               graphics.windowResWidth, graphics.windowResHeight);
  SelectedSize(gameResolutionChoice, customGameWidth_, customGameHeight_,
               graphics.gameDetail.gameResWidth, graphics.gameDetail.gameResHeight);
  graphics.gameDetail.gameUiScale =
      shown_.ValueToWrite(uiScaleSpin, graphics_.gameDetail.gameUiScale);
  // Checkboxes are written as shown without the ShownValues check, since a boolean cannot be
  // clamped.
  graphics.maintainAspectRatio = aspectRatioCheck->GetValue();
  graphics.startWindowed = startWindowedCheck->GetValue();
  return graphics;
}
