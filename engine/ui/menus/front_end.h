#pragma once
// What the front end's screens share beyond menus.h.

struct SpriteDescriptor;

// The version the main menu shows and the start-up banner prints.
inline constexpr const char* kVersionText = "0.9.15.1-beta-stable";

// Moves the pointer to the centre of the screen: (320, 240) in the 320 x 200 mode (whose
// pointer space is 640 x 480), else half the screen's width and height.
void CentreMenuPointer();
// Presents the finished menu frame at the menu frame rate: the 320 x 200 way out, or the
// 640 x 480 one with the network messages.
void PresentMenuFrame();
