#pragma once
// The display part of the "graphics" section: which display, the window and in-game
// resolutions (ten presets or a custom size), the interface scale, aspect and windowed
// flags. The dialog edits a copy of the whole record, so what it has no control for goes
// back as it came.
#include <array>
#include <cstdint>

#include <wx/dialog.h>

#include "configurator/shown_values.h"
#include "settings/config.h"

class wxCheckBox;
class wxChoice;
class wxSpinCtrl;

struct ResolutionPreset {
  const char* label;
  std::int32_t width;
  std::int32_t height;
};
inline constexpr std::array<ResolutionPreset, 10> kResolutionPresets = {{
    {"640 x 480", 640, 480},
    {"800 x 600", 800, 600},
    {"1024 x 768", 1024, 768},
    {"1280 x 720", 1280, 720},
    {"1280 x 1024", 1280, 1024},
    {"1366 x 768", 1366, 768},
    {"1600 x 900", 1600, 900},
    {"1920 x 1080", 1920, 1080},
    {"2560 x 1440", 2560, 1440},
    {"3840 x 2160", 3840, 2160},
}};
// The choice entry after the presets, which stands for the choice's custom size.
inline constexpr int kCustomResolution = 10;

// The first preset equal to the size, else kCustomResolution.
int ResolutionSelection(std::int32_t width, std::int32_t height);

// Asks for a custom size (width 320..7680, height 240..4320) starting from *width, *height.
// On OK stores it, relabels the choice's custom entry "<w> x <h> (custom)" and returns true;
// otherwise changes nothing.
bool ShowCustomResolutionDialog(wxWindow* parent, wxChoice* choice, std::int32_t* width,
                                std::int32_t* height);

class DisplayDialog : public wxDialog {
 public:
  DisplayDialog(wxWindow* parent, const Config::Settings::Graphics& graphics);

  // The record given, with the controls' values put in; a display index or scale left as
  // shown goes back as read.
  Config::Settings::Graphics GetGraphics() const;

  wxSpinCtrl* displayIndexSpin = nullptr;
  wxChoice* windowResolutionChoice = nullptr;
  wxChoice* gameResolutionChoice = nullptr;
  wxSpinCtrl* uiScaleSpin = nullptr;
  wxCheckBox* aspectRatioCheck = nullptr;
  wxCheckBox* startWindowedCheck = nullptr;

 private:
  void OnWindowResolutionChoice(wxCommandEvent& event);
  void OnGameResolutionChoice(wxCommandEvent& event);
  void ChooseResolution(wxChoice* choice, std::int32_t* width, std::int32_t* height);

  Config::Settings::Graphics graphics_;
  std::int32_t customWindowWidth_;
  std::int32_t customWindowHeight_;
  std::int32_t customGameWidth_;
  std::int32_t customGameHeight_;
  ShownValues shown_;
};
