/*
 * Emulates a sound driver library inside the process. Driver files are read into slots after their
 * 7-byte signature is checked, then wrapped in digital or music records, and the game allocates
 * sample and sequence handles from the arrays in those records. Installation runs AIL_API_read_INI
 * (which picks a fixed driver file by the INI name's suffix), then InstallDriverFile, then the DIG
 * or MDI wrapper. Uninstalling reverses this and clears the globals that point into the freed
 * records. Samples reach the mixer through SOUND_start_sample and stop through HaltSampleChannel,
 * and sequences drive the music-track player. AIL_shutdown releases the timers before the drivers.
 */
#include "engine/platform/ail_emulation.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>

#include "engine/platform/audio_sync.h"
#include "engine/platform/game_sound.h"
#include "engine/platform/game_ticks.h"
#include "engine/platform/mixer_back_end.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_state.h"

std::array<int32_t, kAilPreferences> AilPreferences{};
// Each driver stores its own slot index, and AIL_uninstall_driver acts only when that slot holds
// the same pointer.
std::array<std::unique_ptr<AilDriver>, kAilDriverSlots> AilDriverSlots;
std::string AilGtlPrefix;
AilDigitalDriver* DigitalDriver = nullptr;
AilMusicDriver* MusicDriver = nullptr;
SEQUENCE* MusicSequence = nullptr;
AilIniRecord DigitalIni;
AilIniRecord MusicIni;
// Guarded by SoundLock in StopSamplesOf, where the entries pointing at a driver's SAMPLEs are
// erased before those SAMPLEs are freed.
std::vector<SAMPLE*> GameSamples;
int32_t SoundOutputRate = 22050;
bool SoundOutput16Bit = false;
std::string SoundFolder;
std::string MusicSoundFolder;
bool Awe32BankLoaded = false;

// A null entry ends the table, so six strings are usable.
const char* const DosEnvironmentTable[7] = {
    "PATH=Z:\\",           "COMSPEC=Z:\\COMMAND.COM",  "PROMPT=$P$G", "BLASTER=A220 I7 D1 H5 T6",
    "AIL_DEBUG=sound.dbg", "AIL_SYS_DEBUG=soundd.dbg", nullptr};

// The configured count is held to 10..kMaxSampleChannels; a setting of 4 gives 10.
int SampleChannelCount() {
  return std::clamp(ConfigGlobals.SoundChannelCount, 10, kMaxSampleChannels);
}

namespace {

constexpr int32_t kDriverVersion = 0x20001;
constexpr size_t kDriverFileLimit = 16u << 20;

// The digital and music driver records that wrap an installed driver (owned here; the
// driver itself sits in its slot).
std::unique_ptr<AilDigitalDriver> DigitalDriverOwner[kAilDriverSlots];
std::unique_ptr<AilMusicDriver> MusicDriverOwner[kAilDriverSlots];
// AIL_set_real_vect ignores the vector number, so get returns the last value set for any number.
uint32_t StoredVector = 0;

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

void FillIni(AilIniRecord* record, const char* driver, const char* device) {
  record->driverName = driver;
  // The driver file is looked up in the SOUND folder of the resolved game folder.
  record->driverPath = ResolveDataPath(FindDataFileIn(ResolvedGameFolder, "SOUND", driver));
  record->device = device;
  // Parsed from fixed strings: io becomes 0x220, and irq and both DMA values become -1.
  record->io = int32_t(std::strtol("220h", nullptr, 16));
  record->irq = std::atoi("-1");
  record->dma8 = std::atoi("-1");
  record->dma16 = std::atoi("-1");
}

// Reads the whole file, failing when it is empty or above kDriverFileLimit, and installs it in a
// free slot. The driver is uninstalled again when its signature kind differs from wanted, so a
// file of the wrong kind leaves no slot taken. The 0x305 call is what sets initialised.
AilDriver* InstallDriverFile(const char* path, AilDriverKind wanted) {
  std::vector<uint8_t> image;
  if (!ReadWholeFile(path, image, kDriverFileLimit) || image.empty()) {
    return nullptr;
  }
  AilDriver* driver = AIL_install_driver(image.data(), image.size());
  if (driver == nullptr) {
    return nullptr;
  }
  if (driver->kind != wanted) {
    AIL_uninstall_driver(driver);
    return nullptr;
  }
  AIL_call_driver(driver, 0x304);  // detection: always found
  AIL_call_driver(driver, 0x305);  // initialisation
  return driver;
}

// Only samples holding a channel (>= 0) are halted. Then, under SoundLock, every GameSamples entry
// whose driver is this one is erased, so nothing keeps a pointer into the array about to be freed.
void StopSamplesOf(AilDigitalDriver* digital) {
  for (int i = 0; i < digital->sampleCount; ++i) {
    SAMPLE& sample = digital->samples[i];
    if (sample.channel >= 0) {
      HaltSampleChannel(&sample);
    }
  }
  const std::lock_guard lock(SoundLock());
  std::erase_if(GameSamples, [digital](SAMPLE* s) { return s->driver == digital; });
}

}  // namespace

// The record is reset first, so a false return leaves defaults. Matching is on the suffix only and
// is case-sensitive, and a null path counts as empty and fails.
bool AIL_API_read_INI(AilIniRecord* record, const char* path) {
  *record = AilIniRecord{};
  const std::string_view name = path != nullptr ? path : "";
  if (EndsWith(name, "DIG.INI")) {
    FillIni(record, "SB16.DIG", "Creative Labs Sound Blaster 16 or AWE32");
    return true;
  }
  if (EndsWith(name, "MDI.INI")) {
    FillIni(record, "SBPRO2.MDI", "Creative Labs Sound Blaster(TM) 16");
    return true;
  }
  return false;
}

// Returns 0 when installed, 1 when the path names neither INI, and 2 when the driver file could
// not be installed.
int AIL_install_DIG_INI(const char* iniPath, AilDigitalDriver** driver) {
  AilIniRecord record;
  if (!AIL_API_read_INI(&record, iniPath)) {
    return 1;
  }
  *driver = AIL_install_DIG_driver_file(record.driverPath.c_str(),
                                        {record.io, record.irq, record.dma8, record.dma16});
  return *driver != nullptr ? 0 : 2;
}

// Same return codes as AIL_install_DIG_INI.
int AIL_install_MDI_INI(const char* iniPath, AilMusicDriver** driver) {
  AilIniRecord record;
  if (!AIL_API_read_INI(&record, iniPath)) {
    return 1;
  }
  *driver = AIL_install_MDI_driver_file(record.driverPath.c_str(),
                                        {record.io, record.irq, record.dma8, record.dma16});
  return *driver != nullptr ? 0 : 2;
}

AilDriver* AIL_install_driver(const uint8_t* image, size_t size) {
  // mend: a file shorter than the signature was compared past its end.
  if (image == nullptr || size < 7) {
    return nullptr;
  }
  const char* text = reinterpret_cast<const char*>(image);
  AilDriverKind kind;
  // Only the first 7 bytes are compared, ignoring case, and they alone decide the kind.
  if (strncasecmp(text, "AIL3DIG", 7) == 0) {
    kind = AilDriverKind::Digital;
  } else if (strncasecmp(text, "AIL3MDI", 7) == 0) {
    kind = AilDriverKind::Music;
  } else {
    return nullptr;
  }
  // The first free slot wins; with every slot taken the call returns nullptr and keeps no copy.
  // The 0x300 call fills the default port values.
  for (int slot = 0; slot < kAilDriverSlots; ++slot) {
    if (!AilDriverSlots[slot]) {
      auto driver = std::make_unique<AilDriver>();
      driver->image.assign(image, image + size);
      driver->kind = kind;
      driver->slot = slot;
      AilDriverSlots[slot] = std::move(driver);
      AIL_call_driver(AilDriverSlots[slot].get(), 0x300);
      return AilDriverSlots[slot].get();
    }
  }
  return nullptr;
}

// Returns without effect unless the slot named by driver->slot holds this exact pointer.
void AIL_uninstall_driver(AilDriver* driver) {
  if (driver == nullptr || driver->slot < 0 || driver->slot >= kAilDriverSlots ||
      AilDriverSlots[driver->slot].get() != driver) {
    return;
  }
  const int slot = driver->slot;
  // The 0x306 call is made only for a driver that reached the 0x305 initialisation.
  if (driver->initialised) {
    AIL_call_driver(driver, 0x306);
  }
  if (AilDigitalDriver* digital = DigitalDriverOwner[slot].get()) {
    // mend: the SAMPLE records go with the driver; a channel still playing one would mark
    // freed memory done when it ends.
    StopSamplesOf(digital);
    if (DigitalDriver == digital) {
      DigitalDriver = nullptr;
    }
    DigitalDriverOwner[slot].reset();
  }
  if (AilMusicDriver* music = MusicDriverOwner[slot].get()) {
    if (MusicDriver == music) {
      MusicDriver = nullptr;
    }
    // MusicSequence is cleared when it points inside this driver's sequence array, because that
    // array goes with the record.
    if (MusicSequence != nullptr && MusicSequence >= music->sequences.get() &&
        MusicSequence < music->sequences.get() + music->sequenceCount) {
      MusicSequence = nullptr;
    }
    MusicDriverOwner[slot].reset();
  }
  // The slot goes last, after the wrapper records that refer to it.
  AilDriverSlots[slot].reset();
}

// Goes through the slot driver, so the wrapper record passed in is freed as well and must not be
// used afterwards.
void AIL_uninstall_DIG_driver(AilDigitalDriver* driver) {
  if (driver != nullptr) {
    AIL_uninstall_driver(driver->driver);
  }
}

void AIL_uninstall_MDI_driver(AilMusicDriver* driver) {
  if (driver != nullptr) {
    AIL_uninstall_driver(driver->driver);
  }
}

// A null driver gives 0, and 0x301 gives kDriverVersion. Every other function returns 1, and only
// 0x300, 0x305 and 0x306 change state.
int32_t AIL_call_driver(AilDriver* driver, int32_t function) {
  if (driver == nullptr) {
    return 0;
  }
  switch (function) {
    case 0x300:  // the descriptor's default port values (those of the BLASTER entry)
      driver->io = {0x220, 7, 1, 5};
      driver->descriptorVersion = 0;
      break;
    case 0x301:
      return kDriverVersion;
    case 0x305:
      driver->initialised = true;
      break;
    case 0x306:
      driver->initialised = false;
      break;
    default:
      break;
  }
  return 1;
}

uint32_t AIL_get_real_vect(uint32_t) { return StoredVector; }
void AIL_set_real_vect(uint32_t, uint32_t value) { StoredVector = value; }
void AIL_restore_USE16_ISR(int32_t) {}

// An index outside 0..kAilPreferences-1 is dropped silently.
void AIL_set_preference(int index, int32_t value) {
  if (index >= 0 && index < kAilPreferences) {
    AilPreferences[index] = value;
  }
}

void AIL_set_GTL_filename_prefix(const char* prefix) {
  // Null counts as empty; the same text goes to both AilGtlPrefix and GtlFilePrefix.
  AilGtlPrefix = prefix != nullptr ? prefix : "";
  GtlFilePrefix = AilGtlPrefix;
}

AilDigitalDriver* AIL_install_DIG_driver_file(const char* path, const AilIoParameters& io) {
  AilDriver* driver = InstallDriverFile(path, AilDriverKind::Digital);
  if (driver == nullptr) {
    return nullptr;
  }
  // The port values are kept as given here, unlike the MDI path, which replaces values below 1.
  driver->io = io;
  auto digital = std::make_unique<AilDigitalDriver>();
  digital->driver = driver;
  digital->stereo = AilPreferences[7] != 0;
  digital->sixteenBit = AilPreferences[8] != 0;
  digital->bufferSize = 2048;
  // Preference 4, held to 0..kMaxSampleChannels+1, sets the number of SAMPLEs. Each SAMPLE gets a
  // back-pointer, which StopSamplesOf and AIL_init_sample's pan rely on.
  digital->sampleCount = std::clamp(AilPreferences[4], 0, kMaxSampleChannels + 1);
  digital->samples = std::make_unique<SAMPLE[]>(size_t(digital->sampleCount));
  for (int i = 0; i < digital->sampleCount; ++i) {
    digital->samples[i].driver = digital.get();
  }
  DigitalDriverOwner[driver->slot] = std::move(digital);
  return DigitalDriverOwner[driver->slot].get();
}

AilMusicDriver* AIL_install_MDI_driver_file(const char* path, const AilIoParameters& io) {
  AilDriver* driver = InstallDriverFile(path, AilDriverKind::Music);
  if (driver == nullptr) {
    return nullptr;
  }
  // Values below 1 are replaced: io falls back to 0x220 and the rest to -1, so irq 0 becomes -1.
  driver->io = {io.io < 1 ? 0x220 : io.io, io.irq < 1 ? -1 : io.irq, io.dma8 < 1 ? -1 : io.dma8,
                io.dma16 < 1 ? -1 : io.dma16};
  auto music = std::make_unique<AilMusicDriver>();
  music->driver = driver;
  // The sequence count is preference 12 held to 0..64; the service rate takes preference 11
  // unclamped.
  music->sequenceCount = std::clamp(AilPreferences[12], 0, 64);
  music->sequences = std::make_unique<SEQUENCE[]>(size_t(music->sequenceCount));
  music->serviceRate = AilPreferences[11];
  // Every MIDI channel gets its controller and program reset; a pause after each fourth.
  for (int channel = 0; channel < 16; ++channel) {
    // Only a count is kept: 16 channels add 32. AIL_delay runs after channels 3, 7, 11 and 15,
    // four sleeps of about 3 ms each.
    music->resetMessagesSent += 2;
    if (channel % 4 == 3) {
      AIL_delay(1);
    }
  }
  MusicDriverOwner[driver->slot] = std::move(music);
  return MusicDriverOwner[driver->slot].get();
}

void AIL_shutdown() {
  // The timers go first: the ramp tick walks the SAMPLEs the drivers take with them.
  ForgetRampTimer();
  AIL_release_all_timers();
  // Highest slot first; empty slots pass a null pointer, which AIL_uninstall_driver ignores.
  for (int slot = kAilDriverSlots - 1; slot >= 0; --slot) {
    AIL_uninstall_driver(AilDriverSlots[slot].get());
  }
}

// The first free record is reset to done and returned; nullptr when every record is taken or the
// count is 0.
SAMPLE* AIL_allocate_sample_handle(AilDigitalDriver* driver) {
  if (driver == nullptr) {
    return nullptr;
  }
  for (int i = 0; i < driver->sampleCount; ++i) {
    SAMPLE& sample = driver->samples[i];
    if (sample.status.load() == kAilFree) {
      AIL_init_sample(&sample);
      return &sample;
    }
  }
  return nullptr;
}

void AIL_release_sample_handle(SAMPLE* sample) {
  if (sample != nullptr) {
    AIL_end_sample(sample);
    // The sample is ended before it is marked free, so a playing one is halted before it can be
    // handed out again.
    sample->status = kAilFree;
  }
}

void AIL_init_sample(SAMPLE* sample) {
  if (sample == nullptr) {
    return;
  }
  // Done, not free: the handle stays allocated. Rate 11025, volume from preference 5, and pan 64
  // on a stereo driver, 0 otherwise.
  sample->status = kAilDone;
  sample->data = nullptr;
  sample->length = 0;
  sample->position = 0;
  sample->vocBlock = nullptr;
  sample->loopCount = 1;
  sample->type = 0;
  sample->flags = 0;
  sample->playbackRate = 11025;
  sample->volume = AilPreferences[5];
  sample->pan = sample->driver != nullptr && sample->driver->stereo ? 64 : 0;
}

namespace {

// The bytes are assembled one by one, so any alignment works.
uint16_t U16At(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32At(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// mend: the chunk walk stays inside the image's extent; "fmt " must be whole and come
// before "data", "data" must lie inside, and only 1-2 channels of 8 or 16 bits are taken.
bool SetWaveFile(SAMPLE* sample, const uint8_t* image, size_t extent) {
  // Offset 12 skips the RIFF ID, size and WAVE tag.
  size_t at = 12;
  bool haveFormat = false;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t bits = 0;
  // at <= extent is tested first so the subtraction cannot wrap; the walk ends when less than a
  // chunk header remains.
  while (at <= extent && extent - at >= 8) {
    const uint8_t* chunk = image + at;
    const uint32_t size = U32At(chunk + 4);
    // room is the space after this chunk's 8-byte header; a "fmt " or "data" chunk larger than
    // that is refused.
    const size_t room = extent - at - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || size > room) {
        return false;
      }
      // The body starts at chunk+8: channels at body+2, rate at body+4, bits per sample at
      // body+14.
      channels = U16At(chunk + 10);
      rate = U32At(chunk + 12);
      bits = U16At(chunk + 22);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat || size > room || (channels != 1 && channels != 2) ||
          (bits != 8 && bits != 16)) {
        return false;
      }
      // Bit 1 marks stereo and bit 0 marks 16-bit: stereo 16-bit gives 3 and mono 8-bit gives 0.
      const int32_t type = (channels == 2 ? 2 : 0) + (bits == 16 ? 1 : 0);
      AIL_set_sample_type(sample, type, bits == 16 ? 1 : 0);
      AIL_set_sample_playback_rate(sample, int32_t(std::min<uint32_t>(rate, INT32_MAX)));
      // The sample points into the caller's image rather than copying it, so the image must
      // outlive playback.
      sample->data = chunk + 8;
      sample->length = size;
      sample->position = 0;
      BuildHqBuffer(sample);
      return true;
    }
    // Odd sizes are padded to even. The sum is taken in 64 bits so a size near 4 GiB cannot wrap;
    // at 12, size 5 gives 26.
    const uint64_t next = uint64_t(at) + 8 + size + (size & 1u);
    if (next > extent) {
      return false;
    }
    at = size_t(next);
  }
  return false;
}

}  // namespace

bool AIL_set_sample_file(SAMPLE* sample, const uint8_t* image, size_t extent, int32_t) {
  if (sample == nullptr || image == nullptr) {
    return false;
  }
  // On this signature only the block pointer is set, from the 16-bit offset at bytes 20-21; the
  // type and rate keep what AIL_init_sample set.
  if (extent >= 8 && std::memcmp(image, "Creative", 8) == 0) {
    // mend: the header size is read only when it is there, and the block must lie inside.
    if (extent < 22 || U16At(image + 20) >= extent) {
      return false;
    }
    sample->vocBlock = image + U16At(image + 20);
    return true;
  }
  // Only the WAVE tag at offset 8 is tested; the first four bytes are not.
  if (extent >= 12 && std::memcmp(image + 8, "WAVE", 4) == 0) {
    return SetWaveFile(sample, image, extent);
  }
  return false;
}

void AIL_set_sample_type(SAMPLE* sample, int32_t type, int32_t flags) {
  if (sample != nullptr) {
    sample->type = type;
    sample->flags = flags;
  }
}

void AIL_set_sample_playback_rate(SAMPLE* sample, int32_t rate) {
  if (sample != nullptr) {
    sample->playbackRate = rate;
  }
}

void AIL_set_sample_pan(SAMPLE* sample, int32_t pan) {
  if (sample != nullptr) {
    sample->pan = pan;
  }
}

void AIL_set_sample_loop_count(SAMPLE* sample, int32_t loops) {
  if (sample != nullptr) {
    sample->loopCount = loops;
  }
}

void AIL_set_sample_volume(SAMPLE* sample, int32_t volume) {
  if (sample != nullptr) {
    sample->volume = volume;
  }
}

// The user data is not kept.
void AIL_set_sample_user_data(SAMPLE*, uint32_t, int32_t) {}

void AIL_start_sample(SAMPLE* sample) {
  // A free handle cannot be started.
  if (sample == nullptr || sample->status.load() == kAilFree) {
    return;
  }
  // The mixer re-reads the chunk record at each loop and offers no lock: a playing channel
  // is halted before its record is rewritten.
  if (!UnderHarness && sample->channel >= 0 && Mixer().Playing(sample->channel)) {
    Mixer().HaltChannel(sample->channel);
  }
  // The status is set to playing before SOUND_start_sample runs.
  sample->status = kAilPlaying;
  SOUND_start_sample(sample);
}

void AIL_end_sample(SAMPLE* sample) {
  if (sample == nullptr) {
    return;
  }
  const uint32_t status = sample->status.load();
  // A free or done sample has nothing to halt, so ending one twice does nothing.
  if (status == kAilFree || status == kAilDone) {
    return;
  }
  // The status is set to done before the channel is halted.
  sample->status = kAilDone;
  HaltSampleChannel(sample);
}

SEQUENCE* AIL_allocate_sequence_handle(AilMusicDriver* driver) {
  if (driver == nullptr) {
    return nullptr;
  }
  for (int i = 0; i < driver->sequenceCount; ++i) {
    SEQUENCE& sequence = driver->sequences[i];
    if (sequence.status.load() == kAilFree) {
      sequence.status = kAilDone;
      sequence.channelMap = {};
      // The map starts as identity: channel c maps to c.
      for (int c = 0; c < 16; ++c) {
        sequence.channelMap[c] = uint8_t(c);
      }
      return &sequence;
    }
  }
  return nullptr;
}

// The image pointer is ignored and the returned value is always 1. Tracks are 1-based, since track
// 1 loads index 0.
int32_t AIL_init_sequence(SEQUENCE* sequence, const uint8_t*, int32_t track) {
  if (sequence == nullptr) {
    return 0;
  }
  sequence->volume = AilPreferences[13];
  sequence->playState = 0;
  sequence->track = track;
  LoadMusicTrack(track - 1);
  return 1;
}

void AIL_register_trigger_callback(SEQUENCE* sequence,
                                   void (*callback)(SEQUENCE*, int32_t, int32_t)) {
  if (sequence != nullptr) {
    sequence->triggerCallback = callback;
  }
}

void AIL_start_sequence(SEQUENCE* sequence) {
  if (sequence == nullptr || sequence->status.load() == kAilFree) {
    return;
  }
  // This acts only on a playing sequence, so a restart pauses current playback before the track
  // changes.
  AIL_stop_sequence(sequence);
  PlayMusicTrack(sequence->track - 1);
  sequence->status = kAilPlaying;
}

void AIL_stop_sequence(SEQUENCE* sequence) {
  // Stop moves playing to stopped, and resume moves only stopped back to playing.
  if (sequence == nullptr || sequence->status.load() != kAilPlaying) {
    return;
  }
  sequence->status = kAilStopped;
  if (!UnderHarness) {
    PauseMusicPlayback();
  }
}

void AIL_resume_sequence(SEQUENCE* sequence) {
  if (sequence == nullptr || sequence->status.load() != kAilStopped) {
    return;
  }
  sequence->status = kAilPlaying;
  if (!UnderHarness) {
    ResumeMusicPlayback();
  }
}

void AIL_end_sequence(SEQUENCE* sequence) {
  if (sequence == nullptr || sequence->status.load() == kAilFree) {
    return;
  }
  // The handle stays allocated as done; the playback is halted as well as paused.
  AIL_stop_sequence(sequence);
  sequence->status = kAilDone;
  if (!UnderHarness) {
    HaltMusicPlayback();
  }
}

uint32_t AIL_sequence_status(const SEQUENCE* sequence) {
  // A null sequence reads as status 0.
  return sequence != nullptr ? sequence->status.load() : 0;
}

void AIL_send_channel_voice_message(AilMusicDriver*, SEQUENCE*, int32_t, int32_t, int32_t) {}

int32_t AIL_MDI_driver_type(const AilMusicDriver* driver) {
  // Type 3 needs descriptorVersion of at least 274 and one of the two device names; everything
  // else gives 2.
  if (driver != nullptr && driver->driver != nullptr && driver->driver->descriptorVersion >= 274 &&
      (driver->driver->deviceName == "Tandy 3-voice music" ||
       driver->driver->deviceName == "IBM internal speaker music")) {
    return 3;
  }
  return 2;
}

// The argument is ignored: each call sleeps about 3 ms.
void AIL_delay(int32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }
