#pragma once
// The film's event script and its subtitle strip: the commands due at a frame, and the strip
// under the picture that the subtitles are drawn into.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/ui/film/film_player.h"

// The strip starts at row 201 of the 320 x 200 layout and is 40 rows deep; while it shows,
// frames are presented from row 31.
inline constexpr std::size_t kSubtitleStripOffset = 64320;
inline constexpr std::size_t kSubtitleStripBytes = 12800;
inline constexpr std::size_t kSubtitleShiftBytes = 9920;

// Runs the records of `script` from `index` while their frame is `frame`, advancing
// `index`; stops at the end record (argument -1) without passing it, and at the script's end.
void RunMovieEvents(std::span<const MovieEvent> script, std::size_t& index, int32_t frame);
// True when the frame buffer holds the strip below the picture.
bool SubtitleStripFits();
// After a palette change: the strip's text colour is the new palette's nearest white, and a
// shown text is drawn again in it.
void RefreshSubtitleColour();
