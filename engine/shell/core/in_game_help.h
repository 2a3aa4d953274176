#pragma once
// The in-game help as the renderer reaches it: the help entries (the screens own them) and
// the help's switch and flag bytes. The renderer registers the things it draws with the
// entries of their topics so that the help can point at them.
#include <cstdint>

struct Thing;

#pragma pack(push, 1)
// One help entry, 34 bytes; the entry number is its topic.
struct HelpEntry {
  int16_t kind;        // 1..13; 0 ends the table
  uint16_t flags;      // bit 0 requested, 1 shown, 2 banner, 3 and 4 raise the help and panel
                       // flags (the renderer sets 3 where it places an entry), 8 built text
  int16_t text;        // its GameText number
  int16_t showFrames;  // frames the page stays up
  int16_t pointX;      // the point it refers to, 640 x 480 coordinates
  int16_t pointY;
  Thing* target;         // the thing it refers to (kinds 2 and 8), null when none
  int32_t age;           // frames since it was last answered
  int32_t targetWord;    // the target's distance from the local wizard
  int32_t period;        // reference age
  uint8_t basePriority;  // initial priority
  uint8_t priority;      // current priority
};
#pragma pack(pop)
static_assert(sizeof(HelpEntry) == 34);

// Entry 0 (all zero), entries 1..102 and the end entry.
inline constexpr int kHelpEntries = 104;

// HelpFlagsA bit: the help follows no thing on the screen (the map states).
inline constexpr uint8_t kHelpSuspended = 0x01;
// HelpFlagsB bits read by the renderer. 0x01: raised by help entries with flag bit 4, which
// hold the followed positions where they are. 0x02: a followed thing's position was stored
// this frame, which is what allows the help's kind 2 and 8 targets.
inline constexpr uint8_t kHelpPositionsHeld = 0x01;
inline constexpr uint8_t kHelpPositionStored = 0x02;

// What the renderer reaches of the help while a frame is drawn. Null entries: no help.
struct InGameHelpAccess {
  uint8_t enabled = 0;              // HelpEnabled
  HelpEntry* entries = nullptr;     // kHelpEntries entries
  const uint8_t* flagsA = nullptr;  // HelpFlagsA
  uint8_t* flagsB = nullptr;        // HelpFlagsB
};
