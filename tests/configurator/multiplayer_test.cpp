// The multiplayer dialogs through the main frame: hosting and joining store the record and
// start the game with its network arguments; Save stores only; Close and Cancel keep things.
#include "configurator/multiplayer_dialogs.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "tests/configurator/configurator_fixture.h"
#include "tests/support/config_file_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using Strings = std::vector<std::string>;
using Multiplayer = Config::Settings::Multiplayer;

// `Saved` uses `EXPECT_TRUE` because gtest's `ASSERT` macros cannot be used in a function that
// returns a value.
class MultiplayerTest : public ConfiguratorTest {
 protected:
  // The multiplayer record the game's config.json holds now.
  Multiplayer Saved() const {
    Config saved(HomeConfig());
    EXPECT_TRUE(saved.Load(HomeConfig()));
    return saved.ReadSettings().multiplayer;
  }
  // A config.json whose active profile holds `multiplayer`.
  std::string WriteProfile(const Multiplayer& multiplayer) {
    Config::Settings settings;
    settings.name = "Mine";
    settings.multiplayer = multiplayer;
    // The text is returned so that callers can later compare the file byte for byte.
    const std::string text = ConfigFileBuilder().Profile(settings).Text();
    WriteHomeConfig(text);
    return text;
  }
};

// The arguments come in this order: `--record_file`, then `--network_debug`, then `--network
// server` with the port. The two trailing blanks are dropped both from the arguments and from the
// stored path.
TEST_F(MultiplayerTest, HostingStoresTheRecordAndStartsTheServer) {
  DialogScript script;
  script.Run<MultiplayerDialog>([](MultiplayerDialog& d) { ClickId(&d, kHostButtonId); });
  script.Run<HostDialog>([](HostDialog& d) {
    EXPECT_EQ(d.hostPortSpin->GetValue(), 3030);  // the defaults of a fresh machine
    Spin(d.hostPortSpin, 4000);
    Type(d.recordFileText, "/tmp/my games/é.dem  ");
    Toggle(d.debugNetworkCheck, true);
    ClickId(&d, wxID_OK);
  });
  ClickButton(OpenFrame(), kMultiplayerButtonId);
  EXPECT_EQ(game_.WaitForArguments(), (Strings{GamePath(), "--record_file", "/tmp/my games/é.dem",
                                               "--network_debug", "--network", "server", "4000"}));
  EXPECT_TRUE(FrameClosed());
  Multiplayer expected;
  expected.serverPort = 4000;
  expected.recordPlayFile = "/tmp/my games/é.dem";  // trailing blanks dropped
  expected.debug = true;
  EXPECT_EQ(Saved(), expected);
  EXPECT_NE(ReadHomeConfig().find("\"recordPlayFile\": \"/tmp/my games/\xc3\xa9.dem\""),
            std::string::npos);
}

// An address of blanks only is refused. Once a valid address is accepted, the game gets it
// trimmed, while the record stores it with its leading blank. The recording file comes from the
// saved profile.
TEST_F(MultiplayerTest, JoiningNeedsAnAddressAndStartsTheClient) {
  Multiplayer saved;
  saved.recordPlayFile = "r.dem";  // saved while hosting: joining passes it too
  WriteProfile(saved);
  DialogScript script;
  script.Run<MultiplayerDialog>([](MultiplayerDialog& d) { ClickId(&d, kJoinButtonId); });
  script.Run<JoinDialog>([&script](JoinDialog& d) {
    EXPECT_EQ(d.serverIpText->GetValue(), "127.0.0.1");
    Type(d.serverIpText, "   ");
    ClickIdNow(&d, wxID_OK);  // refused: told, and the dialog stays
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].title, "Validation Error");
    EXPECT_EQ(script.messages[0].text, "Please enter the server IP address.");
    EXPECT_TRUE(d.IsModal());
    Type(d.serverIpText, " 10.0.0.2 ");
    Spin(d.serverPortSpin, 3040);
    Spin(d.clientPortSpin, 3041);
    ClickId(&d, wxID_OK);
  });
  // This answer is queued after the dialog runs. It takes the validation message shown by
  // `ClickIdNow` inside the join dialog.
  script.AnswerMessage();
  ClickButton(OpenFrame(), kMultiplayerButtonId);
  EXPECT_EQ(game_.WaitForArguments(), (Strings{GamePath(), "--record_file", "r.dem", "--network",
                                               "client", "10.0.0.2", "3040", "3041"}));
  EXPECT_TRUE(FrameClosed());
  Multiplayer expected = saved;
  expected.clientServerIp = " 10.0.0.2";  // kept: stored with its leading blank
  expected.clientServerPort = 3040;
  expected.clientPort = 3041;
  EXPECT_EQ(Saved(), expected);
}

// The cancelled host dialog's port and debug box are not carried over to the join. The join starts
// with the debug box cleared and with both ports at 3030. The saved `serverPort` of 5000 is kept.
TEST_F(MultiplayerTest, ACancelledHostLeavesItsFieldsForAJoin) {
  Multiplayer saved;
  saved.serverPort = 5000;
  WriteProfile(saved);
  DialogScript script;
  script.Run<MultiplayerDialog>([](MultiplayerDialog& d) {
    ClickIdNow(&d, kHostButtonId);  // the host dialog runs and is cancelled here
    EXPECT_TRUE(d.IsModal());
    ClickId(&d, kJoinButtonId);
  });
  script.Run<HostDialog>([](HostDialog& d) {
    Spin(d.hostPortSpin, 4000);
    Toggle(d.debugNetworkCheck, true);
    ClickId(&d, wxID_CANCEL);
  });
  script.Run<JoinDialog>([](JoinDialog& d) {
    EXPECT_FALSE(d.debugNetworkCheck->GetValue());
    Type(d.serverIpText, "192.168.1.5");
    ClickId(&d, wxID_OK);
  });
  ClickButton(OpenFrame(), kMultiplayerButtonId);
  EXPECT_EQ(game_.WaitForArguments(),
            (Strings{GamePath(), "--network", "client", "192.168.1.5", "3030", "3030"}));
  Multiplayer expected = saved;
  expected.clientServerIp = "192.168.1.5";
  EXPECT_EQ(Saved(), expected);  // serverPort stays as read
}

// `stores` tells whether the file text must differ from what was just written. Closing the
// multiplayer dialog by its Cancel button or by its close box must leave the file untouched.
TEST_F(MultiplayerTest, SaveStoresWithoutStartingAndCloseStoresNothing) {
  struct Case {
    const char* what;
    std::function<void(DialogScript&)> script;
    bool stores;
  };
  const Case cases[] = {
      {"host save",
       [](DialogScript& s) {
         s.Run<MultiplayerDialog>([](MultiplayerDialog& d) { ClickId(&d, kHostButtonId); });
         s.Run<HostDialog>([](HostDialog& d) {
           Spin(d.hostPortSpin, 4100);
           ClickId(&d, wxID_SAVE);
         });
       },
       true},
      {"join save",
       [](DialogScript& s) {
         s.Run<MultiplayerDialog>([](MultiplayerDialog& d) { ClickId(&d, kJoinButtonId); });
         s.Run<JoinDialog>([](JoinDialog& d) {
           Type(d.serverIpText, "");  // kept: Save stores even an empty address
           ClickId(&d, wxID_SAVE);
         });
       },
       true},
      {"close",
       [](DialogScript& s) {
         s.Run<MultiplayerDialog>([](MultiplayerDialog& d) { ClickId(&d, wxID_CANCEL); });
       },
       false},
      {"close box",
       [](DialogScript& s) { s.Run<MultiplayerDialog>([](MultiplayerDialog& d) { d.Close(); }); },
       false},
  };
  for (const Case& c : cases) {
    const std::string before = WriteProfile(Multiplayer{});
    {
      DialogScript script;
      c.script(script);
      ClickButton(OpenFrame(), kMultiplayerButtonId);
    }
    EXPECT_FALSE(FrameClosed()) << c.what;
    EXPECT_FALSE(game_.Started()) << c.what;
    EXPECT_EQ(ReadHomeConfig() != before, c.stores) << c.what;
  }
  // The close-box case ran last and wrote nothing, so the record still holds the defaults written
  // for it.
  EXPECT_EQ(Saved(), Multiplayer{});  // the last case wrote nothing
}

TEST_F(MultiplayerTest, SavedPortsOutsideTheRangeAreClampedByTheControls) {
  Multiplayer saved;
  saved.serverPort = 99999;  // the game itself holds ports up to 99,999
  saved.clientPort = -5;
  WriteProfile(saved);
  DialogScript script;
  script.Run<MultiplayerDialog>([](MultiplayerDialog& d) { ClickId(&d, kHostButtonId); });
  script.Run<HostDialog>([](HostDialog& d) {
    // The saved 99999 is shown as 65535, the spin's upper bound, and Save stores that shown value.
    EXPECT_EQ(d.hostPortSpin->GetValue(), 65535);
    ClickId(&d, wxID_SAVE);
  });
  ClickButton(OpenFrame(), kMultiplayerButtonId);
  EXPECT_EQ(Saved().serverPort, 65535);
  EXPECT_EQ(Saved().clientPort, -5);  // the join dialog was not used
  EXPECT_FALSE(game_.Started());
}

TEST_F(MultiplayerTest, HostBrowseStartsAtTheTypedPath) {
  TempDir files;  // the toolkit's picker takes only folders and files that exist
  const std::string first = files.Write("games é/first.dem", "x");
  HostDialog dialog(nullptr, Multiplayer{});
  wxWindow* browse = nullptr;
  // The search keeps the last child labelled "Browse..." among the dialog's direct children.
  for (wxWindow* child : dialog.GetChildren()) {
    if (child->GetLabel() == "Browse...") {
      browse = child;
    }
  }
  DialogScript script;
  // The first click picks `first`, and the second click is cancelled.
  script.AnswerFile(first).AnswerFile("");
  ClickNow(browse);
  ClickNow(browse);  // cancelled: the field stays
  ASSERT_EQ(script.fileRequests.size(), 2u);
  EXPECT_EQ(script.fileRequests[0].message, "Save Recording");
  EXPECT_EQ(script.fileRequests[0].style & (wxFD_SAVE | wxFD_OVERWRITE_PROMPT),
            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  // The second picker starts in the folder of the path that the first pick put in the field, and
  // the file name is split off from that folder.
  EXPECT_EQ(script.fileRequests[1].folder, (files.path() / "games é").string());
  EXPECT_EQ(script.fileRequests[1].file, "first.dem");
  EXPECT_EQ(dialog.recordFileText->GetValue().utf8_string(), first);
}

}  // namespace
