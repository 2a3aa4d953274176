#pragma once
// The campaign saves' tests: the level map's synthetic screen 6 with a game folder of the
// test's own (its SAVE folder made), the screen-data reads recorded, and every piece of the
// campaign a save or a new campaign touches put back afterwards.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/level_results.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/ui/menus/campaign_saves.h"
#include "engine/ui/menus/level_select_map.h"
#include "engine/ui/menus/menu_button_list.h"
#include "engine/ui/menus/menus.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/level_map_fixture.h"

// Everything of the campaign a save holds, as bytes, to compare before and after.
struct CampaignState {
  std::vector<uint8_t> bytes;
  int16_t level = 0;
  bool operator==(const CampaignState&) const = default;
};

class CampaignTest : public LevelMapTest {
 protected:
  struct ScreenRead {
    bool intoMap;  // the destination was the whole level map picture
    bool close;    // the reader closed
    uint32_t offset;
    uint32_t length;
  };

  CampaignTest() {
    ResolvedGameFolder = folder_.MakeDir("GLOAMRE");
    ResolvedCdFolder = folder_.MakeDir("CD");
    folder_.MakeDir("GLOAMRE/SAVE");
    SelectedSaveSlot = kReadSaveSlots;
  }
  ~CampaignTest() override {
    std::memcpy(&D41A0_0, saved_.data(), sizeof D41A0_0);
    std::memset(LevelResultTable, 0, sizeof LevelResultTable);
    std::memset(BonusLevelResults, 0, sizeof BonusLevelResults);
    std::memset(LocalPlayerName, 0, sizeof LocalPlayerName);
    std::memset(SecondNameBlock, 0, sizeof SecondNameBlock);
    std::fill(std::begin(SaveSlots), std::end(SaveSlots), SaveSlotRecord{});
    SelectedSaveSlot = kReadSaveSlots;
    ResolvedGameFolder = gameFolder_;
    ResolvedCdFolder = cdFolder_;
  }

  std::filesystem::path GameFolder() const { return folder_.path() / "GLOAMRE"; }
  std::string SavePath(int n) const {
    return (GameFolder() / "SAVE" / ("SAVE" + std::to_string(n) + ".GAM")).string();
  }

  // A campaign well under way: `finished` levels done, a bonus level finished and one open,
  // and every other field a distinct pattern.
  static void PlayCampaign(int finished) {
    MarkFinishedLevels(finished);
    CurrentLevelNumber = static_cast<int16_t>(finished - 1);
    for (int i = 0; i < kBonusLevels; ++i) {
      BonusLevelTable[i].state = static_cast<uint16_t>(i == 1 ? 1 : i == 3 ? 2 : 3);
    }
    Fill(LevelResultTable, 3);
    Fill(BonusLevelResults, 5);
    Fill(D41A0_0.m_GameSettings, 7);
    Fill(D41A0_0.array_0x2BDE[0].dword_0x3E6_2BE4_12228.str_611, 11);
    std::strcpy(LocalPlayerName, "MERLIN");
    std::strcpy(SecondNameBlock, "MORGANA");
  }
  template <class T>
  static void Fill(T& object, uint8_t seed) {
    auto* bytes = reinterpret_cast<uint8_t*>(&object);
    for (std::size_t i = 0; i < sizeof object; ++i) {
      bytes[i] = static_cast<uint8_t>(seed + i * 13);
    }
  }
  template <class T>
  static void Append(std::vector<uint8_t>& out, const T& object) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&object);
    out.insert(out.end(), bytes, bytes + sizeof object);
  }
  static CampaignState Campaign() {
    CampaignState state;
    Append(state.bytes, LevelResultTable);
    Append(state.bytes, BonusLevelResults);
    Append(state.bytes, D41A0_0.m_GameSettings);
    Append(state.bytes, LocalPlayerRecord().dword_0x3E6_2BE4_12228.str_611);
    Append(state.bytes, LocalPlayerName);
    Append(state.bytes, SecondNameBlock);
    for (int i = 0; i < kBonusLevels; ++i) {
      const uint16_t bonusState = BonusLevelTable[i].state;
      Append(state.bytes, bonusState);
    }
    for (int i = 0; i < kMapLevels; ++i) {
      Append(state.bytes, LevelMapRecords[i].state);
    }
    state.level = CurrentLevelNumber;
    return state;
  }

  // Frames of a slot panel with the input the test set for each.
  template <typename Panel>
  static int Frames(Panel panel, MenuButton& button, int frames) {
    int result = 0;
    for (int i = 0; i < frames && result == 0; ++i) {
      result = panel(button);
      Input(0, 0);
    }
    return result;
  }
  static void Input(int16_t x, int16_t y, uint8_t buttons = 0, uint8_t scan = 0,
                    uint8_t character = 0) {
    MenuPointerX = x;
    MenuPointerY = y;
    MenuButtons = buttons;
    MenuKey = {scan, character};
  }
  // The save or load button of the main menu (its panel's place and size).
  static MenuButton PanelButton(uint32_t action, uint8_t mapFlag = 0) {
    MenuButton button;
    button.action = action;
    button.x = 200;
    button.y = 157;
    button.pressed = 1;
    button.mapFlag = mapFlag;
    button.panel.x = 78;
    button.panel.y = 160;
    button.panel.size = 200;
    button.panel.titleText = 422;
    return button;
  }
  // Opens the panel, clicks slot `n`'s row, runs `typing` frame by frame, then OK: the
  // panel's result.
  template <typename Panel>
  int ChooseSlot(Panel panel, MenuButton& button, int n, const std::vector<MenuKeyPress>& typing) {
    if (Frames(panel, button, 20) != 0 || button.panel.slide != button.panel.size) {
      return -1;
    }
    Input(static_cast<int16_t>(button.panel.x + 21),
          static_cast<int16_t>(button.panel.y + 16 * n + 17), 1);
    panel(button);
    for (const MenuKeyPress& key : typing) {
      Input(0, 0, 0, key.scanCode, key.character);
      panel(button);
    }
    Input(0, 0, 0, kScanEnter);
    return Frames(panel, button, 40);
  }

  TempDir folder_;
  std::vector<ScreenRead> reads_;
  ScopedHook<int(const char*, std::span<uint8_t>, uint32_t, uint32_t)> screen_{
      MenuHooks.readScreenChunk,
      [this](const char*, std::span<uint8_t> destination, uint32_t offset, uint32_t length) {
        reads_.push_back(
            {destination.data() == LevelMapPicture && destination.size() == LevelMapPictureBytes,
             false, offset, length});
        return static_cast<int>(offset + length);
      }};
  ScopedHook<void()> close_{MenuHooks.closeScreenDataFile, [this] {
                              reads_.push_back({false, true, 0, 0});
                            }};

 private:
  std::string gameFolder_ = ResolvedGameFolder;
  std::string cdFolder_ = ResolvedCdFolder;
  std::vector<uint8_t> saved_ = [] {
    std::vector<uint8_t> bytes(sizeof D41A0_0);
    std::memcpy(bytes.data(), &D41A0_0, sizeof D41A0_0);
    return bytes;
  }();
};
