#pragma once
// The 2D state every ui test starts from and leaves behind: 640 x 480 high-resolution mode,
// no stereo, no sprite blocks, no messages, the real clock and sleep, no target installed.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/process_exit.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/level_textures.h"
#include "engine/shell/data/resource_table.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/output/screen_output.h"

class UiTest : public testing::Test {
 protected:
  UiTest() { Reset(); }
  ~UiTest() override {
    Reset();
    ReleaseResourceBuffers();
  }
  static void Reset() {
    ScreenMode = 8;
    ScreenBuffer = nullptr;
    ScreenWidth = 640;
    ScreenHeight = 480;
    SetDrawWindow(0, 0, 640, 480, 640, 480);
    StereoMode() = 0;
    SpriteDrawFlags = 0;
    ReleaseSpriteSetBlocks();
    SecondEyeBuffer = nullptr;
    SecondEyeBufferBytes = 0;
    ClearScreenMessages();
    SetFrameClock(nullptr);
    SetSleepHook(nullptr);
    PointerState2D = PointerStateRecord{};
    PointerVisible = 0;
    PointerDrawn = 0;
    FrameStartTime = 0;
    GameModeFlags[0] = 0;
    ConfigGlobals = ConfigGlobalsRecord{};
    std::memset(&D41A0_0.str_2FECE, 0, sizeof D41A0_0.str_2FECE);
    std::memset(ColourLookupBlock, 0, sizeof ColourLookupBlock);
    RunPendingPaletteSteps();
  }
};
