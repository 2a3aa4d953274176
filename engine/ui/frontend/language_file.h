#pragma once
// The language files: the texts every screen addresses by number (GameText, ui.h) and the
// two pictures the language screen shows. A file holds 4,773 bytes of RLE sprite rows, a
// TAB of two 6-byte entries (u32 offset into the rows, u8 width, u8 height) and then the
// 471 texts, each ended by a NUL, text 0 first. Language n is LANGUAGE/L<n>.TXT of the CD
// folder.
#include <cstddef>
#include <cstdint>

#include "engine/ui/draw/sprite_sets.h"

inline constexpr int kGameTextCount = 471;
inline constexpr std::size_t kLanguagePictureBytes = 4773;
inline constexpr std::size_t kLanguageTabBytes = 12;
inline constexpr std::size_t kLanguageTextOffset = kLanguagePictureBytes + kLanguageTabBytes;
inline constexpr int kLanguagePictures = 2;

// Makes every text empty (packed game data without CONFIG.DAT).
void ClearGameTexts();

// Loads the texts of language `language` from "<CD folder>/LANGUAGE/L<n>.TXT" (any letter
// case). The pictures are not read. Without the file, or with a file that holds no text
// bytes (a warning), the texts stay as they were.
void LoadLanguageTexts(uint8_t language);

// The language screen's loads of the language file `fileName` (as found in the folder):
// the 4,785 bytes of pictures and TAB go to `pictures`, the texts replace the current ones,
// `tabStart`/`tabEnd` are set to the TAB inside `pictures`, and `descriptors` (two entries)
// get the pictures (sizes doubled in the 320 x 200 mode) from whatever `pictures` holds.
// The language number, taken from the file name after its first character (L12.TXT: 12).
// LoadLanguageFile looks in the CD folder's LANGUAGE folder, then in LANGUAGE of the working
// folder; LoadNextLanguageFile tries the CD folder twice.
uint8_t LoadLanguageFile(uint8_t*& tabStart, uint8_t*& tabEnd, uint8_t* pictures,
                         const char* fileName, SpriteDescriptor* descriptors);
uint8_t LoadNextLanguageFile(uint8_t*& tabStart, uint8_t*& tabEnd, uint8_t* pictures,
                             const char* fileName, SpriteDescriptor* descriptors);
