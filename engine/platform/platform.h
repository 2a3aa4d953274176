#pragma once
// What the game shell uses of the platform layer: window, input, ticks and sound.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/platform/game_ticks.h"
#include "engine/platform/platform_state.h"

// The file-name prefix of the timbre library ("<prefix>.OPL"); the music start-up may
// replace it.
extern std::string GtlFilePrefix;

// The presenter keeps the game's aspect ratio inside the window when set.
extern bool PresenterKeepAspectRatio;

// Opens SDL, the audio device, the joystick, the window, renderer, surfaces and debug fonts.
// Runs once; later calls return at once until ShutdownPlatform.
void InitPlatform(int windowWidth, int windowHeight, int gameWidth, int gameHeight,
                  bool maintainAspectRatio, int displayIndex);
// The same with the six values of ConfigGlobals.
void InitPlatform();
// The pointer space of the input layer (the game size) and the pointer's rest position.
void SetPointerRest(int gameWidth, int gameHeight, int restX, int restY);
// The 1995 console text, shown on the on-screen debug text.
void DebugTextToScreen(const char* text);
// Draws `text` with the 16 x 16 debug font into an 8-bit buffer of the display size.
void DebugTextToBuffer(const char* text, uint8_t* buffer);
// Clears the 128-entry key state.
void ClearKeyState();
// Shows one frame of the 8-bit buffer (display width x height bytes); null re-presents.
void PresentFrame(const uint8_t* buffer);
// How many frames PresentFrame has put into the window since the process started.
uint64_t PresentedFrameCount();
// Reads the window's events without showing anything, so a frame that is not shown still
// answers keys and the close box; nothing before the platform starts or under the harness.
void PumpWindowEvents();
// Moves the pointer to a position in pointer space and makes it the pad's rest position.
void WarpPointer(int x, int y);
// The DOS key code (scan code << 8 | ASCII) of an SDL scancode in the current scene.
uint16_t ScancodeToDosKey(uint16_t scancode);

// Sound start-up; also starts the game-tick source.
void InitSound();
// The two halves of the sound start-up, in this order (InitSound calls them).
void InitDigitalSound();
void InitMusic();
// Ends the music: the sequence, the bank and the music driver; music off.
void ShutdownMusic();
// The sound-quality code (800, 811, 822, 1611, 1622, 1644; 0 no digital sound): it selects
// the SOUND.DAT column and the output rate.
extern uint16_t SoundQualityCode;
// The music driver letter ('f' FM, 'g' General MIDI, 'r' MT-32, 'w' AWE32): the MUSIC.DAT
// column.
extern char MusicDriverLetter;
// The music bank the game keeps (LoadMusicBank at start-up; the "music2" word makes it 1).
extern uint8_t MusicBankNumber;
// Set while the music driver and bank are installed.
extern uint8_t MusicInstalled;

// Plays sound `sound` of the bank on a SAMPLE: owner key, volume 0..127, pan 0..127 (64
// centre), rate in percent, loops (-1 endless, 0 once, n extra), mode 1 any free SAMPLE,
// 2 unless this key's sound plays, 3 reuse this key's SAMPLE of the sound.
void PlaySample_8F100(uint16_t key, int16_t sound, int16_t volume, int16_t pan, uint16_t rate,
                      int8_t loops, uint8_t mode);
// The master volume of every sample channel (0..127).
void SetDigitalVolume(int16_t volume);
// Ramps the volume of the unowned SAMPLE playing `sound` toward `target`, one step at
// speed x 30 Hz; the fourth argument is not read.
void RampSampleVolume(int16_t sound, int16_t target, int16_t speed, int16_t unused);
// Ends the unowned SAMPLE that plays `sound`.
void StopSound(int16_t sound);
// Ends every SAMPLE and the volume ramps.
void StopAllSamples();
// Collects a sound at a thing for this frame (thing 0: no source); `player` the local
// player's slot, -1 every player.
void RequestThingSound(uint16_t thing, int16_t player, int16_t sound);
// A test's observer of every RequestThingSound call, sound on or off (empty: none); returns
// the observer it replaces.
using ThingSoundObserver = std::function<void(uint16_t thing, int16_t player, int16_t sound)>;
ThingSoundObserver SetThingSoundObserver(ThingSoundObserver observer);
// Plays the requests collected this frame with their 3D position, then clears them.
void UpdateSounds();
// Switches sound (1) or music (2) back on from the pause menu.
void SwitchSoundOn(uint8_t what);

// --- Of the music layer -----------------------------------------------------------
// Loads music bank `bank` of MUSIC.DAT (the driver letter's column) and loads every track:
// false when loaded, true when it failed.
bool LoadMusicBank(uint8_t bank);
// Fills music-table entry `index` (track - 1) from the bank's XMI image or the OGG folder;
// AIL_init_sequence calls it.
void LoadMusicTrack(int index);
// Plays entry `index` looped and starts the danger layer; AIL_start_sequence calls it.
void PlayMusicTrack(int index);
// The game's request to play music track `track` (1-based) at `volume` (0..127).
void StartMusic(uint32_t track, int volume);
void StopMusic();
// What the sequence calls do to the mixer's music: stop pauses, resume resumes, end halts;
// each also reaches the danger layer's channel.
void PauseMusicPlayback();
void ResumeMusicPlayback();
void HaltMusicPlayback();
// Frees the music bank and its music objects (the music shutdown).
void ForgetMusicBank();
// Loads sound-effect bank `bank` of SOUND.DAT (0 day, 1 night, 2 cave): false when the
// bank is in memory, true when it could not be loaded.
bool LoadSoundBank(uint8_t bank);
// Fills the table of what the floors below call of the platform layer (PlatformServices);
// the game's start-up runs it.
void InstallPlatformServices();
// Copies the digital-sound and music enable flags into their option flags.
void CopySoundEnableFlagsToOptions();
// The shutdown steps of the sound layer: the tick source released, music shut down,
// samples stopped and the driver shut down, the enable flags cleared.
void ShutdownSound();
// Halts the CD-audio channel and frees the track's chunk; false when the halt failed.
// Nothing (true) without CD audio.
bool StopCdTrack();
// Marks CD audio unavailable (the shutdown and a start-up without sound or music).
void MarkCdAudioUnavailable();
// Counts the CD-audio tracks; true (CD audio available) when there are any.
bool ProbeCdTracks();
// Frees the music slots, the danger-music chunk and the audio device (not under the harness).
void CloseAudio();
// Closes joystick and haptics, frees surfaces, texture, renderer and window; quits SDL.
void ShutdownPlatform();
// The debug text's cursor, saved and put back so a progress figure overwrites itself.
void SaveDebugTextCursor();
void RestoreDebugTextCursor();

// Of the mixer back end: sizes the per-channel effect table to `channels` sample channels.
void SizeChannelEffectTable(int channels);
// Of the mixer back end: SDL2_mixer's channel-finished callback.
void OnMixerChannelFinished(int channel);
// Of the music: frees the danger-music chunk (at the end of a level run).
void FreeDangerMusicChunk();

// How the platform layer meets the game's event bus, which the game shell owns: the shell
// installs the link when it makes the bus. Without it the platform hears no scene or
// resolution change and publishes no window size.
struct PlatformBusLink {
  // Subscribe a handler to Event<Scene> (type 0), Event<GameState> (type 3) and
  // Event<unsigned, unsigned> (type 2, the game resolution).
  std::function<void(std::function<void(int)>)> subscribeScene;
  std::function<void(std::function<void(int)>)> subscribeGameState;
  std::function<void(std::function<void(unsigned, unsigned)>)> subscribeResolution;
  // Publishes Event<int, int> (type 1): the window's new width and height.
  std::function<void(int, int)> publishWindowSize;
};
void SetPlatformBusLink(PlatformBusLink link);
const PlatformBusLink& CurrentPlatformBusLink();

// True while a recording is being played back inside the in-level loop; the shell's
// recorder installs it. The replay then supplies the pointer input (unless paused).
using ReplayActiveQuery = bool (*)();
void SetReplayActiveQuery(ReplayActiveQuery query);

// --- Music (MUSIC.DAT banks, XMI or OGG tracks, the danger layer) and CD-audio speech.

// 2 fades the danger layer in, 1 fades it out.
void FadeMusic(int target);
// Sets the music volume (0..127) as the player's choice: the playing and the remembered one.
void SetMusicVolume(int volume);

// CD-audio speech: plays `durationMs` of track `track` from `startMs` on the CD-audio
// channel; false when nothing plays.
bool PlayCdTrack(int track, int startMs, int durationMs);
// Entry `entry` of speech-cue set `set`; with `keepPalette` the level's palette keeps moving
// while the track loads.
void PlayCdCue(int set, int entry, bool keepPalette);
// A track segment in CD frames (75 a second), loaded with the palette kept moving.
void PlayCdSegment(int track, int startFrames, int durationFrames);
// Lowers sample and music volume to a third of the game's settings while speech plays.
void DuckForSpeech();
// The level's sound cues, once per frame: the objective announcement, the end of speech and
// the end-of-level speech and sounds.
void LevelSoundCues();

// --- What music and speech use of the sound-effect layer.

// The sound switches of the front end: digital sound available, music device present,
// music switched on, music driver installed.
struct SoundSwitches {
  bool digitalSound = false;
  bool musicDevice = false;
  bool musicOn = false;
  bool musicInstalled = false;
};
SoundSwitches CurrentSoundSwitches();

// --- What the level lifecycle uses of input and sound.

// Calls of the pointer-idle check (it holds the pointer still for its first 1,000 calls
// under --fix_mouse); the harness zeroes it per test.
extern int32_t PointerIdleCallCount;
// Music is on and enabled and a sequence is loaded (the level music can be chosen).
bool LevelMusicAvailable();
// The sound teardown after a level run: samples stopped, level music and CD channel
// stopped and freed, the cue timer released, volumes set from the game options.
void EndLevelSound();
// The volumes of the game options: the digital one, and the music's when music is
// installed, differs and is not under the harness (values above 127 are left alone).
void ApplyOptionVolumes();
// The input layer keeps the pointer off (--mouse_off).
extern uint8_t PointerOffFlag;
