// The slots through which the lower floors call the higher ones, as the game's start-up leaves
// them: every slot a caller needs is filled, whatever table it sits in, and a slot declared
// and never filled is named until something fills it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/shell/core/floor_hook.h"
#include "engine/shell/shell_services.h"

namespace {

bool Names(const std::vector<std::string>& names, const std::string& name) {
  return std::ranges::find(names, name) != names.end();
}

std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    joined += name + "\n";
  }
  return joined;
}

TEST(FloorServices, TheStartUpFillsEverySlotThatMayNotStayEmpty) {
  InstallFloorServices();  // first thing in GameMain (this program's set-up ran it too)
  const std::vector<std::string> empty = EmptyRequiredFloorSlots();
  EXPECT_TRUE(empty.empty()) << "slots no installer fills:\n" << Joined(empty);
}

TEST(FloorServices, ASlotDeclaredAndNeverFilledIsNamedWhileItIsEmpty) {
  {
    FloorHook<int()> forgotten{"LaterServices.forgotten"};
    FloorHook<int()> standIn{"LaterServices.standIn", kTestStandIn};
    EXPECT_TRUE(Names(EmptyRequiredFloorSlots(), "LaterServices.forgotten"));
    EXPECT_FALSE(Names(EmptyRequiredFloorSlots(), "LaterServices.standIn"))
        << "a slot that says it may stay empty is not named";
    EXPECT_EQ(forgotten(), 0) << "and the empty slot answers 0, silently";
    {
      ScopedHook<int()> filled(forgotten, [] { return 7; });
      EXPECT_FALSE(Names(EmptyRequiredFloorSlots(), "LaterServices.forgotten"));
    }
    EXPECT_TRUE(Names(EmptyRequiredFloorSlots(), "LaterServices.forgotten"));
  }
  EXPECT_FALSE(Names(EmptyRequiredFloorSlots(), "LaterServices.forgotten"))
      << "a slot destroyed leaves the list";
}

TEST(FloorServices, EverySlotIsNamedOnceAfterItsTableAndAnEmptyOneSaysWhy) {
  std::set<std::string> seen;
  for (const FloorSlot* slot : FloorSlots()) {
    const std::string name = slot->Name();
    SCOPED_TRACE(name);
    EXPECT_FALSE(name.empty());
    EXPECT_TRUE(seen.insert(name).second) << "named twice";
    if (slot->EmptyReason() != nullptr) {
      EXPECT_STRNE(slot->EmptyReason(), "");
    }
  }
  // The tables of every floor are there, the stand-ins of the tests too.
  for (const char* name :
       {"ActorServices.levelManaTotal", "RenderServices.thingAnimationShape",
        "PlatformServices.loadSoundBank", "UiServices.gameText", "NetServices.networkLog",
        "ShellServices.saveGame", "NetGameHooks.castleTakeDown", "MenuHooks.menuTime"}) {
    EXPECT_TRUE(seen.contains(name)) << name;
  }
}

}  // namespace
