#pragma once
// The message panel of a multiplayer match (menu state 3): a strip at the bottom of the screen
// with the sender's eight stored messages, the text field, the four recipient modes, a button
// per other player, and send, clear and cancel. Its keys and clicks only queue commands
// (16-19, 35-37, 44); the game shell edits the sender's record when it applies them, so every
// machine makes the same edits. HandleMessagePanelInput (in_game_input.h) and
// DrawMessagePanel (in_game_menus.h) are its two entries; positions are in the 640-wide
// pointer space.
#include <cstdint>

// The panel's bottom and top: 400 in the 320 x 200 mode, else the screen's height; 72 above.
int MessagePanelBottom();
int MessagePanelTop();

// What a left click at (x, y) asks for: the command and its argument (command 0: nothing),
// and the help entry of the tooltip shown while the pointer is there (0: none).
struct MessagePanelHit {
  int16_t command = 0;
  uint8_t arg = 0;
  int8_t tooltip = 0;
};
MessagePanelHit MessagePanelHitAt(int x, int y);
