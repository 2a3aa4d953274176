#pragma once
// What a settings dialog's value controls showed when it opened. A control can show a field
// read from config.json only within its range (a spin control shows it clamped) or not at all
// (a list without the entry); a field whose control the user left as it showed goes back as
// it was read, so opening and confirming a dialog rewrites no hand-made setting.
#include <map>

#include <wx/ctrlsub.h>
#include <wx/spinctrl.h>
#include <wx/window.h>

class ShownValues {
 public:
  // Notes what `control` shows now: call once the dialog has set it from the field.
  template <typename Control>
  void Remember(const Control* control) {
    shown_[control] = Showing(*control);
  }

  // True while `control` shows what it showed when remembered (a change undone counts as
  // none); false for a control never remembered.
  template <typename Control>
  bool Untouched(const Control* control) const {
    const auto found = shown_.find(control);
    return found != shown_.end() && found->second == Showing(*control);
  }

  // The field to write from a spin control: `read`, the field as it came, while the control
  // is untouched, else the control's value.
  template <typename Field, typename Spin>
  Field ValueToWrite(const Spin* spin, Field read) const {
    return Untouched(spin) ? read : static_cast<Field>(spin->GetValue());
  }

 private:
  static double Showing(const wxSpinCtrl& spin) { return spin.GetValue(); }
  static double Showing(const wxSpinCtrlDouble& spin) { return spin.GetValue(); }
  static double Showing(const wxItemContainerImmutable& list) { return list.GetSelection(); }

  std::map<const wxWindow*, double> shown_;
};
