// The emulated AIL calls: INI records, driver files and slots, SAMPLE and SEQUENCE
// lifecycles, and the WAVE and VOC images a SAMPLE takes.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/platform/music_fixtures.h"
#include "tests/platform/sound_fixture.h"
#include "tests/support/audio_files.h"

namespace {

TEST(AilCallsTest, IniRecordsComeFromTheFileNameAlone) {
  SoundTree tree;
  // The INI files' text is never read: a DIG.INI saying "None" still names SB16.DIG.
  tree.dir.Write("GLOAMRE/SOUND/DIG.INI", std::string("DRIVER\t\tNone\r\n"));
  struct Case {
    std::string path;
    bool read;
    const char* driver;
    const char* device;
  };
  // Only the end of the file name decides. "XMDI.INI" counts as MDI.INI, a missing folder does not
  // matter, and "DIG.INI.BAK" and other names are refused.
  for (const Case& c : {
           Case{tree.dir.str() + "/GLOAMRE/SOUND/DIG.INI", true, "SB16.DIG",
                "Creative Labs Sound Blaster 16 or AWE32"},
           Case{"missing/folder/MDI.INI", true, "SBPRO2.MDI", "Creative Labs Sound Blaster(TM) 16"},
           Case{"XMDI.INI", true, "SBPRO2.MDI", "Creative Labs Sound Blaster(TM) 16"},
           Case{"SOUND/OTHER.INI", false, "", ""},
           Case{"DIG.INI.BAK", false, "", ""},
       }) {
    SCOPED_TRACE(c.path);
    AilIniRecord record;
    // Pre-set to 5, so the expectations show that io is overwritten in every case: 0x220 when a
    // record is read, -1 when it is refused.
    record.io = 5;
    EXPECT_EQ(AIL_API_read_INI(&record, c.path.c_str()), c.read);
    // A refused path leaves both the driver name and the device name empty.
    EXPECT_EQ(record.driverName, c.driver);
    EXPECT_EQ(record.device, c.device);
    EXPECT_EQ(record.io, c.read ? 0x220 : -1);
    EXPECT_EQ(record.irq, -1);
    EXPECT_EQ(record.dma8, -1);
    EXPECT_EQ(record.dma16, -1);
  }
  AilIniRecord dig;
  AIL_API_read_INI(&dig, "DIG.INI");
  // driverPath joins the tree's directory, GLOAMRE/SOUND and the driver name, even though the bare
  // "DIG.INI" names no folder.
  EXPECT_EQ(dig.driverPath, (tree.dir.path() / "GLOAMRE/SOUND/SB16.DIG").string());
}

TEST(AilCallsTest, DriverSignaturesSlotsAndFunctions) {
  SoundTree tree;
  struct Case {
    std::string image;
    bool installs;
    AilDriverKind kind;
  };
  // The signature is matched at the start of the image, in either letter case, and trailing bytes
  // are allowed. "AIL3DI" is one byte short, and both the empty image and the other prefix are
  // refused.
  for (const Case& c :
       {Case{"AIL3DIG", true, AilDriverKind::Digital},
        Case{"ail3mdi and more", true, AilDriverKind::Music}, Case{"AIL3DI", false, {}},
        Case{"", false, {}}, Case{"AIL2DIG.........", false, {}}}) {
    SCOPED_TRACE(c.image);
    AilDriver* driver =
        AIL_install_driver(reinterpret_cast<const uint8_t*>(c.image.data()), c.image.size());
    ASSERT_EQ(driver != nullptr, c.installs);
    if (driver != nullptr) {
      EXPECT_EQ(driver->kind, c.kind);
      EXPECT_EQ(driver->io.io, 0x220);
      // Both kinds of driver answer these two function numbers with the same fixed values.
      EXPECT_EQ(AIL_call_driver(driver, 0x301), 0x20001);
      EXPECT_EQ(AIL_call_driver(driver, 0x304), 1);
      AIL_uninstall_driver(driver);
    }
  }
  // 16 slots, lowest free first; the 17th install finds none.
  const std::string image = "AIL3DIG";
  const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
  std::vector<AilDriver*> drivers;
  for (int i = 0; i < 16; ++i) {
    drivers.push_back(AIL_install_driver(bytes, image.size()));
    ASSERT_NE(drivers.back(), nullptr);
    EXPECT_EQ(drivers.back()->slot, i);
  }
  // With all 16 slots taken, the 17th install returns null.
  EXPECT_EQ(AIL_install_driver(bytes, image.size()), nullptr);
  AIL_uninstall_driver(drivers[5]);
  // Freeing slot 5 lets the next install take it, since the lowest free slot is used first.
  AilDriver* again = AIL_install_driver(bytes, image.size());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->slot, 5);
  // AIL_shutdown releases each installed driver, including ones the loop never uninstalled, and
  // leaves every entry of AilDriverSlots null.
  AIL_shutdown();
  for (const auto& slot : AilDriverSlots) {
    EXPECT_EQ(slot, nullptr);
  }
}

TEST(AilCallsTest, MusicDriverTypeAndInstallRules) {
  SoundTree tree;
  const std::string mdi = (tree.dir.path() / "GLOAMRE/SOUND/SBPRO2.MDI").string();
  const std::string dig = (tree.dir.path() / "GLOAMRE/SOUND/SB16.DIG").string();
  AIL_set_preference(12, 1);
  // Each file installer checks which kind of driver the file holds and returns null for the other
  // kind.
  EXPECT_EQ(AIL_install_MDI_driver_file(dig.c_str(), {}), nullptr);  // a digital driver
  EXPECT_EQ(AIL_install_DIG_driver_file(mdi.c_str(), {}), nullptr);  // a music driver
  // Zero and negative io settings give way to defaults: io 0 becomes 0x220, irq 0 and dma16 -3
  // become -1, and dma8 5 is kept.
  AilMusicDriver* music = AIL_install_MDI_driver_file(mdi.c_str(), {0, 0, 5, -3});
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->driver->io.io, 0x220);
  EXPECT_EQ(music->driver->io.irq, -1);
  EXPECT_EQ(music->driver->io.dma8, 5);
  EXPECT_EQ(music->driver->io.dma16, -1);
  // Installing a music driver records 32 reset messages sent.
  EXPECT_EQ(music->resetMessagesSent, 32);
  EXPECT_EQ(AIL_MDI_driver_type(music), 2);
  // With descriptor version 274 and this device name the type is 3. Version 273 with the same name
  // gives 2 again.
  music->driver->descriptorVersion = 274;
  music->driver->deviceName = "Tandy 3-voice music";
  EXPECT_EQ(AIL_MDI_driver_type(music), 3);
  music->driver->descriptorVersion = 273;
  EXPECT_EQ(AIL_MDI_driver_type(music), 2);
}

TEST(AilCallsTest, SampleAndSequenceLifecycles) {
  SoundTree tree;
  RecordingMixerLayer mixer;
  ScopedMixerLayer scoped(&mixer);
  // With these preference values a third sample allocation fails, and each new SAMPLE starts done,
  // at volume 90, centre pan 64, 11025 Hz and one loop.
  AIL_set_preference(4, 2);
  AIL_set_preference(5, 90);
  AIL_set_preference(7, 1);
  const std::string dig = (tree.dir.path() / "GLOAMRE/SOUND/SB16.DIG").string();
  AilDigitalDriver* digital = AIL_install_DIG_driver_file(dig.c_str(), {});
  ASSERT_NE(digital, nullptr);
  SAMPLE* a = AIL_allocate_sample_handle(digital);
  SAMPLE* b = AIL_allocate_sample_handle(digital);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(AIL_allocate_sample_handle(digital), nullptr);
  EXPECT_EQ(a->status.load(), uint32_t(kAilDone));
  EXPECT_EQ(a->volume, 90);
  EXPECT_EQ(a->pan, 64);
  EXPECT_EQ(a->playbackRate, 11025);
  EXPECT_EQ(a->loopCount, 1);

  // Ending a done or free SAMPLE changes nothing, and no mixer call is made.
  a->channel = 0;
  AIL_end_sample(a);
  EXPECT_EQ(a->status.load(), uint32_t(kAilDone));
  // A released handle reports kAilFree. Both end and start leave it that way without a mixer call.
  AIL_release_sample_handle(b);
  AIL_end_sample(b);
  AIL_start_sample(b);
  EXPECT_EQ(b->status.load(), uint32_t(kAilFree));
  EXPECT_TRUE(mixer.calls.empty());

  AIL_set_preference(12, 1);
  AIL_set_preference(13, 100);
  const std::string mdi = (tree.dir.path() / "GLOAMRE/SOUND/SBPRO2.MDI").string();
  AilMusicDriver* music = AIL_install_MDI_driver_file(mdi.c_str(), {});
  SEQUENCE* sequence = AIL_allocate_sequence_handle(music);
  ASSERT_NE(sequence, nullptr);
  // This music driver hands out only one SEQUENCE. A null sequence reports status 0.
  EXPECT_EQ(AIL_allocate_sequence_handle(music), nullptr);
  EXPECT_EQ(AIL_sequence_status(nullptr), 0u);
  // The sequence drives the real music layer: an OGG track 3 on the dummy audio device.
  ScopedMixer device;
  tree.dir.MakeDir("ogg");
  WriteOggTone(tree.dir.path() / "ogg" / "002-cave.ogg", 440, 1.0);
  ConfigGlobals.oggMusic = true;
  std::snprintf(ConfigGlobals.oggFolder, sizeof ConfigGlobals.oggFolder, "%s",
                (tree.dir.path() / "ogg").string().c_str());
  // Initialising track 3 returns 1, sets the sequence volume to 100 and loads the track into
  // MusicTableEntry index 2.
  EXPECT_EQ(AIL_init_sequence(sequence, nullptr, 3), 1);
  EXPECT_EQ(sequence->volume, 100);
  EXPECT_NE(MusicTableEntry(2), nullptr) << "track 3 loaded";
  AIL_resume_sequence(sequence);  // done: nothing to resume
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  AIL_start_sequence(sequence);
  EXPECT_EQ(AIL_sequence_status(sequence), uint32_t(kAilPlaying));
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_EQ(Mix_PausedMusic(), 0);
  // Stop pauses the music rather than halting it, so resume continues the same track.
  AIL_stop_sequence(sequence);
  EXPECT_EQ(AIL_sequence_status(sequence), uint32_t(kAilStopped));
  EXPECT_EQ(Mix_PausedMusic(), 1);
  AIL_resume_sequence(sequence);
  EXPECT_EQ(AIL_sequence_status(sequence), uint32_t(kAilPlaying));
  EXPECT_EQ(Mix_PausedMusic(), 0);
  // End halts the music and returns the status to kAilDone.
  AIL_end_sequence(sequence);
  EXPECT_EQ(AIL_sequence_status(sequence), uint32_t(kAilDone));
  EXPECT_EQ(Mix_PlayingMusic(), 0) << "halted";
  // Under the harness the records change and the music is left alone.
  UnderHarness = true;
  AIL_start_sequence(sequence);
  EXPECT_EQ(AIL_sequence_status(sequence), uint32_t(kAilPlaying));
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  AIL_end_sequence(sequence);
  EXPECT_EQ(AIL_sequence_status(sequence), uint32_t(kAilDone));
}

// --- WAVE and VOC images -------------------------------------------------------------

struct WaveCase {
  // The expected fields are checked only for accepted images; refused cases leave them at zero.
  const char* name;
  std::vector<uint8_t> image;
  bool accepted;
  int32_t type = 0;
  int32_t flags = 0;
  int32_t rate = 0;
  uint32_t length = 0;
};

// Describes a PCM image whose data bytes all hold 0x80. Bytes() serialises it.
WaveImage Wave(uint16_t channels, uint16_t bits, uint32_t rate, size_t bytes) {
  WaveImage wave;
  wave.channels = channels;
  wave.bits = bits;
  wave.rate = rate;
  wave.data.assign(bytes, 0x80);
  return wave;
}

// Takes the description by value, lets the callback break one field, and serialises the result.
std::vector<uint8_t> Damaged(WaveImage wave, const std::function<void(WaveImage&)>& damage) {
  damage(wave);
  return wave.Bytes();
}

// A good image whose "JUNK" chunk (after "fmt ") claims `size` bytes.
std::vector<uint8_t> JunkSized(uint32_t size) {
  std::vector<uint8_t> bytes = Damaged(Wave(1, 8, 11025, 10), [](WaveImage& w) {
    w.extraChunks = {{"JUNK", {}}};
  });
  for (int i = 0; i < 4; ++i) {
    // Writes size into bytes 40 to 43, low byte first. 0xFFFF reaches past the end of the image,
    // and 0xFFFFFFFF is the largest 32-bit size.
    bytes[40 + i] = uint8_t(size >> (8 * i));
  }
  return bytes;
}

TEST(AilCallsTest, SampleFileTakesWellFormedWavesAndRefusesDamagedOnes) {
  SoundTree tree;
  // Accepted images map to type 0 to 3 by channels and bits: mono 8, mono 16, stereo 8, stereo 16.
  // flags is 1 only for 16-bit data. The rate comes from the header, and length is the data size
  // in bytes.
  const std::vector<WaveCase> cases = {
      {"mono 8", Wave(1, 8, 11025, 100).Bytes(), true, 0, 0, 11025, 100},
      {"mono 16", Wave(1, 16, 22050, 100).Bytes(), true, 1, 1, 22050, 100},
      {"stereo 8", Wave(2, 8, 22050, 100).Bytes(), true, 2, 0, 22050, 100},
      {"stereo 16", Wave(2, 16, 44100, 100).Bytes(), true, 3, 1, 44100, 100},
      {"odd LIST chunk",
       Damaged(Wave(1, 8, 11025, 10),
               [](WaveImage& w) {
                 w.extraChunks = {{"LIST", {1, 2, 3}}};
               }),
       true, 0, 0, 11025, 10},
      {"data first", Damaged(Wave(1, 8, 11025, 10), [](WaveImage& w) { w.dataFirst = true; }),
       false},
      {"no fmt", Damaged(Wave(1, 8, 11025, 10), [](WaveImage& w) { w.noFormat = true; }), false},
      {"short fmt", Damaged(Wave(1, 8, 11025, 10), [](WaveImage& w) { w.formatSize = 14; }), false},
      {"data past the image",
       Damaged(Wave(1, 8, 11025, 10), [](WaveImage& w) { w.dataSizeField = 11; }), false},
      {"huge data size",
       Damaged(Wave(1, 8, 11025, 10), [](WaveImage& w) { w.dataSizeField = 0xFFFFFFF0u; }), false},
      {"empty chunk",
       Damaged(Wave(1, 8, 11025, 10),
               [](WaveImage& w) {
                 w.extraChunks = {{"JUNK", {}}};
               }),
       true, 0, 0, 11025, 10},
      {"chunk past the extent", JunkSized(0xFFFF), false},
      {"chunk size wrapping", JunkSized(0xFFFFFFFFu), false},
      {"three channels", Wave(3, 8, 11025, 12).Bytes(), false},
      {"12 bits", Wave(1, 12, 11025, 12).Bytes(), false},
      {"not a WAVE", std::vector<uint8_t>(64, 'x'), false},
      {"truncated header", std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'},
       false},
  };
  for (const WaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    SAMPLE sample;
    AIL_init_sample(&sample);
    // The image is copied to a buffer of exactly its size, so a read past it shows in ASan.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[c.image.size()]);
    std::copy(c.image.begin(), c.image.end(), exact.get());
    EXPECT_EQ(AIL_set_sample_file(&sample, exact.get(), c.image.size(), -1), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(sample.type, c.type);
      EXPECT_EQ(sample.flags, c.flags);
      EXPECT_EQ(sample.playbackRate, c.rate);
      EXPECT_EQ(sample.length, c.length);
      EXPECT_EQ(sample.position, 0u);
    }
  }
  // Every prefix of a good image is refused or read inside itself.
  const std::vector<uint8_t> good = Damaged(Wave(1, 8, 11025, 10), [](WaveImage& w) {
    w.extraChunks = {{"LIST", {1, 2, 3}}};
  });
  // Every strict prefix, from zero bytes up to one short of the whole image, must be refused. One
  // spare byte keeps the allocation non-empty when cut is 0.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    SAMPLE sample;
    std::unique_ptr<uint8_t[]> exact(new uint8_t[cut + 1]);
    std::copy(good.begin(), good.begin() + cut, exact.get());
    EXPECT_FALSE(AIL_set_sample_file(&sample, exact.get(), cut, -1)) << cut;
  }
}

TEST(AilCallsTest, VocImagesAreAcceptedButNotPrepared) {
  SoundTree tree;
  const std::vector<uint8_t> voc = VocImage({1, 2, 3, 4});
  SAMPLE sample;
  AIL_init_sample(&sample);
  ASSERT_TRUE(AIL_set_sample_file(&sample, voc.data(), voc.size(), -1));
  // The VOC block pointer points into the caller's image at offset 26, and data stays null.
  EXPECT_EQ(sample.vocBlock, voc.data() + 26);
  EXPECT_EQ(sample.data, nullptr);
  // An image built with no sound bytes and a stated size of 4000 is refused.
  const std::vector<uint8_t> lying = VocImage({}, 4000);
  EXPECT_FALSE(AIL_set_sample_file(&sample, lying.data(), lying.size(), -1));
}

}  // namespace
