#pragma once
// The rendering part of the "graphics" section, with two nested dialogs for the render
// threads and the replacement graphics and font folders. The nested dialogs change only the
// graphics dialog's copy of the record: nothing reaches the file unless it is confirmed.
#include <array>

#include <wx/dialog.h>

#include "configurator/shown_values.h"
#include "settings/config.h"

class wxButton;
class wxCheckBox;
class wxSpinCtrl;
class wxSpinCtrlDouble;
class wxTextCtrl;

inline constexpr int kFirstFolderBrowseId = 6010;
inline constexpr int kFirstFolderCheckId = 6013;
inline constexpr int kMinRenderThreads = 1;
inline constexpr int kMaxRenderThreads = 7;

class GraphicsDialog : public wxDialog {
 public:
  GraphicsDialog(wxWindow* parent, const Config::Settings::Graphics& graphics);

  // The held copy, as the nested dialogs left it, with this dialog's controls put in; a view
  // distance left as shown goes back as read.
  Config::Settings::Graphics GetGraphics() const;

  wxCheckBox* skyCheck = nullptr;
  wxCheckBox* reflectionsCheck = nullptr;
  wxCheckBox* dynamicLightingCheck = nullptr;
  wxSpinCtrl* viewDistanceSpin = nullptr;
  wxButton* renderThreadsButton = nullptr;
  wxButton* enhancedGraphicsButton = nullptr;

 private:
  void OnRenderThreads(wxCommandEvent& event);
  void OnEnhancedGraphics(wxCommandEvent& event);

  Config::Settings::Graphics graphics_;
  ShownValues shown_;
};

class ThreadingDialog : public wxDialog {
 public:
  ThreadingDialog(wxWindow* parent, const Config::Settings::Threading& threading);

  // The record given with the controls' values put in, disabled ones included. A percentage
  // or thread count left as shown goes back as read.
  Config::Settings::Threading GetThreading() const;

  wxCheckBox* threadingCheck = nullptr;
  wxSpinCtrlDouble* sizePercentSpin = nullptr;
  wxSpinCtrl* threadsSpin = nullptr;
  wxCheckBox* specificCoresCheck = nullptr;

 private:
  void OnThreadingToggled(wxCommandEvent& event);
  void EnableRows(bool enable);

  Config::Settings::Threading threading_;
  ShownValues shown_;
};

class GraphicsFoldersDialog : public wxDialog {
 public:
  struct FolderRow {
    wxCheckBox* check = nullptr;
    wxTextCtrl* field = nullptr;
    wxButton* browse = nullptr;
    wxString message;
  };

  GraphicsFoldersDialog(wxWindow* parent, const Config::Settings::GameDetail& gameDetail);

  // The record given with the three flags and folders put in (a disabled row's text too).
  Config::Settings::GameDetail GetGameDetail() const;

  // High-resolution graphics, fixed menu graphics, extended fonts.
  std::array<FolderRow, 3> rows;

 private:
  void OnBrowse(wxCommandEvent& event);
  void OnEnableFolder(wxCommandEvent& event);

  Config::Settings::GameDetail gameDetail_;
};
