// What the level map draws: the dotted paths in the map picture, the current level's and
// the bonus levels' icons with their animations, the edge scrolling, and the result panel a
// right click opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/floor_services.h"
#include "tests/ui/level_map_fixture.h"

namespace {

class LevelMapDrawing : public LevelMapTest {
 protected:
  // True when a trail dot lies within `reach` pixels of (x, y) of the map picture.
  bool DotNear(int x, int y, int reach = 10) const {
    const uint8_t dot = SpriteSetWriter::IndexColour(kDotSprite);
    for (int dy = -reach; dy <= reach; ++dy) {
      for (int dx = -reach; dx <= reach; ++dx) {
        const int px = x + dx, py = y + dy;
        if (px >= 0 && py >= 0 && px < kLevelMapWidth && py < kLevelMapHeight &&
            map_[std::size_t(py) * kLevelMapWidth + std::size_t(px)] == dot) {
          return true;
        }
      }
    }
    return false;
  }
  bool DotBetween(int a, int b) const {
    int16_t ax, ay, bx, by;
    LevelCentre(a, ax, ay);
    LevelCentre(b, bx, by);
    return DotNear((ax + bx) / 2, (ay + by) / 2);
  }
  // One frame of the map as its loop runs it, then the frame's input.
  int Frame() {
    LevelMapVariables& m = x_DWORD_17DB70str;
    const int result = LevelMapFrame(m.unk_17DB76_posx, m.unk_17DB78_posy, m.unk_17DB7E,
                                     m.unk_17DB80, m.x_BYTE_17DB8F, m.unk_17DB90);
    ReadMenuInput();
    return result;
  }
  static void Interactive(int16_t scrollX, int16_t scrollY) {
    ResetLevelChoiceState();
    x_DWORD_17DB70str.x_BYTE_17DB8F = kMapInteractive;
    x_DWORD_17DB70str.unk_17DB76_posx = scrollX;
    x_DWORD_17DB70str.unk_17DB78_posy = scrollY;
  }
  uint8_t ScreenAt(int mapX, int mapY) const {
    return screen_.target.at(mapX - x_DWORD_17DB70str.unk_17DB76_posx,
                             mapY - x_DWORD_17DB70str.unk_17DB78_posy);
  }
};

TEST_F(LevelMapDrawing, PathsJoinTheFinishedLevelsAndLeadOnToTheNextOne) {
  struct Case {
    int16_t interest;
    bool toCurrent;
  };
  for (const Case& c : {Case{4, true}, Case{-1, false}}) {
    SCOPED_TRACE(c.interest);
    std::fill(map_.begin(), map_.end(), 0);
    MarkFinishedLevels(5);
    x_DWORD_17DB70str.x_WORD_17DB8A = c.interest;
    DrawLevelPath();
    for (int level = 1; level < 5; ++level) {
      EXPECT_TRUE(DotBetween(level - 1, level)) << "segment to level " << level;
    }
    EXPECT_EQ(DotBetween(4, 5), c.toCurrent);
    EXPECT_FALSE(DotBetween(10, 11));
    EXPECT_FALSE(DotBetween(20, 21));
  }
}

TEST_F(LevelMapDrawing, EdgeScrollingSpeedsUpToTwentyFourAndStopsAtOnce) {
  struct Case {
    const char* edge;
    int16_t pointerX, pointerY;
    int dx, dy;
  };
  const std::vector<Case> cases = {
      {"left", 0, 240, -1, 0},    {"right", 638, 240, 1, 0},  {"top", 320, 0, 0, -1},
      {"bottom", 320, 478, 0, 1}, {"corner", 639, 479, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    FinishLevels(1);
    Interactive(300, 200);
    input_ = [&](int) {
      MenuPointerX = c.pointerX;
      MenuPointerY = c.pointerY;
    };
    MenuPointerX = c.pointerX;
    MenuPointerY = c.pointerY;
    std::vector<int16_t> speeds;
    for (int i = 0; i < 7; ++i) {
      Frame();
      speeds.push_back(x_DWORD_17DB70str.x_WORD_17DB82_shift_step);
    }
    EXPECT_EQ(speeds, (std::vector<int16_t>{4, 8, 12, 16, 20, 24, 24}));
    const int moved = 4 + 8 + 12 + 16 + 20 + 24 + 24;
    EXPECT_EQ(x_DWORD_17DB70str.unk_17DB76_posx, std::clamp(300 + c.dx * moved, 0, 638));
    EXPECT_EQ(x_DWORD_17DB70str.unk_17DB78_posy, std::clamp(200 + c.dy * moved, 0, 478));
    for (int i = 0; i < 30; ++i) {
      Frame();
    }
    EXPECT_EQ(x_DWORD_17DB70str.unk_17DB76_posx, c.dx < 0 ? 0 : c.dx > 0 ? 638 : 300);
    EXPECT_EQ(x_DWORD_17DB70str.unk_17DB78_posy, c.dy < 0 ? 0 : c.dy > 0 ? 478 : 200);
    input_ = [](int) {
      MenuPointerX = 320;
      MenuPointerY = 240;
    };
    Frame();  // the pointer leaves the edge during this frame's input
    Frame();
    EXPECT_EQ(x_DWORD_17DB70str.x_WORD_17DB82_shift_step, 0);
  }
}

TEST_F(LevelMapDrawing, ARightClickOnAFinishedLevelShowsItsResultsUntilAKey) {
  std::vector<int> scenes;
  ScopedHook<void(int)> scene(ShellServices.publishScene, [&](int s) { scenes.push_back(s); });
  FinishLevels(2);
  Interactive(368, 478);  // level 1 (finished) and level 2 (the next) in view
  struct Case {
    int level;
    bool opens;
  };
  for (const Case& c : {Case{2, false}, Case{1, true}}) {
    SCOPED_TRACE(c.level);
    input_ = [&](int) {
      PointAtLevel(c.level);
      MenuButtons = 2;
    };
    ReadMenuInput();
    Frame();
    EXPECT_EQ(Mode(), c.opens ? kMapResultPanel : kMapInteractive);
    input_ = [](int) {};
    ReadMenuInput();
    scenes.clear();
    Frame();
    EXPECT_EQ(scenes.empty(), !c.opens) << "the panel publishes its scene while it shows";
    EXPECT_EQ(Mode(), c.opens ? kMapResultPanel : kMapInteractive);
    if (c.opens) {
      EXPECT_EQ(x_DWORD_17DB70str.x_WORD_17DB8C, c.level);
      input_ = [](int) { MenuKey.scanCode = 28; };
      ReadMenuInput();
      Frame();
      EXPECT_EQ(Mode(), kMapInteractive);
    }
  }
}

TEST_F(LevelMapDrawing, TheNextLevelsIconOpensOnceThenPulses) {
  FinishLevels(2);
  Interactive(576, 478);
  LevelMapRecord& next = LevelMapRecords[2];
  std::vector<int16_t> frames;
  std::vector<uint8_t> phases;
  for (int i = 0; i < 40; ++i) {
    now_ += 8;
    DrawMapIcons(576, 478, kMapInteractive);
    frames.push_back(next.anim.frame);
    phases.push_back(next.phase);
  }
  // Phase 0 starts the opening (with its sample), which runs 70 .. 84 and wraps into the
  // pulse of 33 .. 36.
  EXPECT_EQ(phases.front(), 1);
  EXPECT_EQ(frames.front(), 70);
  const auto pulse = std::find(phases.begin(), phases.end(), 2);
  ASSERT_NE(pulse, phases.end());
  EXPECT_EQ(frames[std::size_t(pulse - phases.begin()) - 1], 84);
  EXPECT_EQ(next.iconSprite, 33);
  for (auto it = pulse; it != phases.end(); ++it) {
    EXPECT_EQ(*it, 2);
  }
  for (std::size_t i = std::size_t(pulse - phases.begin()); i < frames.size(); ++i) {
    EXPECT_GE(frames[i], 33);
    EXPECT_LE(frames[i], 36);
  }
  // Outside the interactive modes the icon is left alone.
  const MenuAnimationRecord held = next.anim;
  DrawMapIcons(576, 478, kMapScrolling);
  EXPECT_EQ(next.anim.frame, held.frame);
}

TEST_F(LevelMapDrawing, BonusIconsShowByTheirState) {
  struct Case {
    const char* name;
    uint16_t state;
    uint8_t mode;
    bool drawn;
  };
  const std::vector<Case> cases = {
      {"hidden", kBonusHidden, kMapInteractive, false},
      {"open, interactive", kBonusOpen, kMapInteractive, true},
      {"open, result panel", kBonusOpen, kMapResultPanel, false},
      {"finished", kBonusFinished, kMapWonPanel, true},
  };
  BonusLevelRecord& bonus = BonusLevelTable[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FinishLevels(4);
    Interactive(200, 500);
    bonus.state = c.state;
    bonus.iconSprite = c.state == kBonusFinished ? 305 : 270;
    bonus.animationFlag = 0;
    screen_.target.Fill(0);
    DrawMapIcons(200, 500, c.mode);
    const uint8_t shown = ScreenAt(bonus.iconX + 1, bonus.iconY + 1);
    EXPECT_EQ(shown != 0, c.drawn);
    if (c.drawn) {
      EXPECT_EQ(shown, SpriteSetWriter::IndexColour(bonus.iconSprite));
    }
  }
  // An open icon runs its opening frames once, then cycles 270 .. 273; a finished one
  // cycles 305 .. 312.
  bonus.state = kBonusOpen;
  bonus.animationFlag = 0;
  std::vector<uint16_t> open;
  for (int i = 0; i < 30; ++i) {
    now_ += 8;
    DrawMapIcons(200, 500, kMapInteractive);
    open.push_back(bonus.iconSprite);
  }
  EXPECT_EQ(open.front(), 70);
  EXPECT_EQ(std::count(open.begin(), open.end(), 84), 1);
  EXPECT_EQ(open.back() >= 270 && open.back() <= 273, true);
  bonus.state = kBonusFinished;
  bonus.iconSprite = 312;
  now_ += 8;
  DrawMapIcons(200, 500, kMapInteractive);
  EXPECT_EQ(bonus.iconSprite, 305);
}

}  // namespace

namespace {

TEST_F(LevelMapDrawing, TheBriefingTitleShowsForSixteenSecondsAndTheOKeyTogglesIt) {
  const uint8_t tile = SpriteSetWriter::IndexColour(275);
  auto titleShown = [&] { return BoxOf(screen_.target, tile)[0] != -1; };
  auto frameWithKey = [&](uint8_t character) {
    MenuKey.character = character;
    screen_.target.Fill(0);
    Frame();
  };
  FinishLevels(0);
  ResetLevelChoiceState();
  x_DWORD_17DB70str.x_BYTE_17DB8F = kMapPlacing;
  now_ = 1000;
  frameWithKey(0);  // places the view on level 0 at once and starts the briefing
  ASSERT_EQ(Mode(), kMapInteractive);
  EXPECT_EQ(LevelMapState.briefingState, kBriefingTitle);
  frameWithKey(0);
  EXPECT_TRUE(titleShown());

  frameWithKey('o');
  EXPECT_EQ(LevelMapState.briefingState, kBriefingHidden);
  EXPECT_EQ(LevelMapState.briefingPlayed, 1);
  EXPECT_FALSE(titleShown());
  frameWithKey('O');
  EXPECT_EQ(LevelMapState.briefingState, kBriefingTitle);
  EXPECT_EQ(LevelMapState.briefingPlayed, 0);
  EXPECT_TRUE(titleShown());

  now_ = LevelMapState.titleTime + 1599;
  frameWithKey(0);
  EXPECT_EQ(LevelMapState.briefingState, kBriefingTitle);
  now_ = LevelMapState.titleTime + 1600;
  frameWithKey(0);
  EXPECT_EQ(LevelMapState.briefingState, kBriefingHidden);
  EXPECT_FALSE(titleShown());

  // A level with a bonus level shown beside it gets no title.
  BonusLevelTable[0].state = kBonusFinished;  // it branches off level 4
  MarkFinishedLevels(4);
  LevelMapState.briefingState = kBriefingTitle;
  LevelMapState.titleTime = now_;
  frameWithKey(0);
  EXPECT_EQ(LevelMapState.briefingState, kBriefingNoTitle);
  EXPECT_FALSE(titleShown());
}

// With help on and the level's title up at the window's top (the view at the map's foot), the
// cycling help line passes over its two records up there (load, save), whose boxes would lie
// over the title; no frame shows the title's frame and a help box's frame crossing. Once the
// title has hidden itself, every record comes round again.
TEST_F(LevelMapDrawing, TheHelpLineNeverCoversTheLevelsTitle) {
  GameOptions.help = 1;
  FinishLevels(0);
  ResetLevelChoiceState();
  x_DWORD_17DB70str.x_BYTE_17DB8F = kMapPlacing;
  MenuPointerX = 320;
  MenuPointerY = 240;
  // The box of the pixels of `a` or `b` in the window's upper half (the current level's help
  // note, framed as the help lines are, stands lower down).
  const auto upperBox = [&](int a, int b) {
    const uint8_t ca = SpriteSetWriter::IndexColour(a), cb = SpriteSetWriter::IndexColour(b);
    std::array<int, 4> box = kNothing;
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 640; ++x) {
        const uint8_t p = screen_.target.at(x, y);
        if (p == ca || p == cb) {
          box = box[0] == -1 ? std::array<int, 4>{x, y, x, y}
                             : std::array<int, 4>{std::min(box[0], x), std::min(box[1], y),
                                                  std::max(box[2], x), std::max(box[3], y)};
        }
      }
    }
    return box;
  };
  std::set<int> recordsWithTitle, recordsAfter;
  for (int frame = 0; frame < 600; ++frame) {  // 24 seconds of the map's clock
    screen_.target.Fill(0);
    Frame();
    const std::array<int, 4> title = upperBox(275, 274), help = upperBox(238, 237);
    if (title[0] != -1 && help[0] != -1) {
      EXPECT_TRUE(help[2] < title[0] || title[2] < help[0] || help[3] < title[1] ||
                  title[3] < help[1])
          << "frame " << frame << ": the help box over the title";
    }
    (title[0] != -1 ? recordsWithTitle : recordsAfter).insert(LevelMapState.helpRecord);
  }
  ASSERT_EQ(Mode(), kMapInteractive);
  EXPECT_EQ(x_DWORD_17DB70str.unk_17DB78_posy, 478) << "the view at the map's foot";
  EXPECT_EQ(recordsWithTitle, (std::set<int>{0, 3}));
  EXPECT_EQ(recordsAfter, (std::set<int>{0, 1, 2, 3}));
}

TEST_F(LevelMapDrawing, TheHelpLineCyclesThroughTheMapsRecordsAndPausesAfterAHover) {
  GameOptions.help = 1;
  FinishLevels(1);
  Interactive(368, 478);
  MenuPointerX = 320;
  MenuPointerY = 100;
  struct Step {
    uint32_t time;
    int record;
    bool leaveLit, newCampaignLit;
  };
  // Records: leave (kind 11), load (8), save (9), new campaign (16); the lit button is drawn
  // highlighted in the next frame.
  const std::vector<Step> steps = {
      {0, 0, true, false},    {199, 0, true, false}, {200, 1, false, false},
      {400, 2, false, false}, {600, 3, false, true}, {800, 0, true, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.time);
    now_ = s.time;
    LevelMapButtons();
    EXPECT_EQ(LevelMapState.helpRecord, s.record);
    EXPECT_EQ(LevelMapButtonList[0].highlighted != 0, s.leaveLit);
    EXPECT_EQ(LevelMapButtonList[1].highlighted != 0, s.newCampaignLit);
  }
  // Pointing at a button lights it; once the pointer leaves, the cycle waits two seconds.
  MenuPointerX = 590;
  MenuPointerY = 440;
  now_ = 900;
  LevelMapButtons();
  EXPECT_EQ(LevelMapButtonList[0].highlighted, 1);
  MenuPointerX = 320;
  MenuPointerY = 100;
  now_ = 1099;
  LevelMapButtons();
  EXPECT_EQ(LevelMapState.helpRecord, 0);
  EXPECT_EQ(LevelMapButtonList[0].highlighted, 0);
  now_ = 1100;
  LevelMapButtons();
  now_ = 1300;
  LevelMapButtons();
  EXPECT_EQ(LevelMapState.helpRecord, 1);
}

TEST_F(LevelMapDrawing, AButtonWithAnActionTheMapDoesNotKnowStopsTheProgram) {
  FinishLevels(1);
  Interactive(368, 478);
  LevelMapButtonList[1].action = kActionKeys;
  LevelMapButtonList[1].pressed = 1;
  EXPECT_THROW(LevelMapButtons(), FatalStop);
  EXPECT_EQ(process_.ExitCodes(), std::vector<int>{1});
  EXPECT_EQ(process_.Sleeps(), std::vector<unsigned>{10000});
}

}  // namespace
