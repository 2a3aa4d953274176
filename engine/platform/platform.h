#pragma once
// What the game shell uses of the platform layer: window, input, ticks and sound.
#include <cstdint>
#include <string>

// The file-name prefix of the timbre library ("<prefix>.OPL"); the music start-up may
// replace it.
extern std::string GtlFilePrefix;

// The presenter keeps the game's aspect ratio inside the window when set.
extern bool PresenterKeepAspectRatio;

// Opens the window and starts SDL's subsystems.
void InitPlatform(int windowWidth, int windowHeight, int gameWidth, int gameHeight, bool maintainAspectRatio,
                  int displayIndex);
// The pointer space of the input layer and the pointer's rest position.
void SetPointerRest(int gameWidth, int gameHeight, int restX, int restY);
// The 1995 console text, shown on the on-screen debug text.
void DebugTextToScreen(const char* text);
// Clears the 128-entry key state.
void ClearKeyState();

// Sound start-up; also starts the game-tick source.
void InitSound();
// Loads sound-effect bank `bank` of SOUND.DAT (0 day, 1 night, 2 cave): false when the
// bank is in memory, true when it could not be loaded.
bool LoadSoundBank(uint8_t bank);
// Copies the digital-sound and music enable flags into their option flags.
void CopySoundEnableFlagsToOptions();
// The shutdown steps of the sound layer: the tick source released, music shut down,
// samples stopped and the driver shut down, the enable flags cleared.
void ShutdownSound();
// Stops the CD track and marks CD audio unavailable.
void StopCdTrack();
// Counts the CD-audio tracks; true (CD audio available) when there are any.
bool ProbeCdTracks();
// Frees the music slots, the danger-music chunk and the audio device (not under the harness).
void CloseAudio();
// Closes joystick and haptics, frees surfaces, texture, renderer and window; quits SDL.
void ShutdownPlatform();
// The debug text's cursor, saved and put back so a progress figure overwrites itself.
void SaveDebugTextCursor();
void RestoreDebugTextCursor();
// Pumps the window's events and shows the 8-bit `buffer` (ScreenWidth x ScreenHeight bytes)
// through the current palette; null re-presents the last image.
void PresentFrame(uint8_t* buffer);
// Draws `text` with the 16 x 16 debug font from the top-left cell of `buffer` ("\n" starts
// the next row).
void DebugTextToBuffer(const char* text, uint8_t* buffer);
