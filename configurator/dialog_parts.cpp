/*
 * Builds layout pieces the configurator's dialogs share. Each function creates its controls and
 * sizers as children of the given window and returns a sizer for the caller to place, except
 * FitPanel, which installs the sizers itself, and BrowseFolderInto, which runs a modal folder
 * picker.
 */
#include "configurator/dialog_parts.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "configurator/game_launch.h"
#include "configurator/text.h"

namespace {

constexpr int kButtonHeight = 40;

}  // namespace

wxSizer* OkCancelButtons(wxWindow* parent, bool labelled) {
  auto* buttons = new wxStdDialogButtonSizer();
  // With an empty label the stock identifier lets the toolkit supply its own label; only the
  // labelled form is made the default button, so Enter confirms.
  auto* ok = new wxButton(parent, wxID_OK, labelled ? "OK" : "");
  if (labelled) {
    ok->SetDefault();
  }
  buttons->AddButton(ok);
  buttons->AddButton(new wxButton(parent, wxID_CANCEL, labelled ? "Cancel" : ""));
  // Realize places the added buttons in the platform's order and must follow the last AddButton.
  buttons->Realize();
  return buttons;
}

wxSizer* CentredButtonColumn(wxWindow* parent, std::span<const std::pair<int, const char*>> buttons,
                             int minWidth, wxWindow* top) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->SetMinSize(wxSize(minWidth, -1));
  if (top != nullptr) {
    column->Add(top, 0, wxEXPAND | wxTOP | wxBOTTOM, 4);
  }
  for (const auto& [id, label] : buttons) {
    auto* button = new wxButton(parent, id, label);
    // Keeps the toolkit's natural width and raises only the height; wxEXPAND below then widens
    // every button to the column's width.
    button->SetMinSize(wxSize(button->GetMinSize().x, kButtonHeight));
    column->Add(button, 0, wxEXPAND | wxTOP | wxBOTTOM, 4);
  }
  auto* margins = new wxBoxSizer(wxVERTICAL);
  margins->Add(column, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
  auto* centred = new wxBoxSizer(wxVERTICAL);
  centred->AddStretchSpacer();
  centred->Add(margins, 0, wxALIGN_CENTER);
  centred->AddStretchSpacer();
  return centred;
}

void FitPanel(wxDialog* dialog, wxWindow* panel, wxSizer* content) {
  panel->SetSizer(content);
  auto* whole = new wxBoxSizer(wxVERTICAL);
  whole->Add(panel, 1, wxEXPAND);
  dialog->SetSizer(whole);
  const wxSize initial = dialog->GetSize();
  const wxSize best = dialog->GetBestSize();
  // Each side is taken separately: an initial 286 x 194 with a best size of 300 x 180 gives 300 x
  // 194.
  dialog->SetSize(wxSize(std::max(initial.x, best.x), std::max(initial.y, best.y)));
}

void BrowseFolderInto(wxWindow* parent, wxTextCtrl* field, const wxString& message,
                      const wxString& start) {
  wxDirDialog picker(parent, message, start, kDialogStyle);
  if (picker.ShowModal() == wxID_OK) {
    // The picked path is converted to a std::string, made relative to the executable's folder,
    // then converted back for the field.
    field->SetValue(ToControl(MakePathRelative(FromControl(picker.GetPath()), ExecutableFolder())));
  }
}
