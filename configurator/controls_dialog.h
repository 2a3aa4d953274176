#pragma once
// "Controls Settings": edits a copy of a profile's controls record on three pages (mouse,
// keyboard, joystick). The owner reads the edited record with GetControls after OK (5100);
// the dialog itself never touches config.json.
#include <array>
#include <vector>

#include <wx/dialog.h>

#include "configurator/shown_values.h"
#include "settings/config.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxNotebook;
class wxOwnerDrawnComboBox;
class wxPanel;
class wxScrolledWindow;
class wxSpinCtrl;
class wxSpinCtrlDouble;
class wxStaticBoxSizer;

class ControlsDialog : public wxDialog {
 public:
  ControlsDialog(wxWindow* parent, const Config::Settings::Controls& controls);
  ~ControlsDialog() override;

  // Shown at the size it will have, its opener's minimum size included, centred over its
  // parent and inside the work area of the parent's screen.
  int ShowModal() override;

  // The given record with every control's value laid over it. A control whose value the
  // user left as shown gives back the field as it was read, even where the control could
  // only show it clamped or not at all, so opening and confirming the dialog loses nothing.
  Config::Settings::Controls GetControls() const;

  // The controls of one axis group; `navDeadZone` and `edit` exist only in some groups.
  struct AxisControls {
    wxSpinCtrl* axis = nullptr;
    wxSpinCtrl* deadZone = nullptr;
    wxSpinCtrl* navDeadZone = nullptr;
    wxButton* edit = nullptr;
    wxCheckBox* invert = nullptr;
  };

  wxNotebook* notebook = nullptr;
  wxPanel* mousePage = nullptr;
  wxPanel* keyboardPage = nullptr;
  wxScrolledWindow* joystickPage = nullptr;
  // Mouse page.
  wxCheckBox* invertYCheck = nullptr;
  wxCheckBox* invertXCheck = nullptr;
  wxSpinCtrlDouble* scaleXSpin = nullptr;
  wxSpinCtrlDouble* scaleYSpin = nullptr;
  // "Fire Spell Left:", "Fire Spell Right:", "Open Map:", "Open Spell Menu:", "Favorite Spell:".
  std::array<wxChoice*, 5> mouseButtonChoices{};
  wxCheckBox* disableLRCheck = nullptr;
  // Keyboard page: forward, backwards, left, right, map, spell menu, favourite spell. Built
  // when the page is first turned to; null until then.
  wxButton* modernButton = nullptr;
  wxButton* classicButton = nullptr;
  std::array<wxOwnerDrawnComboBox*, 7> keyChoices{};
  // Joystick page.
  wxButton* xboxButton = nullptr;
  wxSpinCtrl* controllerIdSpin = nullptr;
  // Mini map, spell, pause menu, esc, fire left, fire right, menu select.
  std::array<wxSpinCtrl*, 7> buttonSpins{};
  wxSpinCtrl* triggerDeadZoneSpin = nullptr;
  wxSpinCtrl* axisFireLSpin = nullptr;
  wxSpinCtrl* axisFireRSpin = nullptr;
  wxCheckBox* hapticCheck = nullptr;
  wxSpinCtrl* hapticMaxGainSpin = nullptr;
  wxSpinCtrl* hatNavSpin = nullptr;
  wxCheckBox* hatNavInvCheck = nullptr;
  wxSpinCtrl* hatMovSpin = nullptr;
  wxCheckBox* hatMovInvCheck = nullptr;
  AxisControls yaw, pitch, longitudinal, transverse, navNs, navEw;
  // The working sensitivity curves, replaced by the zone editor's OK and by the preset.
  std::vector<Config::Settings::Zone> yawZones;
  std::vector<Config::Settings::Zone> pitchZones;

 private:
  void OnOK(wxCommandEvent& event);
  void PlaceOverParent();
  void ApplyKeyboardLayout(const wxString& layout);
  void ApplyXboxControllerPreset(wxCommandEvent& event);
  void EditZones(std::vector<Config::Settings::Zone>& zones);
  void CreateMousePage();
  wxChoice* AddMouseButtonChoice(wxStaticBoxSizer* group, const wxString& label,
                                 std::uint16_t button);
  void CreateKeyboardPage();
  void CreateJoystickPage();
  wxSpinCtrl* AddButtonBinding(wxStaticBoxSizer* group, const wxString& label, std::uint16_t value,
                               int max = 128);
  void AddHatRow(wxStaticBoxSizer* group, const wxString& label, std::uint16_t hat, bool inverted,
                 wxSpinCtrl*& spin, wxCheckBox*& invert);
  AxisControls AddAxisGroup(wxStaticBoxSizer* axes, const wxString& title, std::uint16_t axis,
                            std::uint16_t deadZone, std::uint16_t navDeadZone, bool inverted);
  AxisControls AddNavAxisGroup(wxStaticBoxSizer* axes, const wxString& title, std::uint16_t axis,
                               bool inverted);
  int KeyCodeOfChoice(const wxOwnerDrawnComboBox* choice) const;
  // What each spin, real spin and choice showed when the dialog opened (see GetControls).
  void RememberShownValues();

  Config::Settings::Controls controls;
  ShownValues shown_;
};
