#pragma once
// The AIL 3 sound driver interface the 1995 sound code was written against, emulated: INI
// records, driver files (read and their signature tested, never run), preferences, SAMPLE
// and SEQUENCE handles. The sound itself goes to SDL2_mixer through the mixer back end.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// SAMPLE and SEQUENCE states.
enum AilStatus : uint32_t {
  kAilFree = 1,
  kAilDone = 2,
  kAilPlaying = 4,
  kAilStopped = 8,
};

// What DIG.INI or MDI.INI names: the driver file (and its full path), the device, and the
// port values.
struct AilIniRecord {
  std::string driverName;
  std::string driverPath;
  std::string device;
  int32_t io = -1;
  int32_t irq = -1;
  int32_t dma8 = -1;
  int32_t dma16 = -1;
};

// The port values a driver is installed with.
struct AilIoParameters {
  int32_t io = -1;
  int32_t irq = -1;
  int32_t dma8 = -1;
  int32_t dma16 = -1;
};

enum class AilDriverKind : uint8_t { Digital, Music };

// One installed driver file: its image, kind (from the signature), slot, and the descriptor
// the emulated driver function 0x300 fills.
struct AilDriver {
  std::vector<uint8_t> image;
  AilDriverKind kind = AilDriverKind::Digital;
  int slot = -1;
  bool initialised = false;
  uint32_t descriptorVersion = 0;
  std::string deviceName;
  AilIoParameters io;
};

struct AilDigitalDriver;

// One digital sample handle. `status` is shared with the mixer's callback thread; the other
// fields are changed on the main thread and by the ramp tick, both under SoundLock().
struct SAMPLE {
  std::atomic<uint32_t> status{kAilFree};
  AilDigitalDriver* driver = nullptr;
  // The PCM bytes inside the sound bank.
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  uint32_t position = 0;
  // 0 mono 8-bit, 1 mono 16-bit, 2 stereo 8-bit, 3 stereo 16-bit; flags 1 for 16-bit.
  int32_t type = 0;
  int32_t flags = 0;
  int32_t playbackRate = 11025;
  int32_t volume = 127;
  int32_t pan = 0;
  int32_t loopCount = 1;
  int channel = -1;  // the mixer channel, -1 none
  // The first block of a VOC image (accepted, never prepared for playing).
  const uint8_t* vocBlock = nullptr;
  // The game's own fields.
  int16_t soundNumber = 0;
  uint16_t ownerKey = 0;
  int32_t rampTarget = 0;
  int32_t rampDirection = 0;
  uint8_t rampOn = 0;
  int16_t stopKey = 0;
  // The converted buffer in the device format and what it was built from.
  std::vector<uint8_t> hqBuffer;
  std::array<uint8_t, 100> hqSignature{};
  size_t hqSignatureLength = 0;
  const uint8_t* hqSource = nullptr;
  uint32_t hqSourceLength = 0;
  int32_t hqSourceType = -1;
  bool hqFixSpeed = false;
  bool hqDevice16 = false;
  // Set by the first form of the channel-finished callback: the main thread clears the
  // game fields before it next reads them.
  std::atomic<bool> detachPending{false};
};

// The digital driver: its driver record, the output format and the SAMPLE records.
struct AilDigitalDriver {
  AilDriver* driver = nullptr;
  bool stereo = false;
  bool sixteenBit = false;
  int32_t bufferSize = 0;
  int sampleCount = 0;
  std::unique_ptr<SAMPLE[]> samples;
};

// One music sequence handle.
struct SEQUENCE {
  std::atomic<uint32_t> status{kAilFree};
  void (*triggerCallback)(SEQUENCE*, int32_t, int32_t) = nullptr;
  int32_t volume = 127;
  int32_t playState = 0;
  int32_t track = 0;  // the track number given to AIL_init_sequence
  std::array<uint8_t, 16> channelMap{};
};

struct AilMusicDriver {
  AilDriver* driver = nullptr;
  int32_t serviceRate = 0;
  int sequenceCount = 0;
  std::unique_ptr<SEQUENCE[]> sequences;
  int resetMessagesSent = 0;  // controller and program resets sent to the 16 channels
};

inline constexpr int kAilDriverSlots = 16;
inline constexpr int kAilPreferences = 21;

// --- Emulated AIL calls --------------------------------------------------------------
bool AIL_API_read_INI(AilIniRecord* record, const char* path);
// 0 installed, 1 INI not readable, 2 driver failed.
int AIL_install_DIG_INI(const char* iniPath, AilDigitalDriver** driver);
int AIL_install_MDI_INI(const char* iniPath, AilMusicDriver** driver);
AilDigitalDriver* AIL_install_DIG_driver_file(const char* path, const AilIoParameters& io);
AilMusicDriver* AIL_install_MDI_driver_file(const char* path, const AilIoParameters& io);
AilDriver* AIL_install_driver(const uint8_t* image, size_t size);
void AIL_uninstall_driver(AilDriver* driver);
void AIL_uninstall_DIG_driver(AilDigitalDriver* driver);
void AIL_uninstall_MDI_driver(AilMusicDriver* driver);
int32_t AIL_call_driver(AilDriver* driver, int32_t function);
uint32_t AIL_get_real_vect(uint32_t vector);
void AIL_set_real_vect(uint32_t vector, uint32_t value);
void AIL_restore_USE16_ISR(int32_t irq);
void AIL_set_preference(int index, int32_t value);
void AIL_set_GTL_filename_prefix(const char* prefix);
void AIL_shutdown();

SAMPLE* AIL_allocate_sample_handle(AilDigitalDriver* driver);
void AIL_release_sample_handle(SAMPLE* sample);
void AIL_init_sample(SAMPLE* sample);
// `extent` is how many bytes from `image` may be read (the rest of the bank's data).
bool AIL_set_sample_file(SAMPLE* sample, const uint8_t* image, size_t extent, int32_t block);
void AIL_set_sample_type(SAMPLE* sample, int32_t type, int32_t flags);
void AIL_set_sample_playback_rate(SAMPLE* sample, int32_t rate);
void AIL_set_sample_pan(SAMPLE* sample, int32_t pan);
void AIL_set_sample_loop_count(SAMPLE* sample, int32_t loops);
void AIL_set_sample_volume(SAMPLE* sample, int32_t volume);
void AIL_set_sample_user_data(SAMPLE* sample, uint32_t index, int32_t value);
void AIL_start_sample(SAMPLE* sample);
void AIL_end_sample(SAMPLE* sample);

SEQUENCE* AIL_allocate_sequence_handle(AilMusicDriver* driver);
int32_t AIL_init_sequence(SEQUENCE* sequence, const uint8_t* xmiImage, int32_t track);
void AIL_register_trigger_callback(SEQUENCE* sequence,
                                   void (*callback)(SEQUENCE*, int32_t, int32_t));
void AIL_start_sequence(SEQUENCE* sequence);
void AIL_stop_sequence(SEQUENCE* sequence);
void AIL_resume_sequence(SEQUENCE* sequence);
void AIL_end_sequence(SEQUENCE* sequence);
uint32_t AIL_sequence_status(const SEQUENCE* sequence);
void AIL_send_channel_voice_message(AilMusicDriver* driver, SEQUENCE* sequence, int32_t status,
                                    int32_t data1, int32_t data2);
int32_t AIL_MDI_driver_type(const AilMusicDriver* driver);
void AIL_delay(int32_t ticks);

// --- The emulation's state -----------------------------------------------------------
extern std::array<int32_t, kAilPreferences> AilPreferences;
extern std::array<std::unique_ptr<AilDriver>, kAilDriverSlots> AilDriverSlots;
extern std::string AilGtlPrefix;
// The drivers the sound start-up installed (null when none).
extern AilDigitalDriver* DigitalDriver;
extern AilMusicDriver* MusicDriver;
// The game's one sequence handle.
extern SEQUENCE* MusicSequence;
// The INI records the start-up read.
extern AilIniRecord DigitalIni;
extern AilIniRecord MusicIni;
// The SAMPLE handles the game allocated: SAMPLE i plays on mixer channel i.
extern std::vector<SAMPLE*> GameSamples;
// Output rate of the final quality code (11,025, 22,050 or 44,100) and its 16-bit flag.
extern int32_t SoundOutputRate;
extern bool SoundOutput16Bit;
// The sound folders the start-up set: game sound, music sound.
extern std::string SoundFolder;
extern std::string MusicSoundFolder;
// The AWE32 bank was found when its driver was chosen.
extern bool Awe32BankLoaded;
// The emulated DOS environment: NAME=value strings, null-terminated.
extern const char* const DosEnvironmentTable[7];

// The mixer channel count N the sound layer works with: maxSimultaniousSounds, at least 10,
// at most kMaxSampleChannels.
int SampleChannelCount();
inline constexpr int kMaxSampleChannels = 256;

// Puts every record of the emulation and of the sound start-up back to the process start
// (drivers freed, timers of the sound layer released). For tests and the harness.
void ResetSoundForTests();
