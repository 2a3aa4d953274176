#pragma once
// The in-game help's step of a frame (UpdateHelpAndPanels, engine/ui/ui.h) and its parts:
// the per-frame panel state, the choice of the next page by context, priority and age, the
// three ways a page is drawn (a banner, a box pointing at what it explains, a list), the
// tooltips of the message panel and the pause menu, and the ageing of the entries. The pages
// live in HelpEntryTable and the state in HelpState (help_entries.h).
#include <cstdint>

// Page modes (HelpMode).
inline constexpr uint8_t kHelpBanner = 1;
inline constexpr uint8_t kHelpPointedBox = 2;
inline constexpr uint8_t kHelpList = 3;

// The help's scale: 1 at 320 x 200 and 640 x 480, else the low byte of gameUiScale.
uint8_t HelpScale();

// The frame's panel state: the flags by menu state, pause and the wizard's state, the spell
// panel's help when its slot changed, and the closing of pages whose reason went away.
void UpdateGamePanels();
// Chooses the next page: the wizard's flight-out banner, the spell panel's help, the message
// panel's help, or the requested page of the highest priority that waited longest.
void SelectHelpPage();
// Makes `entry` the page on screen with `count` lines (GameText numbers) in `mode`, row `row`
// highlighted (lists). Entry 0 shows nothing.
void ShowHelpEntry(int16_t entry, int16_t count, const int16_t* texts, uint8_t mode, uint8_t row);
// The page on screen, by HelpMode.
void DrawHelpText();
// The message panel's tooltip for PanelTooltipEntry, and the pause menu's for PauseMenuHover.
void DrawPanelTooltip();
void DrawPauseMenuTooltip();
// One frame older for every entry; an entry unanswered for three periods rises in priority.
void AgeHelpEntries();
