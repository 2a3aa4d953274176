// The level's sound cues, once per frame: the delayed objective announcement, the end of
// speech (volumes restored), and the speech and sounds of a level's end.
#include "engine/platform/ail_emulation.h"
#include "engine/platform/audio_sync.h"
#include "engine/platform/music.h"
#include "engine/platform/platform.h"
#include "engine/platform/speech.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"

namespace {

constexpr uint8_t kAnnouncementFrames = 200;
constexpr uint8_t kPanelKindMessage = 8;
constexpr uint16_t kMessageObjectivesMet = 80;
constexpr int16_t kSoundLevelWon = 41;
constexpr int16_t kSoundLevelLost = 61;
constexpr int kEndSpeechEntry = 9;
constexpr int kWonSet = 25;
constexpr int kWonSetAlternative = 26;
constexpr uint8_t kLevelEndDisplay = 8;
constexpr int kMaxVolume = 127;

uint16_t gLastMessage = 0;

bool Multiplayer() { return (GameModeFlags[0] & 0x10) != 0; }
bool CdMusic() { return (GameModeFlags[2] & 0x40) != 0; }
bool LevelWon() { return (D41A0_0.byte_0x36E0B & 0x01) != 0; }

// The announcement message of objective kind `kind`; kinds without one keep the last.
void ChooseMessage(uint8_t kind) {
  switch (kind) {
    case 0:
      gLastMessage = 72;
      break;
    case 1:
      gLastMessage = 75;
      break;
    case 2:
      gLastMessage = 73;
      break;
    case 3:
      gLastMessage = 77;
      break;
    case 5:
      gLastMessage = 79;
      break;
    case 7:
      gLastMessage = 76;
      break;
    case 8:
      gLastMessage = 78;
      break;
    case 9:
      gLastMessage = 74;
      break;
    case 0xFF:
      gLastMessage = 80;
      break;
    default:
      break;  // kept: kinds 4 and 6 keep the last message
  }
}

void Announce(const ObjectiveStatus& status) {
  if (status.substr_3659C.IsLevelEnd_0 != 0) {
    gLastMessage = kMessageObjectivesMet;
  } else if (status.substr_3659C.ObjectiveText_1 < std::size(D41A0_0.struct_0x3654C)) {
    ChooseMessage(D41A0_0.struct_0x3654C[status.substr_3659C.ObjectiveText_1].str_3654C_byte0);
  }  // mend: an objective number past the 8 objectives read outside them; the last stays
  UiServices.setGamePanelMessage(gLastMessage, kPanelKindMessage);
  UiServices.closeGamePanel();
}

void EndSpeech(int local, const ObjectiveStatus& status) {
  const auto& objective = status.substr_3659C;
  if (LevelWon()) {
    const int set =
        D41A0_0.array_0x2BDE[local].byte_0x3E4_2BE4_12226 != 0 ? kWonSetAlternative : kWonSet;
    // kept: entry 9 of the won sets has duration 0, and a segment of 0 plays the whole track.
    const SpeechCue& cue = SpeechCueTable[set].entries[kEndSpeechEntry];
    PlayCdSegment(SpeechCueTable[set].track, cue.start, cue.duration);
  } else {
    if (objective.ObjectiveText_1 != 0) {
      RequestThingSound(0, -1, kSoundLevelLost);
    }
    const int level = CurrentLevelNumber;
    if (level >= 30 && level <= 34) {
      if (objective.IsLevelEnd_0 != 0) {
        PlayCdCue(10, kEndSpeechEntry, true);
      } else {
        PlayCdCue(0, 4, true);
      }
    } else {
      PlayCdCue(level,
                objective.IsLevelEnd_0 != 0 ? kEndSpeechEntry : objective.ObjectiveText_1 + 1,
                true);
    }
  }
  DuckForSpeech();
  if (ConfigGlobals.autoShowObjectivesForForeignLanguages &&
      UiServices.objectiveDisplayMode() != 2) {
    D41A0_0.byte_counter_current_objective_box_0x36E04 = kAnnouncementFrames;
  }
}

void LevelEnd(int local, const ObjectiveStatus& status) {
  uint8_t& state = D41A0_0.byte_0x36E02;
  if (Multiplayer()) {
    state = 0;
    return;
  }
  if (!CdMusic()) {
    state = 0;
    D41A0_0.byte_counter_current_objective_box_0x36E04 = kAnnouncementFrames;
    if (LevelWon()) {
      RequestThingSound(0, -1, kSoundLevelWon);
    } else if (status.substr_3659C.ObjectiveText_1 != 0) {
      RequestThingSound(0, -1, kSoundLevelLost);
    }
    return;
  }
  if (state == 7) {
    state = 8;
    UiServices.setLevelEndDisplayState(kLevelEndDisplay);
    RequestThingSound(0, -1, kSoundLevelWon);
  } else if (state == 8) {
    state = 9;
    UiServices.setLevelEndDisplayState(kLevelEndDisplay);
    EndSpeech(local, status);
  } else {
    ++state;  // kept: 1 to 6 and above 8 count on (255 wraps to 0)
  }
}

}  // namespace

void LevelSoundCues() {
  const int local = D41A0_0.LevelIndex_0xc;
  if (size_t(local) >= kPlayerSlots) {
    return;  // mend: a local slot past the players read outside them
  }
  const ObjectiveStatus& status = D41A0_0.struct_0x3659C[local];

  uint8_t& countdown = D41A0_0.byte_counter_current_objective_box_0x36E04;
  if (countdown != 0) {
    --countdown;
    if (countdown == 0 && UiServices.announcementSwitchOn()) {
      Announce(status);
    }
  }

  if (SpeechPlaying()) {
    if (!CdChannelPlaying()) {
      StopCdTrack();
      StartSpeechRestore();
      ClearSpeechPlaying();
    }
  } else if (CdTrackEnded && !CdChannelPlaying()) {
    ReleaseCdChunk();  // a track that ended on its own; the mixer's callback only flagged it
  }

  if (LevelPaletteStage >= 3 && D41A0_0.byte_0x36E02 != 0) {
    LevelEnd(local, status);
  }
}

bool LevelMusicAvailable() {
  const SoundSwitches switches = CurrentSoundSwitches();
  return switches.musicDevice && switches.musicOn && MusicSequence != nullptr;
}

void ApplyOptionVolumes() {
  // mend: the sound layer took the word as a signed volume, so from 32,768 a stored volume
  // arrived negative; anything above 127 stays in memory and in the file only.
  if (GameOptions.soundVolume <= kMaxVolume) {
    SetDigitalVolume(int16_t(GameOptions.soundVolume));
  }
  const int music = GameOptions.musicVolume;
  if (FrontEndData.musicDevice != 0 && MusicInstalled != 0 && music != PlayingMusicVolume() &&
      music <= kMaxVolume && !UnderHarness) {
    SetMusicVolume(music);
  }
}

void EndLevelSound() {
  StopAllSamples();
  StopMusic();
  ReleaseCdChunk();
  ReleaseRestoreTimer();
  ApplyOptionVolumes();
}

uint16_t LastAnnouncementMessage() { return gLastMessage; }

void ResetLevelSoundCuesForTests() { gLastMessage = 0; }
