#pragma once
// The film player: a FLIC film decoded frame by frame into ScreenBuffer, paced in 8.4 ms
// units, with an event script that plays sounds and music and shows subtitles in a strip
// under the picture by frame number. The calling screen sets up the 320 x 200 mode.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

// One record of an event script: at frame `frame` the command `letter` runs with `argument`;
// an argument of -1 ends the script.
struct MovieEvent {
  int16_t frame;
  char letter;
  int32_t argument;
};
inline constexpr int32_t kMovieScriptEnd = -1;

// The largest picture a film may have: the 320 x 200 frame.
inline constexpr uint16_t kFilmMaxWidth = 320;
inline constexpr uint16_t kFilmMaxHeight = 200;
// The most bytes one frame's body may hold (a raw 320 x 200 copy and its chunk headers fit
// with room to spare).
inline constexpr uint32_t kFilmMaxFrameBody = 256 * 1024;

// The frame delay in 8.4 ms units; the script's A command sets it and it stays from one film
// to the next.
extern int32_t FrameDelay;
// The film's palette as stored in the file (applied as 6-bit values).
extern uint8_t FilmPalette[768];

// The subtitle strip under the picture: shown, frames presented from row 31 so the strip
// shows, the text (a GameText entry; null none) and its colour.
extern uint8_t SubtitleStripOn;
extern uint8_t SubtitleShiftOn;
extern const char* SubtitleText;
extern uint8_t SubtitleColour;
// Strip off, shift off, no text: what a screen clears after a film.
void ClearSubtitleState();

// Plays the film at `path` with its event script; `skippable` (the intro) lets any key or
// click end it, otherwise only Escape does. A film that cannot be opened plays nothing; a
// damaged one stops where the damage starts, with one log line.
void PlayMovie(uint16_t skippable, std::span<const MovieEvent> script, const char* path);

// The sound layer's calls an event script makes. The platform's own unless a test records
// them; ScopedMovieSound puts a recorder in place for its lifetime.
struct MovieSoundCalls {
  std::function<void(uint32_t track, int volume)> startMusic;
  std::function<void()> stopMusic;
  std::function<bool(uint8_t bank)> loadMusicBank;
  std::function<bool(uint8_t bank)> loadSoundBank;
  std::function<void()> stopAllSamples;
  std::function<void(uint16_t key, int16_t sound, int16_t volume, int16_t pan, uint16_t rate,
                     int8_t loops, uint8_t mode)>
      playSample;
  std::function<void(int16_t sound, int16_t target, int16_t speed, int16_t direction)> rampVolume;
  std::function<void(int16_t sound)> stopSound;
};
// The platform's calls.
MovieSoundCalls PlatformMovieSound();
extern MovieSoundCalls MovieSound;
class ScopedMovieSound {
 public:
  explicit ScopedMovieSound(MovieSoundCalls calls);
  ~ScopedMovieSound();
  ScopedMovieSound(const ScopedMovieSound&) = delete;
  ScopedMovieSound& operator=(const ScopedMovieSound&) = delete;

 private:
  MovieSoundCalls previous_;
};
