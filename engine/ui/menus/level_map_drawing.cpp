// What the level selection map draws each frame: the window onto the map picture, the
// dotted paths drawn into the picture, the icons, decorations and scenes, the help notes and
// the marker arrow.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/menus/level_select_map.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"

namespace {

// The visible window is a 640 x 480 cut of the level map picture, and BlitLevelMap copies rows of
// this width.
constexpr int kWindowWidth = 640;
constexpr int kWindowRows = 480;
// Path steppers move 2 pixels per step on each axis, and the dotted line and the marker take 3
// steps per pass.
constexpr int16_t kPathStep = 2;
constexpr int kStepsPerPass = 3;
constexpr int kSceneStepsPerFrame = 4;
constexpr int kDotSpacing = 8;
constexpr uint32_t kFrameStep = 8;  // hundredths between animation frames
// The help note switches between the current level and the last finished level every 900
// hundredths.
constexpr uint32_t kNoteSwitch = 900;
constexpr int16_t kHelpDotSprite = 264;
constexpr int32_t kHelpFrameSprite = 238;
constexpr int kHelpTextWidth = 180;
constexpr int16_t kMapSoundVolume = 50;
constexpr int16_t kIconSoundVolume = 127;
constexpr int16_t kCentrePan = 64;
constexpr uint16_t kNormalRate = 100;
constexpr int16_t kIconOpeningSample = 41;
constexpr int16_t kMarkerWalkSample = 19;
// Stepper walks are bounded: a line across the whole map takes far fewer steps.
constexpr int kMostLineSteps = 4096;

void PlayMapSample(int16_t key, int16_t sample, int16_t volume, int8_t loops, uint8_t type) {
  PlaySample_8F100(static_cast<uint16_t>(key), sample, volume, kCentrePan, kNormalRate, loops,
                   type);
}

bool HelpOn() { return GameOptions.help == 1; }

// Runs `use` with the menu data's second font (when loaded) as the menu font: the help's.
template <typename Use>
void InSecondFont(Use use) {
  // The font in force is saved and put back after use returns. With no second font loaded, use
  // runs in the font already in force.
  SpriteDescriptor* const font = MenuFont;
  if (MenuSecondFont != nullptr) {
    MenuFont = MenuSecondFont;
  }
  use();
  MenuFont = font;
}

// The unsigned subtraction gives the right elapsed count even across a wrap of MenuTime.
bool Elapsed(uint32_t since, uint32_t hundredths) { return MenuTime() - since >= hundredths; }

// Draws one trail dot whenever the walked point has left the last one by more than 8 pixels.
void DotIfFar(int16_t x, int16_t y, int16_t& dotX, int16_t& dotY) {
  // For example, with the last dot at (100, 100), a point at (108, 100) draws nothing, while (109,
  // 100) draws a dot and becomes the new reference.
  if (std::abs(x - dotX) > kDotSpacing || std::abs(y - dotY) > kDotSpacing) {
    DrawMapSprite1280(x, y);
    dotX = x;
    dotY = y;
  }
}

// A dotted line into the map picture from one icon centre to another.
void DotLine(int16_t fromX, int16_t fromY, int16_t toX, int16_t toY) {
  LineStepRecord line;
  // InitLineStep takes the target first and then the start, as StartMarkerWalk and StartScene also
  // do.
  InitLineStep(line, toX, toY, fromX, fromY, kPathStep, kPathStep);
  int16_t x = fromX, y = fromY, dotX = fromX, dotY = fromY;
  // The loop checks for a dot after each pass of 3 steps and stops on arrival, when StepLine
  // returns 1. Passes run while pass * 3 < 4096, that is passes 0..1365, so at most 4098 steps are
  // taken.
  for (int pass = 0; pass * kStepsPerPass < kMostLineSteps; ++pass) {
    bool arrived = false;
    for (int i = 0; i < kStepsPerPass && !arrived; ++i) {
      arrived = StepLine(x, y, line) == 1;
    }
    DotIfFar(x, y, dotX, dotY);
    if (arrived) {
      return;
    }
  }
}

// Advances a frame through first..last and back to first; true when it wrapped.
bool CycleFrame(int16_t& frame, int16_t first, int16_t last) {
  // A frame outside first..last-1, or at last, goes back to first. For example, with 270..273 the
  // frames run 270, 271, 272, 273 and then 270 again.
  if (frame < first || frame >= last) {
    frame = first;
    return true;
  }
  ++frame;
  return false;
}

void DrawAt(int16_t frame, int x, int y, int16_t scrollX, int16_t scrollY) {
  DrawSprite(static_cast<int16_t>(x - scrollX), static_cast<int16_t>(y - scrollY),
             MenuSprite(frame), 1);
}

// --- Decorations.

void StepDecoration(MapDecoration& d, bool clicked) {
  const uint32_t now = MenuTime();
  // State 0 stamps the times and moves to 2. State 2 waits delay seconds (delay * 100 hundredths),
  // plays the sample unless soundGuard is -1, and moves to 1. State 1 animates. A one-shot
  // decoration returns to 0 after a full cycle, so it waits out its delay again.
  switch (d.state) {
    case 0:
      d.state = 2;
      d.startTime = now;
      d.stepTime = now;
      break;
    case 2:
      if (now - d.startTime >= static_cast<uint32_t>(d.delay) * 100) {
        d.state = 1;
        if (d.soundGuard != -1) {
          PlayMapSample(d.soundGuard, d.sample, kMapSoundVolume, static_cast<int8_t>(d.loops),
                        d.sampleType);
        }
      }
      break;
    case 1: {
      // One timed step every 8 hundredths, plus one more step on each frame the left button is
      // held, so holding it speeds the animation.
      int steps = (now - d.stepTime >= kFrameStep) ? 1 : 0;
      if (steps != 0) {
        d.stepTime = now;
      }
      steps += clicked ? 1 : 0;
      for (int i = 0; i < steps && d.state == 1; ++i) {
        // kept: the frames shown are first .. last - 1.
        if (d.frame > d.last - 2) {
          d.frame = d.first;
          if (d.oneShot != 0) {
            d.state = 0;
          }
        } else {
          ++d.frame;
        }
      }
      break;
    }
    default:
      break;
  }
}

void DrawDecorations(int16_t scrollX, int16_t scrollY) {
  const bool clicked = (MenuButtons & 1) != 0;
  // The table ends at an entry whose x is 0. The level, bonus and scene tables below end in the
  // same way, at viewX 0, state 0 and startX 0.
  for (MapDecoration* d = MapDecorations; d->x != 0; ++d) {
    StepDecoration(*d, clicked);
    DrawAt(d->frame, d->x, d->y, scrollX, scrollY);
  }
}

// --- Icons.

constexpr int16_t kFinishedLast = 43;
constexpr int16_t kOpeningLast = 83;
constexpr int16_t kPulseLast = 35;
constexpr auto kBonusFinishedFirst = static_cast<int16_t>(kBonusIconFinished);
constexpr int16_t kBonusFinishedLast = 312;
constexpr int16_t kBonusOpeningLast = 84;
constexpr int16_t kBonusOpenFirst = 270;
constexpr int16_t kBonusOpenLast = 273;

// One timed step of an icon's frames; the icon starts at `first` whatever it held before.
bool AnimateIcon(LevelMapRecord& level, int16_t scrollX, int16_t scrollY, int16_t first,
                 int16_t last) {
  level.anim.x = level.iconX;
  level.anim.y = level.iconY;
  // A frame outside first..last+1 restarts at first before StepMenuAnimation takes over.
  if (level.anim.frame < first || level.anim.frame > last + 1) {
    level.anim.frame = first;
  }
  return StepMenuAnimation(scrollX, scrollY, level.anim, first, last);
}

void DrawCurrentLevelIcon(LevelMapRecord& level, int16_t scrollX, int16_t scrollY) {
  // Phase 0 plays the opening sample and starts the opening frames. Phase 1 runs them until
  // StepMenuAnimation reports the end, then moves to the pulse loop. Any later phase pulses
  // without end.
  switch (level.phase) {
    case 0:
      PlayMapSample(0, kIconOpeningSample, kIconSoundVolume, 0, 2);
      level.phase = 1;
      level.anim.frame = kIconOpening;
      break;
    case 1:
      if (AnimateIcon(level, scrollX, scrollY, kIconOpening, kOpeningLast)) {
        level.phase = 2;
        level.iconSprite = kIconInitial;
        level.anim.frame = kIconInitial;
      }
      break;
    default:
      AnimateIcon(level, scrollX, scrollY, kIconInitial, kPulseLast);
      break;
  }
}

void DrawLevelIcons(int16_t scrollX, int16_t scrollY, uint8_t mode) {
  const int current = CurrentMapLevel();
  // The walk stops at the current level, so levels after it are not drawn. Finished levels before
  // it are animated, and the current one only in the interactive and result-panel modes. If no
  // level is current, every finished level is animated.
  for (int i = 0; LevelMapRecords[i].viewX != 0; ++i) {
    LevelMapRecord& level = LevelMapRecords[i];
    if (i == current) {
      if (mode == kMapInteractive || mode == kMapResultPanel) {
        DrawCurrentLevelIcon(level, scrollX, scrollY);
      }
      return;
    }
    if (level.state == kLevelFinished) {
      AnimateIcon(level, scrollX, scrollY, kIconFinished, kFinishedLast);
    }
  }
}

void StepBonusIcon(BonusLevelRecord& bonus) {
  // due is true once 8 hundredths have passed. A finished bonus cycles its finished frames. An
  // open bonus with flag 0 plays the opening sample and starts opening. Flag 1 steps the opening
  // frames up to kBonusOpeningLast and then moves to the open loop. Flag 2 cycles the open frames.
  const bool due = Elapsed(bonus.animationTime, kFrameStep);
  int16_t frame = static_cast<int16_t>(bonus.iconSprite);
  if (bonus.state == kBonusFinished) {
    if (due) {
      CycleFrame(frame, kBonusFinishedFirst, kBonusFinishedLast);
    }
  } else if (bonus.animationFlag == 0) {
    PlayMapSample(0, kIconOpeningSample, kIconSoundVolume, 0, 2);
    bonus.animationFlag = 1;
    frame = kIconOpening;
  } else if (due && bonus.animationFlag == 1) {
    if (frame < kIconOpening || frame >= kBonusOpeningLast) {
      bonus.animationFlag = 2;
      frame = kBonusOpenFirst;
    } else {
      ++frame;
    }
  } else if (due) {
    CycleFrame(frame, kBonusOpenFirst, kBonusOpenLast);
  }
  // The time is renewed only on a due step. The flag-0 start takes effect at once, without waiting
  // for a due step.
  if (due) {
    bonus.animationTime = MenuTime();
  }
  bonus.iconSprite = static_cast<uint16_t>(frame);
}

void DrawBonusIcons(int16_t scrollX, int16_t scrollY, uint8_t mode) {
  for (BonusLevelRecord* bonus = BonusLevelTable; bonus->state != 0; ++bonus) {
    // Finished bonus icons show in every mode, open ones only on the interactive map.
    const bool shown =
        bonus->state == kBonusFinished || (bonus->state == kBonusOpen && mode == kMapInteractive);
    if (!shown) {
      continue;
    }
    StepBonusIcon(*bonus);
    DrawAt(static_cast<int16_t>(bonus->iconSprite), bonus->iconX, bonus->iconY, scrollX, scrollY);
  }
}

// --- Help notes.

void DrawHelpNote(int16_t text, int level, int16_t scrollX, int16_t scrollY) {
  // A level of -1, meaning no current or no finished level, draws no note.
  if (level < 0) {
    return;
  }
  const auto x = static_cast<int16_t>(LevelMapRecords[level].iconX - scrollX);
  const auto y = static_cast<int16_t>(LevelMapRecords[level].iconY - scrollY);
  MenuHelpLine note;
  note.text = text;
  // For example, an icon at screen (300, 200) puts the text at (220, 140) and the line from (316,
  // 140) down to (316, 196).
  note.textX = static_cast<int16_t>(x - 80);
  note.textY = static_cast<int16_t>(y - 60);
  note.lineStartX = static_cast<int16_t>(x + 16);
  note.lineStartY = static_cast<int16_t>(y - 60);
  note.lineEndX = static_cast<int16_t>(x + 16);
  note.lineEndY = static_cast<int16_t>(y - 4);
  DrawMapHelpRecord(note);
}

void DrawHelpNotes(int16_t scrollX, int16_t scrollY) {
  if (Elapsed(LevelMapState.noteTime, kNoteSwitch)) {
    LevelMapState.noteTime = MenuTime();
    // The toggle makes the help alternate between text 465 at the current level and text 464 at
    // the last finished level.
    LevelMapState.noteAtFinished ^= 1;
  }
  if (LevelMapState.noteAtFinished == 0) {
    DrawHelpNote(465, CurrentMapLevel(), scrollX, scrollY);
  } else {
    DrawHelpNote(464, LastFinishedLevel(), scrollX, scrollY);
  }
}

// --- The marker arrow.

// The first of the four frames that show the arrow heading `angle` (0..2048).
int16_t ArrowFirstFrame(uint16_t angle) {
  // Exact quarter headings have frames of their own, and the angles between them share a frame
  // range. For example, angle 300 gives 5, so TurnArrow loops frames 5..8.
  angle &= 2047;
  if (angle == 0) {
    return 17;
  }
  if (angle < 512) {
    return 5;
  }
  if (angle == 512) {
    return 9;
  }
  if (angle < 1024) {
    return 13;
  }
  if (angle == 1024) {
    return 1;
  }
  if (angle < 1536) {
    return 21;
  }
  return angle == 1536 ? 25 : 29;
}

void TurnArrow(int16_t fromX, int16_t fromY, int16_t toX, int16_t toY) {
  const auto first = static_cast<uint8_t>(ArrowFirstFrame(
      VectorAngle(static_cast<int16_t>(toX - fromX), static_cast<int16_t>(toY - fromY))));
  MenuSpriteLoop& arrow = LevelMapMarker.arrow;
  // The frames reset only when the heading's first frame changes, so a steady heading keeps
  // animating without restarting.
  if (arrow.first != first) {
    arrow.first = first;
    arrow.last = static_cast<uint8_t>(first + 3);
    arrow.frame = first;
  }
}

// Draws the arrow's current frame centred on (x, y) of the map.
void DrawArrowCentredOn(int16_t x, int16_t y, int16_t scrollX, int16_t scrollY) {
  const SpriteDescriptor& sprite = MenuSprite(LevelMapMarker.arrow.frame);
  // The position uses the size of the frame shown before StepMenuSprite advances the loop.
  StepMenuSprite(LevelMapMarker.arrow, static_cast<int16_t>(x - sprite.width / 2 - scrollX),
                 static_cast<int16_t>(y - sprite.height / 2 - scrollY));
}

// Starts a walk to the icon at (iconX, iconY); false when there is nowhere to start from.
bool StartMarkerWalk(int16_t iconX, int16_t iconY) {
  MapMarker& m = LevelMapMarker;
  // When x_WORD_17DB8A is -1, the walk starts from the centre of the last finished level, and with
  // none finished it cannot start. Otherwise it starts from the marker's stored position.
  if (x_DWORD_17DB70str.x_WORD_17DB8A == -1) {
    const int finished = LastFinishedLevel();
    if (finished < 0) {
      return false;
    }
    LevelCentre(finished, m.x, m.y);
  }
  m.startX = m.x;
  m.startY = m.y;
  m.dotX = m.x;
  m.dotY = m.y;
  IconCentre(iconX, iconY, m.targetX, m.targetY);
  InitLineStep(m.line, m.targetX, m.targetY, m.x, m.y, kPathStep, kPathStep);
  m.walkState = 1;
  // The walk sample plays only when the distance exceeds 5 on x and 6 on y, so a walk along nearly
  // one axis is silent.
  if (std::abs(m.targetX - m.x) > 5 && std::abs(m.targetY - m.y) > 6) {
    PlayMapSample(0, kMarkerWalkSample, kMapSoundVolume, 0, 2);
  }
  return true;
}

// --- Scenes.

void StartScene(MapScene& s) {
  s.x = s.startX;
  s.y = s.startY;
  s.frame = s.moveFirst;
  // Scenes step one pixel at a time, four steps per frame in MoveScene.
  InitLineStep(s.line, s.endX, s.endY, s.startX, s.startY, 1, 1);
}

// Four steps along the scene's line and its moving frames; true on arrival.
bool MoveScene(MapScene& s, int16_t scrollX, int16_t scrollY) {
  bool arrived = false;
  for (int i = 0; i < kSceneStepsPerFrame && !arrived; ++i) {
    arrived = StepLine(s.x, s.y, s.line) == 1;
  }
  if (Elapsed(s.time, kFrameStep)) {
    s.time = MenuTime();
    CycleFrame(s.frame, s.moveFirst, s.moveLast);
  }
  DrawAt(s.frame, s.x, s.y, scrollX, scrollY);
  return arrived;
}

void PlaySceneSample(const MapScene& s) {
  PlayMapSample(0, s.sample, kMapSoundVolume, 0, s.sampleType);
}

// Kinds 1 and 2: wait (kind 1 only), walk, then play the arriving frames once.
void StepTravellingScene(MapScene& s, int16_t scrollX, int16_t scrollY, bool withDelay) {
  // State 0 stamps the time. State 1 waits, for the delay only with kind 1. State 2 starts the
  // line. State 3 moves until arrival, then plays the sample and switches to the end frames. State
  // 4 steps them every 8 hundredths and then returns to 0, so the scene repeats. An unknown state
  // resets to 0.
  switch (s.state) {
    case 0:
      s.time = MenuTime();
      s.state = 1;
      break;
    case 1:
      if (!withDelay || Elapsed(s.time, static_cast<uint32_t>(s.delay) * 100)) {
        s.state = 2;
      }
      break;
    case 2:
      StartScene(s);
      s.state = 3;
      break;
    case 3:
      if (MoveScene(s, scrollX, scrollY)) {
        PlaySceneSample(s);
        s.frame = s.endFirst;
        s.time = MenuTime();
        s.state = 4;
      }
      break;
    case 4:
      if (Elapsed(s.time, kFrameStep)) {
        s.time = MenuTime();
        // On the step after endLast is reached, the state returns to 0 and nothing is drawn in
        // that frame.
        if (s.frame >= s.endLast) {
          s.state = 0;
          break;
        }
        ++s.frame;
      }
      DrawAt(s.frame, s.x, s.y, scrollX, scrollY);
      break;
    default:
      s.state = 0;
      break;
  }
}

// Kind 3: starts once and then keeps walking and animating where it is.
void StepLevelScene(MapScene& s, int16_t scrollX, int16_t scrollY) {
  // A kind-3 scene takes one frame to arm and one to start with its sample, then calls MoveScene
  // every frame after it.
  switch (s.state) {
    case 0:
      s.state = 1;
      break;
    case 1:
      StartScene(s);
      PlaySceneSample(s);
      s.state = 2;
      break;
    default:
      MoveScene(s, scrollX, scrollY);
      break;
  }
}

}  // namespace

void BlitLevelMap(const uint8_t* picture, int16_t scrollX, int16_t scrollY) {
  if (picture == nullptr || ScreenBuffer == nullptr) {
    return;
  }
  // mend: a scroll outside 0..640, 0..480 read past the picture; the window is held inside.
  const int x = std::min(std::max<int>(scrollX, 0), kLevelMapWidth - kWindowWidth);
  const int y = std::min(std::max<int>(scrollY, 0), kLevelMapHeight - kWindowRows);
  // The row count is capped by the screen target's size, so a smaller target gets fewer rows
  // instead of an overrun.
  const std::size_t rows = std::min<std::size_t>(kWindowRows, ScreenTargetBytes() / kWindowWidth);
  for (std::size_t row = 0; row < rows; ++row) {
    std::memcpy(ScreenBuffer + row * kWindowWidth, picture + (y + row) * kLevelMapWidth + x,
                kWindowWidth);
  }
}

void DrawLevelPath() {
  int previous = -1;
  for (int i = 0; LevelMapRecords[i].viewX != 0; ++i) {
    if (LevelMapRecords[i].state != kLevelFinished) {
      continue;
    }
    if (previous >= 0) {
      int16_t fromX, fromY, toX, toY;
      LevelCentre(previous, fromX, fromY);
      LevelCentre(i, toX, toY);
      DotLine(fromX, fromY, toX, toY);
    }
    previous = i;
  }
  const int current = CurrentMapLevel();
  // When x_WORD_17DB8A is not -1, a further line runs from the last finished level to the current
  // one, but only for current levels 0..23.
  if (x_DWORD_17DB70str.x_WORD_17DB8A != -1 && previous >= 0 && current >= 0 && current < 24) {
    int16_t fromX, fromY, toX, toY;
    LevelCentre(previous, fromX, fromY);
    LevelCentre(current, toX, toY);
    DotLine(fromX, fromY, toX, toY);
  }
}

void DrawMapIcons(int16_t scrollX, int16_t scrollY, uint8_t mode) {
  DrawDecorations(scrollX, scrollY);
  DrawLevelIcons(scrollX, scrollY, mode);
  DrawBonusIcons(scrollX, scrollY, mode);
  if (mode == kMapInteractive && HelpOn()) {
    DrawHelpNotes(scrollX, scrollY);
  }
  // With x_BYTE_17DB8E at zero, the arrow is drawn at the marker's stored position, pointing at
  // the current level's centre.
  if (x_DWORD_17DB70str.x_BYTE_17DB8E == 0) {
    const int current = CurrentMapLevel();
    if (current >= 0) {
      int16_t x, y;
      LevelCentre(current, x, y);
      PointMapArrow(LevelMapMarker.x, LevelMapMarker.y, x, y, scrollX, scrollY);
    }
  }
}

void DrawMapScenes(int16_t scrollX, int16_t scrollY) {
  const uint8_t mode = x_DWORD_17DB70str.x_BYTE_17DB8F;
  for (MapScene* s = MapScenes; s->startX != 0; ++s) {
    switch (s->kind) {
      case 1:
        StepTravellingScene(*s, scrollX, scrollY, true);
        break;
      case 2:
        if (mode == kMapWonPanel) {
          break;
        }
        // A kind-2 scene runs only while the finished count equals its level. Otherwise it is
        // reset to 0, so it starts over once it becomes eligible again. Kind 3 works the same way
        // with the last finished level.
        if (FinishedLevelCount() != s->level) {
          s->state = 0;
          break;
        }
        StepTravellingScene(*s, scrollX, scrollY, false);
        break;
      case 3:
        if (LastFinishedLevel() != s->level) {
          s->state = 0;
          break;
        }
        StepLevelScene(*s, scrollX, scrollY);
        break;
      default:
        break;
    }
  }
}

int MoveMapMarker(int16_t scrollX, int16_t scrollY, int16_t iconX, int16_t iconY, int16_t flag) {
  MapMarker& m = LevelMapMarker;
  // walkState 0 means not started, 1 walking and 3 arrived. The function returns 1 once arrived or
  // when no walk can start, and 0 during a walk. Nothing in this function sets walkState back to
  // 0.
  if (m.walkState == 3) {
    return 1;
  }
  if (m.walkState == 0 && !StartMarkerWalk(iconX, iconY)) {
    // Level 0 with nothing finished: the marker has nowhere to walk from.
    m.walkState = 3;
    return 1;
  }
  bool arrived = false;
  for (int i = 0; i < kStepsPerPass && !arrived; ++i) {
    arrived = StepLine(m.x, m.y, m.line) == 1;
  }
  TurnArrow(m.x, m.y, m.targetX, m.targetY);
  // Trail dots are left only on a walk from the last finished level (x_WORD_17DB8A of -1) and when
  // flag is not 1.
  if (x_DWORD_17DB70str.x_WORD_17DB8A == -1 && flag != 1) {
    DotIfFar(m.x, m.y, m.dotX, m.dotY);
  }
  DrawArrowCentredOn(m.x, m.y, scrollX, scrollY);
  if (arrived) {
    m.walkState = 3;
    return 1;
  }
  return 0;
}

void PointMapArrow(int16_t x, int16_t y, int16_t targetX, int16_t targetY, int16_t scrollX,
                   int16_t scrollY) {
  const SpriteDescriptor& sprite = MenuSprite(LevelMapMarker.arrow.frame);
  // x and y are treated as the sprite's top-left corner. DrawArrowCentredOn subtracts the half
  // size again, so while the frame's size stays the same the arrow is drawn at (x, y) minus the
  // scroll.
  const auto centreX = static_cast<int16_t>(x + sprite.width / 2);
  const auto centreY = static_cast<int16_t>(y + sprite.height / 2);
  TurnArrow(centreX, centreY, targetX, targetY);
  DrawArrowCentredOn(centreX, centreY, scrollX, scrollY);
}

void DrawMapHelpRecord(const MenuHelpLine& line) {
  DrawDirectionArrow(line.lineStartX, line.lineStartY, line.lineEndX, line.lineEndY,
                     kHelpDotSprite);
  // The dotted line is drawn first, and the text box is then drawn in the second font.
  InSecondFont([&] {
    DrawTextBox(GameText(line.text), line.textX, line.textX + kHelpTextWidth, line.textY,
                kFramedMenuBox, 0, kHelpFrameSprite);
  });
}

ScreenArea MapHelpRecordArea(const MenuHelpLine& line) {
  ScreenArea area;
  // Measured with the same font, width and box as DrawMapHelpRecord, so the area matches the box
  // that is drawn.
  InSecondFont([&] {
    area = TextBoxArea(GameText(line.text), line.textX, line.textX + kHelpTextWidth, line.textY,
                       kFramedMenuBox, kHelpFrameSprite);
  });
  return area;
}
