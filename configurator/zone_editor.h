#pragma once
// The editor of one gamepad sensitivity curve: a list of zones, each mapping an interval of
// axis values to a factor. The list is meant to be a chain (each zone starts where the one
// before ends), and the dialog accepts it only while it is one.
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/panel.h>

#include "settings/config.h"

class wxButton;
class wxGrid;
class wxGridEvent;
class wxStaticText;

extern const int ID_ADD_ZONE;
extern const int ID_REMOVE_ZONE;
// The colours of the zones in turn, the i-th zone taking entry i mod 8.
extern const wxColour ZonePalette[8];
// Sent by ZoneEditorCtrl after every change of its list the user makes.
wxDECLARE_EVENT(ZonesChangedEvent, wxCommandEvent);

// The curve as a bar: each zone is a column as wide as its interval, filled from the bottom
// in proportion to its factor.
class ZoneBarPanel : public wxPanel {
 public:
  explicit ZoneBarPanel(wxWindow* parent);
  ~ZoneBarPanel() override;

  std::vector<Config::Settings::Zone> zones;
  int span = 1;  // axis units across the whole width, at least 1

 private:
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  wxDECLARE_EVENT_TABLE();
};

class ZoneEditorCtrl : public wxPanel {
 public:
  explicit ZoneEditorCtrl(wxWindow* parent);
  ~ZoneEditorCtrl() override;

  const std::vector<Config::Settings::Zone>& GetZones() const { return zones; }
  // Replaces the list without sending ZonesChangedEvent.
  void SetZones(const std::vector<Config::Settings::Zone>& newZones);
  // Empty for a valid chain, else the message for the first fault. Not named Validate: that
  // would hide the toolkit's validator walk of every window.
  wxString ValidateZones() const;

  ZoneBarPanel* bar = nullptr;
  wxGrid* grid = nullptr;
  wxButton* addButton = nullptr;
  wxButton* removeButton = nullptr;

 private:
  void RefreshGrid();
  void SetRow(int row);
  void UpdateBar();
  void NotifyChanged();
  void OnCellChanged(wxGridEvent& event);
  void OnSelectCell(wxGridEvent& event);
  void OnAddZone(wxCommandEvent& event);
  void OnRemoveZone(wxCommandEvent& event);

  std::vector<Config::Settings::Zone> zones;
  bool updating = false;  // set while the grid is refilled from `zones`
  wxDECLARE_EVENT_TABLE();
};

// Results: 5100 (OK, only for a valid list) and 5101 (Cancel or the close box).
class ZoneEditorDialog : public wxDialog {
 public:
  ZoneEditorDialog(wxWindow* parent, const std::vector<Config::Settings::Zone>& zones,
                   const wxString& title, const wxPoint& position, const wxSize& size);
  ~ZoneEditorDialog() override;

  ZoneEditorCtrl* editor = nullptr;
  wxStaticText* status = nullptr;
  wxButton* okButton = nullptr;

 private:
  void UpdateStatus();
  void OnZonesChanged(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  wxDECLARE_EVENT_TABLE();
};
