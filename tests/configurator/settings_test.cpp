// The settings hub and its section dialogs through the main frame: each confirmed dialog
// writes exactly its own section into the active profile and saves at once; Cancel leaves the
// file byte for byte as it was; values the dialogs have no control for travel through.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "configurator/display_dialog.h"
#include "configurator/game_dialogs.h"
#include "configurator/game_launch.h"
#include "configurator/graphics_dialogs.h"
#include "configurator/settings_dialog.h"
#include "configurator/sound_dialog.h"
#include "tests/configurator/configurator_fixture.h"
#include "tests/support/config_file_builder.h"

namespace {

using Settings = Config::Settings;

// A profile in which every field the hub edits differs from its default, so a dialog that
// dropped or defaulted one would show.
Settings HandMade() {
  Settings s;
  s.name = "Mine";
  // The paths hold a space and a non-ASCII letter; the game files case checks that the CD folder
  // reaches its text field decoded from UTF-8.
  s.paths = {.gameFolder = "games/old one", .cdFolder = "/media/cd é"};
  // The speed cases expect the dialog to open on 60 with skip-intro ticked, and then change both.
  s.game = {.maxGameFps = 60, .skipIntro = true};
  // maxSimultaniousSounds 32 lies inside the 10 to 128 the sound spin shows, so it opens as stored
  // rather than clamped.
  s.sound = {.hqSound = false,
             .oggMusic = false,
             .oggFolder = "music",
             .oggMusicAlternative = true,
             .fixSpeedSound = false,
             .autoShowObjectivesForForeignLanguages = true,
             .maxSimultaniousSounds = 32,
             .speechFolder = "speech"};
  // g aliases the graphics section, so the assignments below fill s in place.
  Settings::Graphics& g = s.graphics;
  g.displayIndex = 0;
  // 1000 x 700 matches no preset, so the window choice opens on "Custom...", while the in-game
  // 1920 x 1080 below matches one.
  g.windowResWidth = 1000;
  g.windowResHeight = 700;
  g.maintainAspectRatio = false;
  g.startWindowed = true;
  // gameUiScale 3 and viewDistanceScale 3 lie within what their spins show (UI scale 1 to 8, view
  // distance up to 3), so neither is clamped on display.
  g.gameDetail = {.gameResWidth = 1920,
                  .gameResHeight = 1080,
                  .gameUiScale = 3,
                  .useHighResGraphics = true,
                  .highResGraphicsFolder = "hd",
                  .useFixedMenuGraphics = false,
                  .fixedMenuGraphicsFolder = "menus",
                  .useExtendedFonts = true,
                  .extendedFontsFolder = "fonts",
                  .sky = false,
                  .reflections = false,
                  .dynamicLighting = false,
                  .viewDistanceScale = 3};
  // 12.5 is a multiple of the percentage spin's 0.5 step; a thread count of 0 is below the 1 to 7
  // the threads spin shows, so it opens as 1 and must go back as 0 when left alone.
  g.threading = {.isActive = true,
                 .sizePercentToThreadRender = 12.5f,
                 .numberOfRenderThreads = 0,
                 .assignToSpecificCores = true};
  return s;
}

// The spin controls of a window, in the order they were made.
std::vector<wxSpinCtrl*> SpinsOf(wxWindow* window) {
  // Only direct children are visited, so a spin control placed inside a child panel would not be
  // found.
  std::vector<wxSpinCtrl*> spins;
  for (wxWindow* child : window->GetChildren()) {
    if (auto* spin = dynamic_cast<wxSpinCtrl*>(child)) {
      spins.push_back(spin);
    }
  }
  return spins;
}

// A step for the "Custom Resolution" dialog: enters a size and ends with `result`.
std::function<void(wxDialog&)> CustomSize(int width, int height, int result) {
  // Captures by value because the step runs later, when the custom dialog opens, after this call
  // has returned.
  return [=](wxDialog& d) {
    EXPECT_EQ(d.GetTitle(), "Custom Resolution");
    const std::vector<wxSpinCtrl*> spins = SpinsOf(&d);
    // ASSERT inside the lambda returns only from the lambda, so on a miscount the dialog is left
    // unanswered rather than indexed past the end.
    ASSERT_EQ(spins.size(), 2u);
    // The first spin takes the width and the second the height.
    Spin(spins[0], width);
    Spin(spins[1], height);
    ClickId(&d, result);
  };
}

class SettingsTest : public ConfiguratorTest {
 protected:
  // Writes the hand-made profile beside an inactive one; returns the file's text.
  std::string WriteHandMade(const Settings& settings = HandMade()) {
    // The second profile differs in maxGameFps, so a save into the wrong profile, or one that
    // dropped it, changes the text the cases compare.
    Settings other;
    other.name = "Other";
    other.game.maxGameFps = 99;
    const std::string text = ConfigFileBuilder().Profile(other, false).Profile(settings).Text();
    WriteHomeConfig(text);
    return text;
  }
  // Reads through a fresh Config loaded from disk, so it reports what the save left in the file; a
  // failed load is flagged but ReadSettings still runs.
  Settings Saved() const {
    Config saved(HomeConfig());
    EXPECT_TRUE(saved.Load(HomeConfig()));
    return saved.ReadSettings();
  }
};

// One section dialog opened from the main frame (directly or through the hub), what the
// test does in it, and the section the file should then hold.
struct SectionCase {
  // Label for SCOPED_TRACE, so a failure names its case.
  const char* what;
  int frameButton;  // kSettingsButtonId opens the hub, which clicks hubButton
  int hubButton;
  // Must end the dialog itself with OK, Cancel or Close, because the loop queues no step after it.
  std::function<void(wxDialog&)> act;
  // A null expect marks a case whose file must stay byte for byte as written; write is then
  // unused.
  std::function<void(Settings&)> expect;                // the change to the hand-made settings
  std::function<void(Config&, const Settings&)> write;  // writes the changed section
  // Steps for dialogs opened from inside act, queued after it in the order those dialogs open.
  std::function<void(DialogScript&)> nested = {};       // windows the dialog opens
};

TEST_F(SettingsTest, EachSectionRoundTripsCancelsAndChangesOnlyItself) {
  // The three ways a case ends the section dialog; the closed case expects Close to leave the file
  // as Cancel does.
  const auto ok = [](wxDialog& d) { ClickId(&d, wxID_OK); };
  const auto cancel = [](wxDialog& d) { ClickId(&d, wxID_CANCEL); };
  const auto close = [](wxDialog& d) { d.Close(); };
  // An unchanged case still expects a save: the section is rewritten with the values it already
  // had, so the text must equal a re-serialised copy of the old document.
  const auto same = [](Settings&) {};
  const auto writeGame = [](Config& c, const Settings& s) { c.WriteGame(s.game); };
  const auto writePaths = [](Config& c, const Settings& s) { c.WritePaths(s.paths); };
  const auto writeSound = [](Config& c, const Settings& s) { c.WriteSound(s.sound); };
  const auto writeGraphics = [](Config& c, const Settings& s) { c.WriteGraphics(s.graphics); };
  const SectionCase cases[] = {
      {"speed unchanged", kSettingsButtonId, kSpeedButtonId, ok, same, writeGame},
      {"speed changed", kSettingsButtonId, kSpeedButtonId,
       [](wxDialog& d) {
         auto& game = dynamic_cast<GameDialog&>(d);
         EXPECT_EQ(game.fpsSpin->GetValue(), 60);
         EXPECT_TRUE(game.skipIntroCheck->GetValue());
         // 0 is the bottom of the frame limit spin, the value a stored -7 is shown as.
         Spin(game.fpsSpin, 0);
         Toggle(game.skipIntroCheck, false);
         ClickId(&d, wxID_OK);
       },
       [](Settings& s) { s.game = {.maxGameFps = 0, .skipIntro = false}; }, writeGame},
      {"speed cancelled", kSettingsButtonId, kSpeedButtonId,
       [](wxDialog& d) {
         Spin(dynamic_cast<GameDialog&>(d).fpsSpin, 200);
         ClickId(&d, wxID_CANCEL);
       },
       nullptr, nullptr},
      {"speed closed", kSettingsButtonId, kSpeedButtonId, close, nullptr, nullptr},
      {"game files unchanged", kGameFilesButtonId, 0, ok, same, writePaths},
      {"game files typed by hand", kGameFilesButtonId, 0,
       [](wxDialog& d) {
         auto& files = dynamic_cast<GameFilesDialog&>(d);
         EXPECT_EQ(files.cdFolderText->GetValue(), wxString::FromUTF8("/media/cd é"));
         // Leading and trailing spaces and a parent step are stored exactly as typed.
         Type(files.gameFolderText, " ../my game/ ");
         // An emptied CD folder is saved as an empty string, not restored from the file.
         Type(files.cdFolderText, "");
         ClickId(&d, wxID_OK);
       },
       [](Settings& s) { s.paths = {.gameFolder = " ../my game/ ", .cdFolder = ""}; }, writePaths},
      {"game files cancelled", kGameFilesButtonId, 0, cancel, nullptr, nullptr},
      // mend: hqSound and oggMusic, which the dialog does not show, stay false
      {"sound unchanged", kSettingsButtonId, kSoundButtonId, ok, same, writeSound},
      {"sound changed", kSettingsButtonId, kSoundButtonId,
       [](wxDialog& d) {
         auto& sound = dynamic_cast<SoundDialog&>(d);
         EXPECT_EQ(sound.maxSoundsSpin->GetValue(), 32);
         // An emptied music folder is saved empty.
         Type(sound.musicFolderText, "");
         Toggle(sound.alternativeMusicCheck, false);
         Toggle(sound.fixSpeedSoundCheck, true);
         // 128 is the top of the sound spin, where a stored 300 is clamped on display.
         Spin(sound.maxSoundsSpin, 128);
         Type(sound.speechFolderText, "voices/en");
         Toggle(sound.autoObjectivesCheck, false);
         ClickId(&d, wxID_OK);
       },
       [](Settings& s) {
         s.sound.oggFolder = "";
         s.sound.oggMusicAlternative = false;
         s.sound.fixSpeedSound = true;
         s.sound.maxSimultaniousSounds = 128;
         s.sound.speechFolder = "voices/en";
         s.sound.autoShowObjectivesForForeignLanguages = false;
       },
       writeSound},
      {"sound cancelled", kSettingsButtonId, kSoundButtonId,
       [](wxDialog& d) {
         Toggle(dynamic_cast<SoundDialog&>(d).fixSpeedSoundCheck, true);
         ClickId(&d, wxID_CANCEL);
       },
       nullptr, nullptr},
      // A window size that is no preset shows "Custom..." and goes back as it was.
      {"display unchanged", kSettingsButtonId, kDisplayButtonId,
       [](wxDialog& d) {
         auto& display = dynamic_cast<DisplayDialog&>(d);
         // 1000 x 700 shows as "Custom..." and 1920 x 1080 as its preset; OK writes both sizes
         // back as read.
         EXPECT_EQ(display.windowResolutionChoice->GetStringSelection(), "Custom...");
         EXPECT_EQ(display.gameResolutionChoice->GetStringSelection(), "1920 x 1080");
         ClickId(&d, wxID_OK);
       },
       same, writeGraphics},
      {"display changed", kSettingsButtonId, kDisplayButtonId,
       [](wxDialog& d) {
         auto& display = dynamic_cast<DisplayDialog&>(d);
         Choose(display.windowResolutionChoice, "1366 x 768");
         // Choosing "Custom..." opens the nested custom size dialog, which confirms 2000 x 1000;
         // the choice then shows that pair marked "(custom)" and it is saved as the in-game size.
         Choose(display.gameResolutionChoice, "Custom...");  // the custom size, below
         EXPECT_EQ(display.gameResolutionChoice->GetStringSelection(), "2000 x 1000 (custom)");
         // 8 is the top of the UI scale spin.
         Spin(display.uiScaleSpin, 8);
         Toggle(display.aspectRatioCheck, true);
         Toggle(display.startWindowedCheck, false);
         ClickId(&d, wxID_OK);
       },
       [](Settings& s) {
         s.graphics.windowResWidth = 1366;
         s.graphics.windowResHeight = 768;
         s.graphics.gameDetail.gameResWidth = 2000;
         s.graphics.gameDetail.gameResHeight = 1000;
         s.graphics.gameDetail.gameUiScale = 8;
         s.graphics.maintainAspectRatio = true;
         s.graphics.startWindowed = false;
       },
       writeGraphics,
       [](DialogScript& script) { script.Run<wxDialog>(CustomSize(2000, 1000, wxID_OK)); }},
      // A confirmed custom size is still dropped by the display dialog's Cancel.
      {"display cancelled after a custom size", kSettingsButtonId, kDisplayButtonId,
       [](wxDialog& d) {
         // The nested step confirms 2000 x 1000 for the window size, yet the Cancel below must
         // leave the file untouched.
         Choose(dynamic_cast<DisplayDialog&>(d).windowResolutionChoice, "Custom...");
         ClickId(&d, wxID_CANCEL);
       },
       nullptr, nullptr,
       [](DialogScript& script) { script.Run<wxDialog>(CustomSize(2000, 1000, wxID_OK)); }},
      // The saved thread count 0 shows as 1 and goes back as 0.
      {"graphics unchanged", kSettingsButtonId, kGraphicsButtonId, ok, same, writeGraphics},
      {"graphics: only sky", kSettingsButtonId, kGraphicsButtonId,
       [](wxDialog& d) {
         // Only sky flips; every other graphics value, the stored thread count 0 included, must be
         // written back as read.
         Toggle(dynamic_cast<GraphicsDialog&>(d).skyCheck, true);
         ClickId(&d, wxID_OK);
       },
       [](Settings& s) { s.graphics.gameDetail.sky = true; }, writeGraphics},
      {"graphics cancelled after confirmed threads and folders", kSettingsButtonId,
       kGraphicsButtonId,
       [](wxDialog& d) {
         auto& graphics = dynamic_cast<GraphicsDialog&>(d);
         // Opens the threading dialog and then the folders dialog, both confirmed by the nested
         // steps, before Cancel here.
         ClickNow(graphics.renderThreadsButton);
         ClickNow(graphics.enhancedGraphicsButton);
         ClickId(&d, wxID_CANCEL);
       },
       nullptr, nullptr,
       [](DialogScript& script) {
         script.Run<ThreadingDialog>([](ThreadingDialog& t) {
           Spin(t.threadsSpin, 5);
           ClickId(&t, wxID_OK);
         });
         script.Run<GraphicsFoldersDialog>([](GraphicsFoldersDialog& f) {
           // rows[2] holds the extended fonts folder, as the folder picker test's prompts show.
           Type(f.rows[2].field, "other fonts");
           ClickId(&f, wxID_OK);
         });
       }},
  };
  // Each case rewrites the file from HandMade, so no case inherits another's save.
  for (const SectionCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = WriteHandMade();
    DialogScript script;
    // Hub cases queue a step that clicks the section's button in the hub and then closes it; the
    // game files case opens its dialog straight from the frame, leaving hubButton unused.
    if (c.frameButton == kSettingsButtonId) {
      script.Run<SettingsDialog>([&c](SettingsDialog& hub) {
        ClickIdNow(&hub, c.hubButton);
        hub.Close();
      });
    }
    // Queued after the hub's step because the section dialog opens from within it.
    script.Run<wxDialog>(c.act);
    if (c.nested) {
      c.nested(script);
    }
    // The frame click opens the first dialog and runs the queued steps; Done then fails the case
    // if any step never ran.
    ClickButton(OpenFrame(), c.frameButton);
    ASSERT_TRUE(script.Done());
    // Cancelled and closed cases must not have touched the file at all.
    if (!c.expect) {
      EXPECT_EQ(ReadHomeConfig(), before);
      continue;
    }
    // The file is the old document with only this section rewritten: the other profile,
    // other sections and key order stay.
    Settings expected = HandMade();
    c.expect(expected);
    // The content comes from the old text through LoadText, not from the file now on disk.
    Config document(HomeConfig());
    ASSERT_TRUE(document.LoadText(before));
    c.write(document, expected);
    EXPECT_EQ(ReadHomeConfig(), document.Serialise());
    // Reading the file back checks the values as well as the text.
    EXPECT_EQ(Saved(), expected);
  }
}

TEST_F(SettingsTest, TheResolutionChoicesFollowTheSelectionRule) {
  struct Case {
    const char* what;
    std::int32_t width, height;
    const char* shown;
  };
  // 1080 x 1920 is no preset although 1920 x 1080 is; -5 x 0 shows "Custom..." rather than
  // failing.
  const Case cases[] = {
      {"the first preset", 640, 480, "640 x 480"},
      {"a preset", 1920, 1080, "1920 x 1080"},
      {"the last preset", 3840, 2160, "3840 x 2160"},
      {"no preset", 1000, 700, "Custom..."},
      {"a preset turned on its side", 1080, 1920, "Custom..."},
      {"nonsense from the file", -5, 0, "Custom..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings::Graphics graphics = HandMade().graphics;
    // Window and in-game sizes get the same pair, so one case checks both choices.
    graphics.windowResWidth = graphics.gameDetail.gameResWidth = c.width;
    graphics.windowResHeight = graphics.gameDetail.gameResHeight = c.height;
    DisplayDialog dialog(nullptr, graphics);
    EXPECT_EQ(dialog.windowResolutionChoice->GetStringSelection(), c.shown);
    EXPECT_EQ(dialog.gameResolutionChoice->GetStringSelection(), c.shown);
    // Even "Custom..." pairs such as -5 x 0 go back as read, not replaced by a preset or a clamped
    // value.
    EXPECT_EQ(dialog.GetGraphics(), graphics);  // written back as read
  }
}

TEST_F(SettingsTest, ACustomSizeIsBoundedAndACancelledOneFallsBackByTheRule) {
  Settings::Graphics graphics;
  // 1024 x 768 is the custom pair the custom dialog starts from; the in-game 800 x 600 must not
  // change.
  graphics.windowResWidth = 1024;
  graphics.windowResHeight = 768;
  graphics.gameDetail.gameResWidth = 800;
  graphics.gameDetail.gameResHeight = 600;
  DisplayDialog dialog(nullptr, graphics);
  DialogScript script;
  // Cancelled: the entry matching the unchanged custom pair, not the one chosen before.
  script.Run<wxDialog>(CustomSize(2000, 1000, wxID_CANCEL));
  // The extremes the spin controls allow, beyond them clamped.
  script.Run<wxDialog>([](wxDialog& d) {
    const std::vector<wxSpinCtrl*> spins = SpinsOf(&d);
    ASSERT_EQ(spins.size(), 2u);
    EXPECT_EQ(spins[0]->GetValue(), 1024);  // starts from the custom pair
    EXPECT_EQ(spins[1]->GetValue(), 768);
    // Width runs 320 to 7680 and height 240 to 4320, so 100000 is clamped to 7680 and 1 to 240,
    // which OK then stores.
    EXPECT_EQ(std::make_pair(spins[0]->GetMin(), spins[0]->GetMax()), std::make_pair(320, 7680));
    EXPECT_EQ(std::make_pair(spins[1]->GetMin(), spins[1]->GetMax()), std::make_pair(240, 4320));
    Spin(spins[0], 100000);
    Spin(spins[1], 1);
    ClickId(&d, wxID_OK);
  });
  // A second custom size starts from the first.
  script.Run<wxDialog>([](wxDialog& d) {
    // The third opening starts from 7680 x 240, the pair the second confirmed.
    EXPECT_EQ(SpinsOf(&d)[0]->GetValue(), 7680);
    EXPECT_EQ(SpinsOf(&d)[1]->GetValue(), 240);
    ClickId(&d, wxID_CANCEL);
  });
  Choose(dialog.windowResolutionChoice, "1920 x 1080");  // no window: taken only on OK
  // Runs the first queued step, which enters 2000 x 1000 and cancels; the choice falls back to
  // "1024 x 768", the unchanged pair, not the "1920 x 1080" chosen just before.
  Choose(dialog.windowResolutionChoice, "Custom...");
  EXPECT_EQ(dialog.windowResolutionChoice->GetStringSelection(), "1024 x 768");
  // The second step confirms the clamped 7680 x 240, which matches no preset and so shows with
  // "(custom)".
  Choose(dialog.windowResolutionChoice, "Custom...");
  EXPECT_EQ(dialog.windowResolutionChoice->GetStringSelection(), "7680 x 240 (custom)");
  // By Done all three queued custom dialogs have run; after the third, cancelled one the selection
  // is kCustomResolution.
  dialog.windowResolutionChoice->SetSelection(kCustomResolution);
  Choose(dialog.windowResolutionChoice, "7680 x 240 (custom)");
  EXPECT_EQ(dialog.windowResolutionChoice->GetSelection(), kCustomResolution);
  EXPECT_TRUE(script.Done());

  Settings::Graphics expected = graphics;
  // Only the window size changes, to 7680 x 240.
  expected.windowResWidth = 7680;
  expected.windowResHeight = 240;
  EXPECT_EQ(dialog.GetGraphics(), expected);  // the in-game size and its pair untouched
  // With one display the index spin's range ends at 0.
  EXPECT_EQ(dialog.displayIndexSpin->GetMax(), static_cast<int>(wxDisplay::GetCount()) - 1);
}

// GTK 3 draws a spin control's "-" and "+" beside its field, wider than the custom size
// dialog's 90 pixels: each control gets at least the width the toolkit asks for, inside the
// dialog, so "+" is not clipped.
TEST_F(SettingsTest, TheCustomSizeSpinControlsShowBothButtons) {
  DisplayDialog dialog(nullptr, HandMade().graphics);
  DialogScript script;
  script.Run<wxDialog>([](wxDialog& d) {
    const std::vector<wxSpinCtrl*> spins = SpinsOf(&d);
    ASSERT_EQ(spins.size(), 2u);
    for (const wxSpinCtrl* spin : spins) {
      EXPECT_GE(spin->GetSize().x, spin->GetBestSize().x);
      EXPECT_GE(spin->GetSize().x, 90);
      // The right edge must lie inside the dialog's client area.
      EXPECT_LE(spin->GetRect().GetRight(), d.GetClientSize().x);
    }
    ClickId(&d, wxID_CANCEL);
  });
  // Runs the queued step, whose checks happen while the custom dialog is shown.
  Choose(dialog.windowResolutionChoice, "Custom...");
  EXPECT_TRUE(script.Done());
}

TEST_F(SettingsTest, NestedGraphicsDialogsEditOnlyTheGraphicsCopyUntilItIsConfirmed) {
  WriteHandMade();
  DialogScript script;
  script.Run<SettingsDialog>([](SettingsDialog& hub) {
    ClickIdNow(&hub, kGraphicsButtonId);
    hub.Close();
  });
  // Three render thread clicks open the threading dialog three times and the last click opens the
  // folders dialog; the steps below are queued in that order, and OK here follows once all four
  // have closed.
  script.Run<GraphicsDialog>([](GraphicsDialog& g) {
    ClickNow(g.renderThreadsButton);  // unchanged: the saved 0 stays 0
    ClickNow(g.renderThreadsButton);
    ClickNow(g.renderThreadsButton);
    ClickNow(g.enhancedGraphicsButton);
    ClickId(&g, wxID_OK);
  });
  script.Run<ThreadingDialog>([](ThreadingDialog& t) {
    // The saved 0 shows as kMinRenderThreads; OK without a change keeps 0.
    EXPECT_EQ(t.threadsSpin->GetValue(), kMinRenderThreads);
    ClickId(&t, wxID_OK);
  });
  script.Run<ThreadingDialog>([](ThreadingDialog& t) {
    EXPECT_TRUE(t.threadsSpin->IsEnabled());
    // 12.5 comes from the file; the spin steps by 0.5.
    EXPECT_DOUBLE_EQ(t.sizePercentSpin->GetValue(), 12.5);
    EXPECT_DOUBLE_EQ(t.sizePercentSpin->GetIncrement(), 0.5);
    Spin(t.threadsSpin, 4);
    t.sizePercentSpin->SetValue(99.5);
    Toggle(t.specificCoresCheck, false);
    Toggle(t.threadingCheck, false);  // greys the rows out; their values still count
    EXPECT_FALSE(t.threadsSpin->IsEnabled());
    EXPECT_FALSE(t.sizePercentSpin->IsEnabled());
    EXPECT_FALSE(t.specificCoresCheck->IsEnabled());
    ClickId(&t, wxID_OK);
  });
  // The third opening shows what the second confirmed, so confirmed threading edits persist
  // between openings; its Cancel leaves them in place.
  script.Run<ThreadingDialog>([](ThreadingDialog& t) {
    EXPECT_FALSE(t.threadingCheck->GetValue());  // what the second opening confirmed
    EXPECT_FALSE(t.threadsSpin->IsEnabled());
    EXPECT_EQ(t.threadsSpin->GetValue(), 4);
    ClickId(&t, wxID_CANCEL);
  });
  script.Run<GraphicsFoldersDialog>([](GraphicsFoldersDialog& f) {
    // rows[1] holds the fixed menu folder, saved unticked with "menus".
    EXPECT_FALSE(f.rows[1].field->IsEnabled());  // saved unticked
    EXPECT_EQ(f.rows[1].field->GetValue(), "menus");
    // Unticking the high-resolution row greys its field and browse button.
    Toggle(f.rows[0].check, false);
    EXPECT_FALSE(f.rows[0].field->IsEnabled());
    EXPECT_FALSE(f.rows[0].browse->IsEnabled());
    Toggle(f.rows[1].check, true);
    EXPECT_TRUE(f.rows[1].browse->IsEnabled());
    ClickId(&f, wxID_OK);
  });
  ClickButton(OpenFrame(), kSettingsButtonId);
  ASSERT_TRUE(script.Done());
  Settings expected = HandMade();
  // These are the second opening's values; the first kept 0 only until the second set 4.
  expected.graphics.threading = {.isActive = false,
                                 .sizePercentToThreadRender = 99.5f,
                                 .numberOfRenderThreads = 4,
                                 .assignToSpecificCores = false};
  expected.graphics.gameDetail.useHighResGraphics = false;  // with the folder text kept
  expected.graphics.gameDetail.useFixedMenuGraphics = true;
  EXPECT_EQ(Saved(), expected);
}

TEST_F(SettingsTest, DisplayThenGraphicsKeepEachOthersValues) {
  WriteHandMade();
  DialogScript script;
  script.Run<SettingsDialog>([](SettingsDialog& hub) {
    // Display, graphics and display again open from the hub one after another; each opens on what
    // the one before confirmed.
    ClickIdNow(&hub, kDisplayButtonId);
    ClickIdNow(&hub, kGraphicsButtonId);
    ClickIdNow(&hub, kDisplayButtonId);
    hub.Close();
  });
  script.Run<DisplayDialog>([](DisplayDialog& d) {
    Choose(d.windowResolutionChoice, "2560 x 1440");
    ClickId(&d, wxID_OK);
  });
  script.Run<GraphicsDialog>([](GraphicsDialog& g) {
    Toggle(g.reflectionsCheck, true);
    ClickId(&g, wxID_OK);
  });
  script.Run<DisplayDialog>([](DisplayDialog& d) {
    // The second display dialog shows the window size its first opening chose and the reflections
    // the graphics dialog ticked.
    EXPECT_EQ(d.windowResolutionChoice->GetStringSelection(), "2560 x 1440");
    EXPECT_TRUE(d.GetGraphics().gameDetail.reflections);
    ClickId(&d, wxID_OK);
  });
  ClickButton(OpenFrame(), kSettingsButtonId);
  Settings expected = HandMade();
  expected.graphics.windowResWidth = 2560;
  expected.graphics.windowResHeight = 1440;
  expected.graphics.gameDetail.reflections = true;
  EXPECT_EQ(Saved(), expected);
}

// A spin control shows a value from the file outside its range clamped; the value goes back
// as it was read unless the user changes the control.
TEST_F(SettingsTest, ValuesFromTheFileOutsideTheControlsRanges) {
  struct Case {
    const char* what;
    std::function<void(Settings&)> saved;   // what the file holds
    std::function<void(Settings&)> result;  // what confirming writes
    int hubButton;
    std::function<void(wxDialog&)> check;            // what the dialog shows, and the user's change
    std::function<void(DialogScript&)> nested = {};  // windows the dialog opens
  };
  // A result of same means the out-of-range value read from the file must be written back
  // unchanged.
  const auto same = [](Settings&) {};
  const auto shownFps = [](int shown) {
    return [shown](wxDialog& d) {
      EXPECT_EQ(dynamic_cast<GameDialog&>(d).fpsSpin->GetValue(), shown);
    };
  };
  const auto shownSounds = [](int shown) {
    return [shown](wxDialog& d) {
      EXPECT_EQ(dynamic_cast<SoundDialog&>(d).maxSoundsSpin->GetValue(), shown);
    };
  };
  const auto shownUiScale = [](int shown) {
    return [shown](wxDialog& d) {
      EXPECT_EQ(dynamic_cast<DisplayDialog&>(d).uiScaleSpin->GetValue(), shown);
    };
  };
  // Only opens the threading dialog; the loop adds the graphics dialog's OK.
  const auto renderThreads = [](wxDialog& d) {
    ClickNow(dynamic_cast<GraphicsDialog&>(d).renderThreadsButton);
  };
  // The percentage is set only when it should differ from the shown one, so an untouched control
  // lets the stored 150 go back as read.
  const auto percentShown = [](double shown, double set) {
    return [shown, set](DialogScript& script) {
      script.Run<ThreadingDialog>([shown, set](ThreadingDialog& t) {
        EXPECT_DOUBLE_EQ(t.sizePercentSpin->GetValue(), shown);
        if (set != shown) {
          t.sizePercentSpin->SetValue(set);
        }
        ClickId(&t, wxID_OK);
      });
    };
  };
  // With one display this is 0, which a stored index of 4 is shown as.
  const int lastDisplay = static_cast<int>(wxDisplay::GetCount()) - 1;
  // Shown values: a stored 999 frame limit as kMaxGameFps, -7 as 0; 2 sounds as 10, 300 as 128;
  // view distance 9 as 3; UI scale 0 as 1 and 12 as 8; 150 percent as 100.
  const Case cases[] = {
      {"frame limit above 340", [](Settings& s) { s.game.maxGameFps = 999; }, same, kSpeedButtonId,
       shownFps(kMaxGameFps)},
      {"frame limit below 0", [](Settings& s) { s.game.maxGameFps = -7; }, same, kSpeedButtonId,
       shownFps(0)},
      {"frame limit above 340, changed", [](Settings& s) { s.game.maxGameFps = 999; },
       [](Settings& s) { s.game.maxGameFps = 200; }, kSpeedButtonId,
       [](wxDialog& d) { Spin(dynamic_cast<GameDialog&>(d).fpsSpin, 200); }},
      {"sounds below 10", [](Settings& s) { s.sound.maxSimultaniousSounds = 2; }, same,
       kSoundButtonId, shownSounds(10)},
      {"sounds above 128", [](Settings& s) { s.sound.maxSimultaniousSounds = 300; }, same,
       kSoundButtonId, shownSounds(128)},
      {"sounds above 128, changed", [](Settings& s) { s.sound.maxSimultaniousSounds = 300; },
       [](Settings& s) { s.sound.maxSimultaniousSounds = 20; }, kSoundButtonId,
       [](wxDialog& d) { Spin(dynamic_cast<SoundDialog&>(d).maxSoundsSpin, 20); }},
      {"empty sound folders", [](Settings& s) { s.sound.oggFolder = s.sound.speechFolder = ""; },
       same, kSoundButtonId,
       [](wxDialog& d) {
         // With both sound folders empty, the music field shows empty and both stay empty on OK.
         EXPECT_EQ(dynamic_cast<SoundDialog&>(d).musicFolderText->GetValue(), "");
       }},
      {"view distance above 3", [](Settings& s) { s.graphics.gameDetail.viewDistanceScale = 9; },
       same, kGraphicsButtonId,
       [](wxDialog& d) {
         EXPECT_EQ(dynamic_cast<GraphicsDialog&>(d).viewDistanceSpin->GetValue(), 3);
       }},
      {"UI scale 0", [](Settings& s) { s.graphics.gameDetail.gameUiScale = 0; }, same,
       kDisplayButtonId, shownUiScale(1)},
      {"UI scale above 8", [](Settings& s) { s.graphics.gameDetail.gameUiScale = 12; }, same,
       kDisplayButtonId, shownUiScale(8)},
      {"UI scale above 8, changed", [](Settings& s) { s.graphics.gameDetail.gameUiScale = 12; },
       [](Settings& s) { s.graphics.gameDetail.gameUiScale = 2; }, kDisplayButtonId,
       [](wxDialog& d) { Spin(dynamic_cast<DisplayDialog&>(d).uiScaleSpin, 2); }},
      {"display index beyond the displays", [](Settings& s) { s.graphics.displayIndex = 4; }, same,
       kDisplayButtonId,
       [lastDisplay](wxDialog& d) {
         EXPECT_EQ(dynamic_cast<DisplayDialog&>(d).displayIndexSpin->GetValue(), lastDisplay);
       }},
      {"thread percentage above 100",
       [](Settings& s) { s.graphics.threading.sizePercentToThreadRender = 150.0f; }, same,
       kGraphicsButtonId, renderThreads, percentShown(100.0, 100.0)},
      {"thread percentage above 100, changed",
       [](Settings& s) { s.graphics.threading.sizePercentToThreadRender = 150.0f; },
       [](Settings& s) { s.graphics.threading.sizePercentToThreadRender = 50.0f; },
       kGraphicsButtonId, renderThreads, percentShown(100.0, 50.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The expectation starts from what was saved, not HandMade, so the out-of-range value is what
    // must return.
    Settings saved = HandMade();
    c.saved(saved);
    WriteHandMade(saved);
    DialogScript script;
    script.Run<SettingsDialog>([&c](SettingsDialog& hub) {
      ClickIdNow(&hub, c.hubButton);
      hub.Close();
    });
    // check may only inspect and set controls; this step ends the dialog with OK.
    script.Run<wxDialog>([&c](wxDialog& d) {
      c.check(d);
      ClickId(&d, wxID_OK);
    });
    if (c.nested) {
      c.nested(script);
    }
    ClickButton(OpenFrame(), kSettingsButtonId);
    ASSERT_TRUE(script.Done());
    Settings expected = saved;
    c.result(expected);
    EXPECT_EQ(Saved(), expected);
  }
}

TEST_F(SettingsTest, AThreadCountOutsideOneToSevenIsKeptUnlessChanged) {
  struct Case {
    std::int32_t saved;
    int shown;
    int set;  // 0: left alone
    std::int32_t written;
  };
  // Read as saved, shown, set, written: 9 shows as 7 yet goes back as 9 when left alone, and
  // setting 1 writes 1; a set of 0 means the spin is not touched, and 0 is below the 1 the spin
  // can show.
  const Case cases[] = {{0, 1, 0, 0}, {9, 7, 0, 9}, {200, 7, 0, 200}, {0, 1, 3, 3},
                        {9, 7, 1, 1}, {5, 5, 0, 5}, {5, 5, 7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    Settings saved = HandMade();
    saved.graphics.threading.numberOfRenderThreads = c.saved;
    WriteHandMade(saved);
    DialogScript script;
    script.Run<SettingsDialog>([](SettingsDialog& hub) {
      ClickIdNow(&hub, kGraphicsButtonId);
      hub.Close();
    });
    script.Run<GraphicsDialog>([](GraphicsDialog& g) {
      // The click opens the threading dialog scripted below before OK ends the graphics dialog.
      ClickNow(g.renderThreadsButton);
      ClickId(&g, wxID_OK);
    });
    script.Run<ThreadingDialog>([&c](ThreadingDialog& t) {
      EXPECT_EQ(t.threadsSpin->GetValue(), c.shown);
      if (c.set != 0) {
        Spin(t.threadsSpin, c.set);
      }
      ClickId(&t, wxID_OK);
    });
    ClickButton(OpenFrame(), kSettingsButtonId);
    EXPECT_EQ(Saved().graphics.threading.numberOfRenderThreads, c.written);
  }
}

TEST_F(SettingsTest, AFailedSaveIsToldOnceAndTheNextSaveCarriesTheChange) {
  WriteHandMade();
  const std::string before = ReadHomeConfig();
  const std::filesystem::path file = HomeConfig();
  // The real file is parked under this name while the save is made to fail.
  const std::filesystem::path kept = file.string() + ".kept";
  DialogScript script;
  // The speed click opens the game dialog, whose step breaks the file and confirms 120; the lines
  // after it run only once that dialog has closed.
  script.Run<SettingsDialog>([&](SettingsDialog& hub) {
    ClickIdNow(&hub, kSpeedButtonId);
    // The file is back; the next confirmed section saves the whole document.
    std::filesystem::remove(file);
    std::filesystem::rename(kept, file);
    ClickIdNow(&hub, kSoundButtonId);
    hub.Close();
  });
  script.Run<GameDialog>([&](GameDialog& d) {
    // A place the save cannot write: a link that leads to no file.
    std::filesystem::rename(file, kept);
    // The config path becomes a symlink into a folder that does not exist, so writing through it
    // fails.
    std::filesystem::create_symlink(file.string() + ".missing/x", file);
    Spin(d.fpsSpin, 120);
    ClickId(&d, wxID_OK);
  });
  // Answers the one error message the failed save shows.
  script.AnswerMessage();
  // Confirmed unchanged, the sound dialog's save writes the whole document, including the 120 kept
  // from the failed save.
  script.Run<SoundDialog>([](SoundDialog& d) { ClickId(&d, wxID_OK); });
  ClickButton(OpenFrame(), kSettingsButtonId);
  ASSERT_TRUE(script.Done());
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, "Could not save " + HomeConfig());
  Settings expected = HandMade();
  expected.game.maxGameFps = 120;
  // The file ends with the frame limit change and otherwise the hand-made profile.
  EXPECT_EQ(Saved(), expected);
}

TEST_F(SettingsTest, FolderPickersStoreFoldersRelativeToTheConfigurator) {
  WriteHandMade();
  // The folder the configurator runs from; picked folders are stored relative to it.
  const std::string here = ExecutableFolder();
  {
    DialogScript script;
    script.Run<GameFilesDialog>([](GameFilesDialog& d) {
      ClickIdNow(&d, kBrowseGameFolderId);  // picked: relative to the configurator's folder
      Type(d.cdFolderText, "typed by hand");
      ClickIdNow(&d, kBrowseCdFolderId);  // cancelled: the typed text stays
      ClickId(&d, wxID_OK);
    });
    // Answers go to the pickers in the order they open: here + "/data/game" is stored as
    // "data/game", and the second answer is the CD picker's, whose typed text stays.
    script.AnswerFolder(here + "/data/game");
    script.AnswerFolder("");
    ClickButton(OpenFrame(), kGameFilesButtonId);
    ASSERT_TRUE(script.Done());
    ASSERT_EQ(script.fileRequests.size(), 2u);
    EXPECT_EQ(script.fileRequests[0].message, "Select the Game file folder (usually GLOAMRE)");
    EXPECT_EQ(script.fileRequests[1].message, "Select CD files folder (usually CD_Files)");
    EXPECT_EQ(Saved().paths,
              (Settings::Paths{.gameFolder = "data/game", .cdFolder = "typed by hand"}));
  }

  // expected accumulates across the blocks below; only sound and then graphics are compared, since
  // paths already changed above.
  Settings expected = HandMade();
  {
    DialogScript sound;
    sound.Run<SettingsDialog>([](SettingsDialog& hub) {
      ClickIdNow(&hub, kSoundButtonId);
      hub.Close();
    });
    sound.Run<SoundDialog>([](SoundDialog& d) {
      // The music picker is cancelled, so "music" stays; speech is cleared, then picked as here +
      // "/voices" and stored as "voices".
      ClickNow(d.musicBrowseButton);
      Type(d.speechFolderText, "");
      ClickNow(d.speechBrowseButton);
      ClickId(&d, wxID_OK);
    });
    sound.AnswerFolder("");
    sound.AnswerFolder(here + "/voices");
    ClickButton(OpenFrame(), kSettingsButtonId);
    ASSERT_EQ(sound.fileRequests.size(), 2u);
    EXPECT_EQ(sound.fileRequests[0].message, "Select Music Track Folder");
    EXPECT_EQ(sound.fileRequests[1].message, "Select Speech Track Folder");
    expected.sound.speechFolder = "voices";
    EXPECT_EQ(Saved().sound, expected.sound);
  }

  DialogScript graphics;
  graphics.Run<SettingsDialog>([](SettingsDialog& hub) {
    ClickIdNow(&hub, kGraphicsButtonId);
    hub.Close();
  });
  graphics.Run<GraphicsDialog>([](GraphicsDialog& g) {
    // Opens the folders dialog: rows[0] picks the high-resolution graphics and rows[2] the
    // extended fonts, as the prompts show.
    ClickNow(g.enhancedGraphicsButton);
    ClickId(&g, wxID_OK);
  });
  graphics.Run<GraphicsFoldersDialog>([](GraphicsFoldersDialog& f) {
    ClickNow(f.rows[0].browse);
    ClickNow(f.rows[2].browse);  // cancelled: the folder stays
    ClickId(&f, wxID_OK);
  });
  graphics.AnswerFolder(here + "/packs/hd");
  graphics.AnswerFolder("");
  ClickButton(OpenFrame(), kSettingsButtonId);
  ASSERT_TRUE(graphics.Done());
  ASSERT_EQ(graphics.fileRequests.size(), 2u);
  EXPECT_EQ(graphics.fileRequests[0].message,
            "Select folder with the High Resolution graphics files");
  EXPECT_EQ(graphics.fileRequests[1].message, "Select folder with the extended font files");
  // Only the high-resolution folder changes; the fonts folder keeps "fonts".
  expected.graphics.gameDetail.highResGraphicsFolder = "packs/hd";
  EXPECT_EQ(Saved().graphics, expected.graphics);
}

}  // namespace
