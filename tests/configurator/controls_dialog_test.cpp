// The controls dialog: what it shows of a profile, what OK gives back (the whole config.json
// byte for byte when nothing was changed), the keyboard layouts, the controller preset and
// the zone editor opened from the joystick page.
#include "configurator/controls_dialog.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/odcombo.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>

#include "configurator/zone_editor.h"
#include "tests/configurator/dialog_script.h"
#include "tests/support/config_file_builder.h"

namespace {

using Controls = Config::Settings::Controls;
using Zone = Config::Settings::Zone;
using Zones = std::vector<Zone>;

// JSON pointer prefix for the first profile's first gamePad entry; Set calls append a field name
// to it.
const char* const kPad = "/settings/0/controls/gamePad/0/";

// A profile whose controls differ from the defaults everywhere a control can show it.
Config::Settings HandEdited() {
  Config::Settings settings;
  settings.name = "Mine";
  Controls& c = settings.controls;
  // Positional aggregate: values bind in the order Mouse declares its fields, so reordering that
  // struct silently changes this profile.
  c.mouse = {"", false, true, 1.23f, 0.7f, true, 3, 1, 2, 4, 5};
  // The leading "" is the name; the tests expect these codes back as the trailing names in the
  // same order.
  c.keyboard = {"", 26, 22, 4, 7, 43, 224, 225};  // W S A D TAB LCTRL LSHIFT
  c.gamePad.controllerId = 2;
  c.gamePad.buttonMiniMap = 12;
  c.gamePad.triggerDeadZone = 1234;
  c.gamePad.hapticEnabled = true;
  c.gamePad.hatNavInv = true;
  c.gamePad.axisLongNavDeadZone = 7000;
  c.gamePad.axisYaw = 3;
  c.gamePad.axisPitchInv = true;
  // Two yaw zones where the second begins at the first one's end value.
  c.gamePad.axisYawSensitivity = {{0, 100, 0.5}, {100, 400, 1.0}};
  c.gamePad.axisPitchSensitivity = {{5, 6, 0.125}};
  return settings;
}

// The text config.json holds after the dialog's record goes back through WriteControls.
std::string ThroughTheDialog(const std::string& text,
                             const std::function<void(ControlsDialog&)>& edit = {}) {
  // Only LoadText and Serialise are used, so this function neither reads nor writes a file.
  Config config("unused");
  EXPECT_TRUE(config.LoadText(text));
  // The dialog starts from the controls of the profile ReadSettings returns, so changes made by
  // edit reach only the dialog's record.
  ControlsDialog dialog(nullptr, config.ReadSettings().controls);
  if (edit) {
    edit(dialog);
  }
  // The byte-for-byte test depends on WriteControls reproducing every untouched field exactly as
  // it was read.
  config.WriteControls(dialog.GetControls());
  return config.Serialise();
}

// An empty string means nothing is selected, which is how a key code the list cannot show appears.
wxString Selected(const wxItemContainer* choice) { return choice->GetStringSelection(); }

// Turns to a page as a click on its tab does (the events included); the keyboard page's
// controls exist only once it has been turned to.
void TurnTo(ControlsDialog& dialog, const wxString& page) {
  // SetSelection, unlike ChangeSelection, raises the page-change events that build the keyboard
  // page; if two tabs share a name, the last one wins.
  for (std::size_t i = 0; i < dialog.notebook->GetPageCount(); ++i) {
    if (dialog.notebook->GetPageText(i) == page) {
      dialog.notebook->SetSelection(i);
    }
  }
  // A failed ASSERT returns only from this helper; the caller keeps running with the failure
  // recorded.
  ASSERT_EQ(dialog.notebook->GetPageText(static_cast<std::size_t>(dialog.notebook->GetSelection())),
            page);
}

// A key chosen from the drop-down list, with the event a user's choice raises.
void ChooseKey(wxOwnerDrawnComboBox* choice, const wxString& name) {
  // SetStringSelection raises no event, so one is built below; a name missing from the list fails
  // here.
  ASSERT_TRUE(choice->SetStringSelection(name)) << name.utf8_string();
  wxCommandEvent event(wxEVT_COMBOBOX, choice->GetId());
  event.SetEventObject(choice);
  // The event carries both the index and the text, as a real choice would.
  event.SetInt(choice->GetSelection());
  event.SetString(name);
  choice->HandleWindowEvent(event);
}

// Follows keyChoices order, which the tests expect to match the Keyboard fields after the name:
// codes 26, 22 and 4 show as W, S and A.
std::vector<wxString> KeySelections(const ControlsDialog& dialog) {
  std::vector<wxString> names;
  for (const wxOwnerDrawnComboBox* choice : dialog.keyChoices) {
    names.push_back(Selected(choice));
  }
  return names;
}

// Covers values no control can hold, such as hatMov 65535 or mouseScaleX 7.5, and key names the
// list does not know; every one must survive both runs.
TEST(ControlsDialog, OkWithoutChangesGivesConfigJsonBackByteForByte) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"defaults", ConfigFileBuilder().Profile(Config::Settings{}).Text()},
      {"hand-edited", ConfigFileBuilder().Profile(HandEdited()).Text()},
      {"unknown key names", ConfigFileBuilder()
                                .Profile(HandEdited())
                                .Set("/settings/0/controls/keyboard/0/forward", R"("F13X")")
                                .Set("/settings/0/controls/keyboard/0/map", R"("tab")")
                                .Text()},
      {"out of range", ConfigFileBuilder()
                           .Profile(HandEdited())
                           .Set("/settings/0/controls/mouse/0/spellLeft", "9")
                           .Set("/settings/0/controls/mouse/0/mouseScaleX", "7.5")
                           .Set("/settings/0/controls/mouse/0/mouseScaleY", "0.0625")
                           .Set(std::string(kPad) + "controllerId", "9")
                           .Set(std::string(kPad) + "buttonMiniMap", "500")
                           .Set(std::string(kPad) + "hapticMaxGain", "300")
                           .Set(std::string(kPad) + "axisYawDeadZone", "40000")
                           .Set(std::string(kPad) + "hatMov", "65535")
                           .Text()},
      {"no zones", ConfigFileBuilder()
                       .Profile(Config::Settings{})
                       .Set(std::string(kPad) + "axisYawSensitivity", R"({"zones": []})")
                       .Text()},
  };
  // Keyboard comes first because its controls are built only when that page is turned to.
  const auto everyPage = [](ControlsDialog& dialog) {
    for (const char* page : {"Keyboard", "Joystick", "Mouse"}) {
      TurnTo(dialog, page);
    }
  };
  for (const Case& c : cases) {
    // The first run never turns a page, so the keyboard controls are never built and the record
    // must pass through as read.
    EXPECT_EQ(ThroughTheDialog(c.text), c.text) << c.what;
    EXPECT_EQ(ThroughTheDialog(c.text, everyPage), c.text) << c.what << ", every page seen";
  }
}

// Each value is clamped only in what the controls show, never in the record.
TEST(ControlsDialog, ShowsTheRecordClampedWhereAControlCannotHoldIt) {
  Config::Settings settings = HandEdited();
  settings.controls.mouse.spellRight = 9;
  settings.controls.mouse.mouseScaleY = 9.0f;
  settings.controls.keyboard.left = 0;
  settings.controls.gamePad.buttonMiniMap = 500;
  ControlsDialog dialog(nullptr, settings.controls);
  EXPECT_EQ(dialog.GetTitle(), "Controls Settings");
  ASSERT_EQ(dialog.notebook->GetPageCount(), 3u);
  EXPECT_EQ(dialog.notebook->GetPageText(0), "Mouse");
  EXPECT_EQ(dialog.notebook->GetPageText(1), "Keyboard");
  EXPECT_EQ(dialog.notebook->GetPageText(2), "Joystick");
  EXPECT_EQ(dialog.notebook->GetSelection(), 0);
  // The key lists exist only after this turn.
  TurnTo(dialog, "Keyboard");

  EXPECT_EQ(Selected(dialog.mouseButtonChoices[0]), "3 - Right");
  // spellRight 9 matches no list entry, so nothing is selected rather than a nearby item.
  EXPECT_EQ(dialog.mouseButtonChoices[1]->GetSelection(), wxNOT_FOUND);
  // The spin holds at most 5, so the stored 9.0 is shown as 5.0.
  EXPECT_DOUBLE_EQ(dialog.scaleYSpin->GetValue(), 5.0);
  EXPECT_TRUE(dialog.invertXCheck->GetValue());
  EXPECT_EQ(KeySelections(dialog),
            (std::vector<wxString>{"W", "S", "", "D", "TAB", "LCTRL", "LSHIFT"}));
  // buttonSpins[0] is buttonMiniMap; 500 is shown as the spin's limit, 128.
  EXPECT_EQ(dialog.buttonSpins[0]->GetValue(), 128);
  EXPECT_EQ(dialog.longitudinal.navDeadZone->GetValue(), 7000);
  EXPECT_TRUE(dialog.hatNavInvCheck->GetValue());
  EXPECT_EQ(dialog.yawZones, settings.controls.gamePad.axisYawSensitivity);
  // Untouched, every field comes back as read, the unnamed ones included.
  settings.controls.mouse.name = "m";
  settings.controls.keyboard.name = "k";
  settings.controls.gamePad.name = "pad";
  settings.controls.gamePad.buttonForward = 7;
  settings.controls.gamePad.buttonBackwards = 9;
  // A fresh dialog never turned to Keyboard: GetControls must still return 500, 9, 9.0 and the
  // name fields, none of which any control shows.
  EXPECT_EQ(ControlsDialog(nullptr, settings.controls).GetControls(), settings.controls);
}

// The dialog opens at a size that holds every page, the ones built when first turned to
// included: turning to them neither resizes the dialog nor leaves a page's controls cut off.
TEST(ControlsDialog, EveryPageFitsTheSizeTheDialogOpensAt) {
  ControlsDialog dialog(nullptr, HandEdited().controls);
  dialog.Show();
  // Yield(true) lets deferred size and layout events run; ten rounds allow for events that queue
  // further events.
  const auto settle = [] {
    for (int i = 0; i < 10; ++i) {
      wxTheApp->Yield(true);
    }
  };
  settle();
  const wxSize opened = dialog.GetSize();
  // Keyboard appears twice, so the page built on the first visit is checked again after the other
  // pages.
  for (const char* name : {"Keyboard", "Joystick", "Mouse", "Keyboard"}) {
    TurnTo(dialog, name);
    settle();
    EXPECT_EQ(dialog.GetSize(), opened) << name;
    const wxWindow* page = dialog.notebook->GetCurrentPage();
    ASSERT_NE(page->GetSizer(), nullptr) << name;
    const wxSize needed = page->GetSizer()->GetMinSize();
    EXPECT_LE(needed.x, page->GetClientSize().x) << name;
    // The joystick page is checked for width only.
    if (page != dialog.joystickPage) {  // that one scrolls up and down
      EXPECT_LE(needed.y, page->GetClientSize().y) << name;
    }
  }
  // Laid out when built: the key lists stand one under the other.
  for (std::size_t i = 1; i < dialog.keyChoices.size(); ++i) {
    EXPECT_GT(dialog.keyChoices[i]->GetScreenPosition().y,
              dialog.keyChoices[i - 1]->GetScreenPosition().y)
        << i;
  }
  dialog.Hide();
}

TEST(ControlsDialog, ChangedControlsOverwriteTheirFields) {
  Config::Settings settings = HandEdited();
  settings.controls.gamePad.buttonMiniMap = 500;
  settings.controls.mouse.spellRight = 9;
  ControlsDialog dialog(nullptr, settings.controls);
  TurnTo(dialog, "Keyboard");
  // These mappings are confirmed by the expected values below: buttonSpins[0] to buttonMiniMap,
  // mouseButtonChoices[1] to spellRight, and keyChoices[2] to keyboard.left.
  Spin(dialog.buttonSpins[0], 5);
  Choose(dialog.mouseButtonChoices[1], "4 - Mouse 4");
  ChooseKey(dialog.keyChoices[2], "Q");
  Toggle(dialog.hapticCheck, false);
  Spin(dialog.yaw.deadZone, 32767);
  // Set without an event, yet 2.5 is expected below, so GetControls must read the spin's current
  // value directly.
  dialog.scaleXSpin->SetValue(2.5);
  Controls expected = settings.controls;
  expected.gamePad.buttonMiniMap = 5;
  expected.mouse.spellRight = 4;
  // Q is code 20; the out-of-range values 500 and 9 set above are overwritten because their
  // controls changed.
  expected.keyboard.left = 20;  // Q
  expected.gamePad.hapticEnabled = false;
  expected.gamePad.axisYawDeadZone = 32767;
  expected.mouse.mouseScaleX = 2.5f;
  EXPECT_EQ(dialog.GetControls(), expected);
}

TEST(ControlsDialog, KeyboardLayoutsSetTheSevenKeys) {
  ControlsDialog dialog(nullptr, Controls{});
  TurnTo(dialog, "Keyboard");
  EXPECT_EQ(KeySelections(dialog), std::vector<wxString>(7, ""));
  // All-zero codes show as empty and must come back as zeros rather than as the first key in the
  // list.
  EXPECT_EQ(dialog.GetControls().keyboard, Config::Settings::Keyboard{});  // 0 stays 0
  ClickNow(dialog.modernButton);
  EXPECT_EQ(KeySelections(dialog),
            (std::vector<wxString>{"W", "S", "A", "D", "TAB", "LCTRL", "LSHIFT"}));
  ClickNow(dialog.classicButton);
  EXPECT_EQ(KeySelections(dialog),
            (std::vector<wxString>{"UP", "DOWN", "LEFT", "RIGHT", "RETURN", "RCTRL", "RSHIFT"}));
  const Config::Settings::Keyboard keys = dialog.GetControls().keyboard;
  // The classic layout's codes, in the same field order as the names above.
  EXPECT_EQ(keys, (Config::Settings::Keyboard{"", 82, 81, 80, 79, 40, 228, 229}));
}

// The preset's eleven zones tile 0 to 32767, each end being the next start, with the factor rising
// from 0.1 to 1.0; the preset applies them to both curves.
const Zones kPresetZones = {
    {0, 8000, 0.1},      {8000, 15000, 0.2},  {15000, 20000, 0.3}, {20000, 25000, 0.35},
    {25000, 26000, 0.4}, {26000, 27000, 0.5}, {27000, 28000, 0.6}, {28000, 29000, 0.7},
    {29000, 30000, 0.8}, {30000, 31000, 0.9}, {31000, 32767, 1.0},
};

// Expected starts from the original record, so every gamePad field the preset does not assign,
// such as name and buttonForward 7, must come through unchanged, and the mouse record too.
TEST(ControlsDialog, ControllerPresetFillsThePageAndBothCurves) {
  Config::Settings settings = HandEdited();
  settings.controls.gamePad.name = "pad";
  settings.controls.gamePad.buttonForward = 7;
  ControlsDialog dialog(nullptr, settings.controls);
  ClickNow(dialog.xboxButton);
  Config::Settings::GamePad expected = settings.controls.gamePad;
  expected.controllerId = 0;
  expected.buttonMiniMap = 3;
  expected.buttonSpell = 1;
  expected.buttonPauseMenu = 7;
  expected.buttonEsc = 8;
  expected.buttonFireL = 5;
  expected.buttonFireR = 6;
  expected.buttonMenuSelect = 1;
  expected.triggerDeadZone = 3000;
  expected.axisFireL = 5;
  expected.axisFireR = 6;
  expected.hapticEnabled = true;
  expected.hapticMaxGain = 75;
  expected.hatNav = expected.hatMov = 0;
  expected.hatNavInv = expected.hatMovInv = false;
  expected.axisLong = 2;
  expected.axisLongDeadZone = 12000;
  expected.axisLongNavDeadZone = 6000;
  expected.axisLongInv = true;
  expected.axisTrans = 1;
  expected.axisTransDeadZone = 12000;
  expected.axisTransNavDeadZone = 6000;
  expected.axisTransInv = false;
  expected.axisNavNs = 2;
  expected.axisNavEw = 1;
  expected.axisNavNsInv = expected.axisNavEwInv = false;
  expected.axisYaw = 3;
  expected.axisYawDeadZone = 3000;
  expected.axisYawInv = false;
  expected.axisPitch = 4;
  expected.axisPitchDeadZone = 3000;
  expected.axisPitchInv = false;
  expected.axisYawSensitivity = kPresetZones;
  expected.axisPitchSensitivity = kPresetZones;
  EXPECT_EQ(dialog.GetControls().gamePad, expected);
  EXPECT_EQ(dialog.GetControls().mouse, settings.controls.mouse);
}

TEST(ControlsDialog, OkAndCancelEndTheModalRun) {
  for (const int button : {wxID_OK, wxID_CANCEL}) {
    ControlsDialog dialog(nullptr, Controls{});
    DialogScript script;
    // The step runs inside the modal loop started below; ClickId queues the button event, so the
    // loop handles it and ends with that id.
    script.Run<ControlsDialog>([button](ControlsDialog& d) {
      TurnTo(d, "Keyboard");
      ClickNow(d.xboxButton);
      ClickNow(d.modernButton);
      ClickId(&d, button);
    });
    EXPECT_EQ(dialog.ShowModal(), button);  // 5100 or 5101: the owner reads only after 5100
    EXPECT_TRUE(script.Done());
  }
}

TEST(ControlsDialog, TheZoneEditorReplacesACurveOnlyOnOk) {
  struct Case {
    const char* what;
    bool onPitch;  // the pitch curve's "Edit", else the yaw curve's
    std::function<void(ZoneEditorDialog&)> act;
    Zones yaw;
    Zones pitch;
  };
  const Zones mine = {{0, 100, 0.5}};
  const Zones theirs = {{0, 50, 0.25}};
  // Add appends a zone that starts at the last zone's end, with the same width and a factor 0.05
  // higher: 0–100 at 0.5 gives 100–200 at 0.55, and 0–50 at 0.25 gives 50–100 at 0.3.
  const auto addThenOk = [](ZoneEditorDialog& d) {
    ClickNow(d.editor->addButton);
    ClickId(&d, wxID_OK);
  };
  const Case cases[] = {
      {"add then OK", false, addThenOk, {{0, 100, 0.5}, {100, 200, 0.55}}, theirs},
      {"add then Cancel", false,
       [](ZoneEditorDialog& d) {
         ClickNow(d.editor->addButton);
         ClickId(&d, wxID_CANCEL);
       },
       mine, theirs},
      {"add then the close box", false,
       [](ZoneEditorDialog& d) {
         ClickNow(d.editor->addButton);
         d.Close();
       },
       mine, theirs},
      {"the pitch curve: add then OK", true, addThenOk, mine, {{0, 50, 0.25}, {50, 100, 0.3}}},
  };
  for (const Case& c : cases) {
    Controls controls;
    controls.gamePad.axisYawSensitivity = mine;
    controls.gamePad.axisPitchSensitivity = theirs;
    ControlsDialog dialog(nullptr, controls);
    DialogScript script;
    script.Run<ZoneEditorDialog>([&](ZoneEditorDialog& d) {
      EXPECT_EQ(d.GetTitle(), "Zone Editor");
      // The editor must open on a copy of the curve whose Edit was clicked.
      EXPECT_EQ(d.editor->GetZones(), c.onPitch ? theirs : mine);  // the curve clicked
      c.act(d);
    });
    // ClickNow dispatches synchronously, so the editor's whole modal run finishes inside this
    // call.
    ClickNow(c.onPitch ? dialog.pitch.edit : dialog.yaw.edit);
    EXPECT_TRUE(script.Done()) << c.what;
    EXPECT_EQ(dialog.GetControls().gamePad.axisYawSensitivity, c.yaw) << c.what;
    EXPECT_EQ(dialog.GetControls().gamePad.axisPitchSensitivity, c.pitch) << c.what;
  }
}

TEST(ControlsDialog, ThePresetDiscardsAnEditedCurve) {
  ControlsDialog dialog(nullptr, Controls{});
  DialogScript script;
  script.Run<ZoneEditorDialog>([](ZoneEditorDialog& d) {
    ClickNow(d.editor->addButton);
    ClickId(&d, wxID_OK);
  });
  ClickNow(dialog.yaw.edit);
  // One Add leaves exactly one zone, which means the default yaw curve starts empty.
  ASSERT_EQ(dialog.yawZones.size(), 1u);
  ClickNow(dialog.xboxButton);
  // The preset replaces a curve accepted in the editor; it does not merge with it.
  EXPECT_EQ(dialog.GetControls().gamePad.axisYawSensitivity, kPresetZones);
}

}  // namespace
