/*
 * Builds a modal dialog with three pages (Mouse, Keyboard and Joystick) from a copy of one
 * Controls record, and GetControls merges the controls' values back into a fresh copy of that
 * record. The constructor builds the mouse and joystick pages and then snapshots their shown
 * values in shown_. The keyboard page is built only on the first turn to it and snapshots its own
 * lists then. ShowModal fits and centres the dialog inside the display's work area, and
 * GetControls is meant to be read after it returns wxID_OK, as EditSection does.
 */
#include "configurator/controls_dialog.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/notebook.h>
#include <wx/odcombo.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "configurator/text.h"
#include "configurator/zone_editor.h"
#include "settings/key_names.h"

using Zone = Config::Settings::Zone;

namespace {

// Upper bound of the two POV hat spins made by AddHatRow.
constexpr int kMaxButton = 128;
// Upper bound of every axis spin, and also of the controller ID and the two trigger axis spins.
constexpr int kMaxAxis = 7;
// Upper bound of every dead zone spin, the trigger dead zone included.
constexpr int kMaxDeadZone = 32767;
// Written back for a changed mouse button list that has no selection.
constexpr int kNoMouseButton = 65535;

// Shared tooltip of both mouse scale spins.
const wxString kScaleTip =
    "1.0 = normal, 1.5 = slower, 0.5 faster etc... (Note: Effects joystick steering too)";

// The layouts' key names, in the order of ControlsDialog::keyChoices.
constexpr std::array<const char*, 7> kModernKeys = {"W", "S", "A", "D", "TAB", "LCTRL", "LSHIFT"};
// Same order as kModernKeys: ApplyKeyboardLayout puts entry i of either array into keyChoices[i].
constexpr std::array<const char*, 7> kClassicKeys = {"UP",     "DOWN",  "LEFT",  "RIGHT",
                                                     "RETURN", "RCTRL", "RSHIFT"};

// Curve that the Xbox preset gives to both yaw and pitch. Each entry starts where the previous one
// ends, covering 0 to 32767, and the third field rises from 0.1 to 1.0.
const std::vector<Zone> kPresetZones = {
    {0, 8000, 0.1},      {8000, 15000, 0.2},  {15000, 20000, 0.3}, {20000, 25000, 0.35},
    {25000, 26000, 0.4}, {26000, 27000, 0.5}, {27000, 28000, 0.6}, {28000, 29000, 0.7},
    {29000, 30000, 0.8}, {30000, 31000, 0.9}, {31000, 32767, 1.0},
};

// Selects the first entry equal to `name` regardless of case; false (selection kept) when
// the list has no such entry.
bool SelectName(wxItemContainer* choice, const wxString& name) {
  // Linear scan with a case-insensitive comparison, so when names repeat the lowest index wins.
  for (unsigned int i = 0; i < choice->GetCount(); ++i) {
    if (choice->GetString(i).IsSameAs(name, false)) {
      choice->SetSelection(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

// A row of a label and its control sharing the width equally.
void AddRow(wxWindow* parent, wxSizer* group, const wxString& label, wxWindow* control,
            wxWindow* extra = nullptr) {
  // The label and the control both take proportion 1, so each gets half of the row. Any extra
  // control keeps its own width behind a 5-pixel gap.
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(parent, wxID_ANY, label), 1, wxALIGN_CENTER_VERTICAL);
  row->Add(control, 1, wxEXPAND);
  if (extra != nullptr) {
    row->Add(extra, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
  }
  group->Add(row, 0, wxEXPAND | wxALL, 5);
}

// An integer spin control: the range first, so that the stored value is clamped into it.
wxSpinCtrl* NewSpin(wxWindow* parent, int max, int value) {
  // The minimum is always 0; callers pass unsigned 16-bit values, so the value is never below it.
  auto* spin = new wxSpinCtrl(parent, wxID_ANY);
  spin->SetRange(0, max);
  spin->SetValue(value);
  return spin;
}

wxCheckBox* NewCheck(wxWindow* parent, const wxString& label, bool value) {
  auto* check = new wxCheckBox(parent, wxID_ANY, label);
  check->SetValue(value);
  return check;
}

}  // namespace

// `controls` keeps the record as read. It seeds every page and is the base that GetControls starts
// from.
ControlsDialog::ControlsDialog(wxWindow* parent, const Config::Settings::Controls& record)
    : wxDialog(parent, wxID_ANY, "Controls Settings", wxDefaultPosition, wxSize(666, 950),
               kDialogStyle),
      controls(record) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  notebook = new wxNotebook(this, wxID_ANY);
  mousePage = new wxPanel(notebook);
  keyboardPage = new wxPanel(notebook);
  // Scroll rate 0 across and 10 down: the joystick page scrolls only vertically.
  joystickPage = new wxScrolledWindow(notebook);
  joystickPage->SetScrollRate(0, 10);
  notebook->AddPage(mousePage, "Mouse");
  notebook->AddPage(keyboardPage, "Keyboard");
  notebook->AddPage(joystickPage, "Joystick");
  // The keyboard page stays empty here; keyChoices holds nulls until CreateKeyboardPage runs.
  CreateMousePage();
  CreateJoystickPage();
  // The keyboard page's seven lists of 213 names cost over a quarter of the dialog's opening, and
  // the page is smaller than the other two, so it is built when it is first turned to: the
  // dialog opens at the same size. On the changing event, so that the toolkit's move of the
  // focus onto the new page finds its first button.
  notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, [this](wxBookCtrlEvent& event) {
    // Skipped so that the page change goes ahead.
    event.Skip();
    // On a changing event GetSelection is the page being turned to. Later turns to the keyboard
    // page reach the early return in CreateKeyboardPage.
    if (notebook->GetPage(static_cast<std::size_t>(event.GetSelection())) == keyboardPage) {
      CreateKeyboardPage();
    }
  });
  column->Add(notebook, 1, wxEXPAND | wxALL, 5);
  // The first fit sizes the dialog around the notebook alone; the button row is appended below and
  // fitted again at the second Fit.
  SetSizerAndFit(column);
  Centre();

  auto* buttons = new wxStdDialogButtonSizer();
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  buttons->AddButton(ok);
  buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
  buttons->Realize();
  column->Add(buttons, 0, wxEXPAND | wxALL, 10);
  // Only OK needs a handler, which ends the dialog with wxID_OK; the wxID_CANCEL button is handled
  // by wxDialog itself.
  ok->Bind(wxEVT_BUTTON, &ControlsDialog::OnOK, this);
  Fit();
  Centre();
  // Runs after every mouse and joystick control holds its read value. The keyboard lists do not
  // exist yet, so they are remembered when their page is built.
  RememberShownValues();
}

ControlsDialog::~ControlsDialog() = default;

void ControlsDialog::OnOK(wxCommandEvent&) { EndModal(wxID_OK); }

int ControlsDialog::ShowModal() {
  // Placed here rather than in the constructor because the opener sets the minimum size after
  // construction and before ShowModal.
  PlaceOverParent();
  return wxDialog::ShowModal();
}

// mend: the dialog was centred at its fitted height, and the opener's taller minimum then
// grew it downwards: on a 1024-line screen OK and Cancel lay below the bottom edge. It is
// now sized first, then centred; a minimum taller or wider than the work area gives way to it.
void ControlsDialog::PlaceOverParent() {
  const wxWindow* parent = GetParent();
  // Takes the work area of the display showing the opener, or of the dialog itself when there is
  // no parent.
  const wxRect area = wxDisplay(parent != nullptr ? parent : this).GetClientArea();
  wxSize minimum = GetMinSize();
  // The minimum is cut down to the work area first, so the growth on the next lines cannot push
  // the size past the screen.
  minimum.DecTo(area.GetSize());
  SetMinSize(minimum);
  wxSize size = GetSize();
  // Grows to the minimum, then shrinks to the area. For example, a fitted 666x900 dialog with a
  // 666x1100 minimum in a 1280x984 area ends at 666x984.
  size.IncTo(minimum);
  size.DecTo(area.GetSize());
  // Without a parent the dialog is centred in the work area itself.
  const wxRect over = parent != nullptr ? parent->GetScreenRect() : area;
  wxRect placed = wxRect(size).CentreIn(over);
  // GetRight is the last pixel, so GetRight() + 1 - size.x is the furthest left edge that still
  // shows the whole width. For example, area.x 0, width 1280 and size 666 keep x within 0..614.
  placed.x = std::clamp(placed.x, area.x, area.GetRight() + 1 - size.x);
  // With the 984-high example above, area.y 0 and GetBottom 983 clamp y to exactly 0.
  placed.y = std::clamp(placed.y, area.y, area.GetBottom() + 1 - size.y);
  SetSize(placed);
}

void ControlsDialog::CreateMousePage() {
  const Config::Settings::Mouse& mouse = controls.mouse;
  auto* page = new wxBoxSizer(wxVERTICAL);

  auto* axes = new wxStaticBoxSizer(wxVERTICAL, mousePage, "Axes");
  // Each control is a child of its group's static box, not of the page.
  invertYCheck = NewCheck(axes->GetStaticBox(), "Invert Y Axis", mouse.invertYAxis);
  invertYCheck->SetToolTip("True By default, the Y axis is inverted in the original game");
  axes->Add(invertYCheck, 0, wxALL, 5);
  invertXCheck = NewCheck(axes->GetStaticBox(), "Invert X Axis", mouse.invertXAxis);
  invertXCheck->SetToolTip("By default, the X axis is not inverted");
  axes->Add(invertXCheck, 0, wxALL, 5);
  page->Add(axes, 0, wxEXPAND | wxALL, 5);

  auto* sensitivity =
      new wxStaticBoxSizer(wxVERTICAL, mousePage, "Sensitivity (1.0 = normal, higher = slower)");
  wxWindow* box = sensitivity->GetStaticBox();
  // Both scale spins use 0.1 to 5.0 in steps of 0.1. As in NewSpin, the range is set before the
  // value, and the stored float is widened to double.
  const auto newScale = [box](float value) {
    auto* spin = new wxSpinCtrlDouble(box, wxID_ANY);
    spin->SetRange(0.1, 5.0);
    spin->SetIncrement(0.1);
    spin->SetValue(static_cast<double>(value));
    spin->SetToolTip(kScaleTip);
    return spin;
  };
  scaleXSpin = newScale(mouse.mouseScaleX);
  AddRow(box, sensitivity, "Scale X:", scaleXSpin);
  scaleYSpin = newScale(mouse.mouseScaleY);
  AddRow(box, sensitivity, "Scale Y:", scaleYSpin);
  page->Add(sensitivity, 0, wxEXPAND | wxALL, 5);

  auto* buttons = new wxStaticBoxSizer(wxVERTICAL, mousePage, "Mouse Buttons");
  // Same order as the mouseButtons member pointers in GetControls, which pairs the two by index.
  mouseButtonChoices = {
      AddMouseButtonChoice(buttons, "Fire Spell Left:", mouse.spellLeft),
      AddMouseButtonChoice(buttons, "Fire Spell Right:", mouse.spellRight),
      AddMouseButtonChoice(buttons, "Open Map:", mouse.map),
      AddMouseButtonChoice(buttons, "Open Spell Menu:", mouse.spellMenu),
      AddMouseButtonChoice(buttons, "Favorite Spell:", mouse.spellMenuMark),
  };
  page->Add(buttons, 0, wxEXPAND | wxALL, 5);

  auto* misc = new wxStaticBoxSizer(wxVERTICAL, mousePage, "Misc");
  disableLRCheck = NewCheck(misc->GetStaticBox(), "Disable L+R Buttons Opening Menu",
                            mouse.disableLRButtonsMenuOpen);
  disableLRCheck->SetToolTip("When enabled, stops the two fire buttons opening the map screen");
  misc->Add(disableLRCheck, 0, wxALL, 5);
  page->Add(misc, 0, wxEXPAND | wxALL, 5);
  mousePage->SetSizer(page);
}

wxChoice* ControlsDialog::AddMouseButtonChoice(wxStaticBoxSizer* group, const wxString& label,
                                               std::uint16_t button) {
  // The index of each label is the button number it selects.
  static const wxString kButtons[] = {"0 - Undefined", "1 - Left",    "2 - Middle",
                                      "3 - Right",     "4 - Mouse 4", "5 - Mouse 5"};
  wxWindow* box = group->GetStaticBox();
  auto* choice = new wxChoice(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, 6, kButtons);
  // A stored button of 6 or more leaves the list with no selection. GetControls then keeps the
  // read value unless the user picks an entry.
  if (button < choice->GetCount()) {
    choice->SetSelection(button);
  }
  AddRow(box, group, label, choice);
  return choice;
}

void ControlsDialog::CreateKeyboardPage() {
  // keyChoices[0] is set by the loop below, so this marks the page as already built.
  if (keyChoices[0] != nullptr) {
    return;
  }
  wxArrayString names;
  // The names keep KeyNames' order and leave out empty ones; the codes are not kept and are found
  // again by name in KeyCodeOfChoice.
  for (const auto& [code, name] : KeyNames) {
    if (!name.empty()) {
      names.Add(ToControl(name));
    }
  }
  auto* page = new wxBoxSizer(wxVERTICAL);

  auto* layout = new wxStaticBoxSizer(wxVERTICAL, keyboardPage, "Keyboard Layout");
  // One row of two equal cells with a 5-pixel gap.
  auto* layoutRow = new wxGridSizer(1, 2, 0, 5);
  modernButton = new wxButton(layout->GetStaticBox(), wxID_ANY, "Modern");
  classicButton = new wxButton(layout->GetStaticBox(), wxID_ANY, "Classic");
  layoutRow->Add(modernButton, 0, wxEXPAND);
  layoutRow->Add(classicButton, 0, wxEXPAND);
  layout->Add(layoutRow, 0, wxEXPAND | wxALL, 5);
  page->Add(layout, 0, wxEXPAND | wxALL, 5);

  const Config::Settings::Keyboard& keyboard = controls.keyboard;
  // Same order as kModernKeys, kClassicKeys and the keys pointers in GetControls.
  const std::array<std::pair<const char*, std::uint16_t>, 7> rows = {{
      {"Forward:", keyboard.forward},
      {"Backwards:", keyboard.backwards},
      {"Move Left:", keyboard.left},
      {"Move Right:", keyboard.right},
      {"Open Map:", keyboard.map},
      {"Open Spell Menu:", keyboard.spellMenu},
      {"Favourite Spell:", keyboard.spellMenuMark},
  }};
  auto* bindings = new wxStaticBoxSizer(wxVERTICAL, keyboardPage, "Key Bindings");
  wxWindow* box = bindings->GetStaticBox();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A generic drop-down list: the native one makes a menu item for each of the 213 names
    // when it is created, which made the dialog open several times slower.
    auto* choice = new wxOwnerDrawnComboBox(box, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                            names, wxCB_READONLY);
    // A code that yields an empty name leaves its list with no selection.
    const std::string name = KeyNameFromCode(KeyNames, rows[i].second);
    if (!name.empty()) {
      SelectName(choice, ToControl(name));
    }
    AddRow(box, bindings, rows[i].first, choice);
    keyChoices[i] = choice;
  }
  page->Add(bindings, 0, wxEXPAND | wxALL, 5);
  keyboardPage->SetSizer(page);
  keyboardPage->Layout();
  // The lists are remembered just as built, before any layout button can change them.
  for (const wxOwnerDrawnComboBox* choice : keyChoices) {
    shown_.Remember(choice);
  }

  modernButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ApplyKeyboardLayout("Modern"); });
  classicButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ApplyKeyboardLayout("Classic"); });
}

void ControlsDialog::ApplyKeyboardLayout(const wxString& layout) {
  // The two layout buttons pass exactly "Modern" or "Classic"; any other name returns without
  // changing a list.
  const std::array<const char*, 7>* keys = nullptr;
  if (layout == "Modern") {
    keys = &kModernKeys;
  } else if (layout == "Classic") {
    keys = &kClassicKeys;
  } else {
    return;
  }
  // A key name missing from a list leaves that list's selection as it was.
  for (std::size_t i = 0; i < keyChoices.size(); ++i) {
    SelectName(keyChoices[i], (*keys)[i]);
  }
}

// With no selection this gives 0; otherwise it maps the shown name back to its code through
// KeyCodeFromName.
int ControlsDialog::KeyCodeOfChoice(const wxOwnerDrawnComboBox* choice) const {
  const int selection = choice->GetSelection();
  if (selection == wxNOT_FOUND) {
    return 0;
  }
  return KeyCodeFromName(KeyNames,
                         FromControl(choice->GetString(static_cast<unsigned>(selection))));
}

void ControlsDialog::CreateJoystickPage() {
  const Config::Settings::GamePad& pad = controls.gamePad;
  wxScrolledWindow* page = joystickPage;
  // Two columns of equal proportion: bindings, haptic and hat on the left, axes on the right.
  auto* pageSizer = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);

  auto* preset = new wxStaticBoxSizer(wxVERTICAL, page, "Preset");
  xboxButton = new wxButton(preset->GetStaticBox(), wxID_ANY, "Xbox Controller");
  preset->Add(xboxButton, 0, wxEXPAND | wxALL, 5);
  left->Add(preset, 0, wxEXPAND | wxALL, 5);

  auto* controller = new wxStaticBoxSizer(wxVERTICAL, page, "Controller");
  // The controller ID shares the axis bound, kMaxAxis.
  controllerIdSpin = AddButtonBinding(controller, "Controller ID:", pad.controllerId, kMaxAxis);
  left->Add(controller, 0, wxEXPAND | wxALL, 5);

  auto* bindings = new wxStaticBoxSizer(wxVERTICAL, page, "Button Bindings");
  // Same order as the button pointers in GetControls and as the preset's buttons array.
  buttonSpins = {
      AddButtonBinding(bindings, "Mini Map:", pad.buttonMiniMap),
      AddButtonBinding(bindings, "Spell:", pad.buttonSpell),
      AddButtonBinding(bindings, "Pause Menu:", pad.buttonPauseMenu),
      AddButtonBinding(bindings, "Esc:", pad.buttonEsc),
      AddButtonBinding(bindings, "Fire Left Spell:", pad.buttonFireL),
      AddButtonBinding(bindings, "Fire Right Spell:", pad.buttonFireR),
      AddButtonBinding(bindings, "Menu Select:", pad.buttonMenuSelect),
  };
  triggerDeadZoneSpin =
      AddButtonBinding(bindings, "Trigger Dead Zone:", pad.triggerDeadZone, kMaxDeadZone);
  axisFireLSpin =
      AddButtonBinding(bindings, "Fire Left Spell Trigger Axis:", pad.axisFireL, kMaxAxis);
  axisFireRSpin =
      AddButtonBinding(bindings, "Fire Right Spell Trigger Axis:", pad.axisFireR, kMaxAxis);
  left->Add(bindings, 0, wxEXPAND | wxALL, 5);

  auto* haptic = new wxStaticBoxSizer(wxVERTICAL, page, "Haptic");
  hapticCheck = NewCheck(haptic->GetStaticBox(), "Enable Haptic Feedback", pad.hapticEnabled);
  haptic->Add(hapticCheck, 0, wxALL, 5);
  // Gain runs from 0 to 100.
  hapticMaxGainSpin = AddButtonBinding(haptic, "Max Gain:", pad.hapticMaxGain, 100);
  left->Add(haptic, 0, wxEXPAND | wxALL, 5);

  auto* hat = new wxStaticBoxSizer(wxVERTICAL, page, "POV Hat");
  AddHatRow(hat, "Navigation:", pad.hatNav, pad.hatNavInv, hatNavSpin, hatNavInvCheck);
  AddHatRow(hat, "Movement:", pad.hatMov, pad.hatMovInv, hatMovSpin, hatMovInvCheck);
  left->Add(hat, 0, wxEXPAND | wxALL, 5);
  pageSizer->Add(left, 1, wxEXPAND);

  auto* right = new wxBoxSizer(wxVERTICAL);
  auto* axes = new wxStaticBoxSizer(wxVERTICAL, page, "Axes");
  yaw = AddAxisGroup(axes, "Yaw", pad.axisYaw, pad.axisYawDeadZone, 0, pad.axisYawInv);
  // The curves are copied into the dialog, so EditZones and the preset change only these copies
  // until GetControls.
  yawZones = pad.axisYawSensitivity;
  pitch = AddAxisGroup(axes, "Pitch", pad.axisPitch, pad.axisPitchDeadZone, 0, pad.axisPitchInv);
  pitchZones = pad.axisPitchSensitivity;
  // Longitudinal and transverse get a nav dead zone spin; yaw and pitch pass 0 above, which
  // AddAxisGroup ignores.
  longitudinal = AddAxisGroup(axes, "Longitudinal", pad.axisLong, pad.axisLongDeadZone,
                              pad.axisLongNavDeadZone, pad.axisLongInv);
  transverse = AddAxisGroup(axes, "Transverse", pad.axisTrans, pad.axisTransDeadZone,
                            pad.axisTransNavDeadZone, pad.axisTransInv);
  navNs = AddNavAxisGroup(axes, "Nav North South", pad.axisNavNs, pad.axisNavNsInv);
  navEw = AddNavAxisGroup(axes, "Nav East West", pad.axisNavEw, pad.axisNavEwInv);
  right->Add(axes, 0, wxEXPAND | wxALL, 5);
  pageSizer->Add(right, 1, wxEXPAND);
  page->SetSizer(pageSizer);
  // Sets the scrollable size from the sizer, so the page scrolls when the dialog is shorter than
  // its content.
  page->FitInside();

  xboxButton->Bind(wxEVT_BUTTON, &ControlsDialog::ApplyXboxControllerPreset, this);
  // Only yaw and pitch have an edit button, so only their groups are bound.
  yaw.edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EditZones(yawZones); });
  pitch.edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EditZones(pitchZones); });
}

wxSpinCtrl* ControlsDialog::AddButtonBinding(wxStaticBoxSizer* group, const wxString& label,
                                             std::uint16_t value, int max) {
  wxWindow* box = group->GetStaticBox();
  wxSpinCtrl* spin = NewSpin(box, max, value);
  AddRow(box, group, label, spin);
  return spin;
}

void ControlsDialog::AddHatRow(wxStaticBoxSizer* group, const wxString& label, std::uint16_t hat,
                               bool inverted, wxSpinCtrl*& spin, wxCheckBox*& invert) {
  wxWindow* box = group->GetStaticBox();
  spin = NewSpin(box, kMaxButton, hat);
  invert = NewCheck(box, "Invert", inverted);
  AddRow(box, group, label, spin, invert);
}

// Yaw and pitch (no nav dead zone) carry the button that edits their curve instead.
ControlsDialog::AxisControls ControlsDialog::AddAxisGroup(wxStaticBoxSizer* axes,
                                                          const wxString& title, std::uint16_t axis,
                                                          std::uint16_t deadZone,
                                                          std::uint16_t navDeadZone,
                                                          bool inverted) {
  // Chosen by the title text: only "Yaw" and "Pitch" get the curve button in place of a nav dead
  // zone spin.
  const bool curve = title == "Yaw" || title == "Pitch";
  auto* group = new wxStaticBoxSizer(wxVERTICAL, axes->GetStaticBox(), title);
  wxWindow* box = group->GetStaticBox();
  AxisControls made;
  made.axis = NewSpin(box, kMaxAxis, axis);
  AddRow(box, group, "Axis:", made.axis);
  made.deadZone = NewSpin(box, kMaxDeadZone, deadZone);
  AddRow(box, group, "Dead Zone:", made.deadZone);
  // A curve group gets no navDeadZone spin and the others get no edit button; the preset and
  // RememberShownValues test these fields for nullptr.
  if (curve) {
    made.edit = new wxButton(box, wxID_ANY, "Edit " + title + " Sensitivity...");
    group->Add(made.edit, 0, wxEXPAND | wxALL, 5);
  } else {
    made.navDeadZone = NewSpin(box, kMaxDeadZone, navDeadZone);
    AddRow(box, group, "Nav Dead Zone:", made.navDeadZone);
  }
  made.invert = NewCheck(box, "Invert", inverted);
  group->Add(made.invert, 0, wxALL, 5);
  axes->Add(group, 0, wxEXPAND | wxALL, 3);
  return made;
}

ControlsDialog::AxisControls ControlsDialog::AddNavAxisGroup(wxStaticBoxSizer* axes,
                                                             const wxString& title,
                                                             std::uint16_t axis, bool inverted) {
  // A nav group has only an axis spin and an invert box; its deadZone, navDeadZone and edit are
  // not made.
  auto* group = new wxStaticBoxSizer(wxVERTICAL, axes->GetStaticBox(), title);
  wxWindow* box = group->GetStaticBox();
  AxisControls made;
  made.axis = NewSpin(box, kMaxAxis, axis);
  AddRow(box, group, "Axis:", made.axis);
  made.invert = NewCheck(box, "Invert", inverted);
  group->Add(made.invert, 0, wxALL, 5);
  axes->Add(group, 0, wxEXPAND | wxALL, 3);
  return made;
}

// Sets only the controls and the two curve copies; nothing reaches the record until GetControls.
void ControlsDialog::ApplyXboxControllerPreset(wxCommandEvent&) {
  controllerIdSpin->SetValue(0);
  // Indexed like buttonSpins: mini map, spell, pause menu, esc, fire left, fire right and menu
  // select.
  const std::array<int, 7> buttons = {3, 1, 7, 8, 5, 6, 1};
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    buttonSpins[i]->SetValue(buttons[i]);
  }
  triggerDeadZoneSpin->SetValue(3000);
  axisFireLSpin->SetValue(5);
  axisFireRSpin->SetValue(6);
  hapticCheck->SetValue(true);
  hapticMaxGainSpin->SetValue(75);
  hatNavSpin->SetValue(0);
  hatNavInvCheck->SetValue(false);
  hatMovSpin->SetValue(0);
  hatMovInvCheck->SetValue(false);
  // Skips the spins a group lacks, so the zeros given for the nav groups and for yaw's and pitch's
  // nav dead zone are ignored.
  const auto set = [](AxisControls& group, int axis, int deadZone, int navDeadZone, bool invert) {
    group.axis->SetValue(axis);
    if (group.deadZone != nullptr) {
      group.deadZone->SetValue(deadZone);
    }
    if (group.navDeadZone != nullptr) {
      group.navDeadZone->SetValue(navDeadZone);
    }
    group.invert->SetValue(invert);
  };
  set(longitudinal, 2, 12000, 6000, true);
  set(transverse, 1, 12000, 6000, false);
  set(navNs, 2, 0, 0, false);
  set(navEw, 1, 0, 0, false);
  set(yaw, 3, 3000, 0, false);
  set(pitch, 4, 3000, 0, false);
  // Both curves are replaced whole, whatever their previous number of zones.
  yawZones = kPresetZones;
  pitchZones = kPresetZones;
}

void ControlsDialog::EditZones(std::vector<Zone>& zones) {
  ZoneEditorDialog editor(this, zones, "Zone Editor", wxDefaultPosition, wxSize(560, 540));
  // The zones change only when the editor closes with OK; Cancel keeps them as they were.
  if (editor.ShowModal() == wxID_OK) {
    zones = editor.editor->GetZones();
  }
}

void ControlsDialog::RememberShownValues() {
  for (const wxChoice* choice : mouseButtonChoices) {
    shown_.Remember(choice);
  }
  shown_.Remember(scaleXSpin);
  shown_.Remember(scaleYSpin);
  // Copies the seven button spins so the remaining spins can be appended to one list.
  std::vector<wxSpinCtrl*> spins(buttonSpins.begin(), buttonSpins.end());
  spins.insert(spins.end(), {controllerIdSpin, triggerDeadZoneSpin, axisFireLSpin, axisFireRSpin,
                             hapticMaxGainSpin, hatNavSpin, hatMovSpin});
  for (const AxisControls* group : {&yaw, &pitch, &longitudinal, &transverse, &navNs, &navEw}) {
    // Takes all three spin pointers of every group, including the ones a group lacks; the nulls
    // are dropped at the loop below.
    spins.insert(spins.end(), {group->axis, group->deadZone, group->navDeadZone});
  }
  for (const wxSpinCtrl* spin : spins) {
    if (spin != nullptr) {
      shown_.Remember(spin);
    }
  }
}

Config::Settings::Controls ControlsDialog::GetControls() const {
  // Starts from the read record, so any field this method does not set keeps its read value.
  Config::Settings::Controls result = controls;
  // mend: a field read outside its control's range (a spin shows it clamped, a choice shows
  // nothing) comes back as read unless the user changed that control; rewriting it only
  // because the dialog was opened would lose a hand-made setting.

  Config::Settings::Mouse& mouse = result.mouse;
  // Check boxes are written straight from their state, without the shown_ comparison.
  mouse.invertXAxis = invertXCheck->GetValue();
  mouse.invertYAxis = invertYCheck->GetValue();
  mouse.mouseScaleX = shown_.ValueToWrite(scaleXSpin, controls.mouse.mouseScaleX);
  mouse.mouseScaleY = shown_.ValueToWrite(scaleYSpin, controls.mouse.mouseScaleY);
  const std::array<std::uint16_t Config::Settings::Mouse::*, 5> mouseButtons = {
      &Config::Settings::Mouse::spellLeft, &Config::Settings::Mouse::spellRight,
      &Config::Settings::Mouse::map, &Config::Settings::Mouse::spellMenu,
      &Config::Settings::Mouse::spellMenuMark};
  for (std::size_t i = 0; i < mouseButtons.size(); ++i) {
    // An untouched list keeps the read value; a changed list with no selection writes
    // kNoMouseButton.
    if (!shown_.Untouched(mouseButtonChoices[i])) {
      const int selection = mouseButtonChoices[i]->GetSelection();
      mouse.*mouseButtons[i] =
          static_cast<std::uint16_t>(selection == wxNOT_FOUND ? kNoMouseButton : selection);
    }
  }
  mouse.disableLRButtonsMenuOpen = disableLRCheck->GetValue();

  const std::array<std::uint16_t Config::Settings::Keyboard::*, 7> keys = {
      &Config::Settings::Keyboard::forward,      &Config::Settings::Keyboard::backwards,
      &Config::Settings::Keyboard::left,         &Config::Settings::Keyboard::right,
      &Config::Settings::Keyboard::map,          &Config::Settings::Keyboard::spellMenu,
      &Config::Settings::Keyboard::spellMenuMark};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // A page never turned to was never changed.
    if (keyChoices[i] != nullptr && !shown_.Untouched(keyChoices[i])) {
      // A list with no selection writes code 0 through KeyCodeOfChoice.
      result.keyboard.*keys[i] = static_cast<std::uint16_t>(KeyCodeOfChoice(keyChoices[i]));
    }
  }

  const Config::Settings::GamePad& read = controls.gamePad;
  Config::Settings::GamePad& pad = result.gamePad;
  // ValueToWrite is given the read value so that it can hand that back for a spin the user left
  // alone.
  pad.controllerId = shown_.ValueToWrite(controllerIdSpin, read.controllerId);
  const std::array<std::uint16_t Config::Settings::GamePad::*, 7> buttons = {
      &Config::Settings::GamePad::buttonMiniMap,   &Config::Settings::GamePad::buttonSpell,
      &Config::Settings::GamePad::buttonPauseMenu, &Config::Settings::GamePad::buttonEsc,
      &Config::Settings::GamePad::buttonFireL,     &Config::Settings::GamePad::buttonFireR,
      &Config::Settings::GamePad::buttonMenuSelect};
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    pad.*buttons[i] = shown_.ValueToWrite(buttonSpins[i], read.*buttons[i]);
  }
  pad.triggerDeadZone = shown_.ValueToWrite(triggerDeadZoneSpin, read.triggerDeadZone);
  pad.axisFireL = shown_.ValueToWrite(axisFireLSpin, read.axisFireL);
  pad.axisFireR = shown_.ValueToWrite(axisFireRSpin, read.axisFireR);
  pad.hapticEnabled = hapticCheck->GetValue();
  pad.hapticMaxGain = shown_.ValueToWrite(hapticMaxGainSpin, read.hapticMaxGain);
  pad.hatNav = shown_.ValueToWrite(hatNavSpin, read.hatNav);
  pad.hatNavInv = hatNavInvCheck->GetValue();
  pad.hatMov = shown_.ValueToWrite(hatMovSpin, read.hatMov);
  pad.hatMovInv = hatMovInvCheck->GetValue();
  pad.axisLong = shown_.ValueToWrite(longitudinal.axis, read.axisLong);
  pad.axisLongDeadZone = shown_.ValueToWrite(longitudinal.deadZone, read.axisLongDeadZone);
  pad.axisLongNavDeadZone = shown_.ValueToWrite(longitudinal.navDeadZone, read.axisLongNavDeadZone);
  pad.axisLongInv = longitudinal.invert->GetValue();
  pad.axisTrans = shown_.ValueToWrite(transverse.axis, read.axisTrans);
  pad.axisTransDeadZone = shown_.ValueToWrite(transverse.deadZone, read.axisTransDeadZone);
  pad.axisTransNavDeadZone = shown_.ValueToWrite(transverse.navDeadZone, read.axisTransNavDeadZone);
  pad.axisTransInv = transverse.invert->GetValue();
  pad.axisYaw = shown_.ValueToWrite(yaw.axis, read.axisYaw);
  pad.axisYawDeadZone = shown_.ValueToWrite(yaw.deadZone, read.axisYawDeadZone);
  pad.axisYawInv = yaw.invert->GetValue();
  pad.axisPitch = shown_.ValueToWrite(pitch.axis, read.axisPitch);
  pad.axisPitchDeadZone = shown_.ValueToWrite(pitch.deadZone, read.axisPitchDeadZone);
  pad.axisPitchInv = pitch.invert->GetValue();
  pad.axisNavNs = shown_.ValueToWrite(navNs.axis, read.axisNavNs);
  pad.axisNavNsInv = navNs.invert->GetValue();
  pad.axisNavEw = shown_.ValueToWrite(navEw.axis, read.axisNavEw);
  pad.axisNavEwInv = navEw.invert->GetValue();
  // The curves are written whole every time, whether or not they were edited.
  pad.axisYawSensitivity = yawZones;
  pad.axisPitchSensitivity = pitchZones;
  return result;
}
