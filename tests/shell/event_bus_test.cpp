// The event bus: delivery by type id in registration order, the run-time type test, empty
// handlers, removal, and texts from another thread while the main thread draws.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/shell/event_bus.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/draw/frame_present.h"

namespace {

std::vector<std::string>* gHeard = nullptr;
void HearA(int value) { gHeard->push_back("a" + std::to_string(value)); }
void HearB(int value) { gHeard->push_back("b" + std::to_string(value)); }

TEST(EventBus, DeliversByIdInRegistrationOrder) {
  struct Case {
    const char* name;
    std::function<void(EventBusRecord&)> build;
    std::function<void(EventBusRecord&)> act;
    std::vector<std::string> heard;
    bool throws = false;
  };
  const std::vector<Case> cases = {
      {"unknown id",
       [](EventBusRecord& bus) { bus.Register(new Event<int>(5, HearA)); },
       [](EventBusRecord& bus) { bus.Publish<int>(9, 1); },
       {}},
      {"null entry",
       [](EventBusRecord& bus) { bus.Register(nullptr); },
       [](EventBusRecord& bus) {
         EXPECT_EQ(bus.EntryCount(0), 0u);
         bus.Publish<int>(0, 1);
       },
       {}},
      {"order",
       [](EventBusRecord& bus) {
         bus.Register(new Event<int>(5, HearB));
         bus.Register(new Event<int>(5, HearA));
         bus.Register(new Event<int>(6, HearA));
       },
       [](EventBusRecord& bus) { bus.Publish<int>(5, 2); },
       {"b2", "a2"}},
      {"another type under the id",
       [](EventBusRecord& bus) {
         bus.Register(new Event<std::string>(5, [](std::string s) { gHeard->push_back(s); }));
         bus.Register(new Event<unsigned, unsigned>(
             5, [](unsigned, unsigned) { gHeard->push_back("pair"); }));
         bus.Register(new Event<int>(5, HearA));
       },
       [](EventBusRecord& bus) { bus.Publish<int>(5, 3); },
       {"a3"}},
      {"empty handler",
       [](EventBusRecord& bus) {
         bus.Register(new Event<int>(5, HearA));
         bus.Register(new Event<int>(5, nullptr));
       },
       [](EventBusRecord& bus) { bus.Publish<int>(5, 4); },
       {"a4"},
       true},
      {"removal takes the first match",
       [](EventBusRecord& bus) {
         bus.Register(new Event<int>(5, HearA));
         bus.Register(new Event<int>(5, HearB));
         bus.Register(new Event<int>(5, HearA));
       },
       [](EventBusRecord& bus) {
         EXPECT_TRUE(bus.Remove<int>(5, HearA));
         EXPECT_FALSE(bus.Remove<int>(7, HearA));
         EXPECT_EQ(bus.EntryCount(5), 2u);
         bus.Publish<int>(5, 5);
       },
       {"b5", "a5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> heard;
    gHeard = &heard;
    EventBusRecord bus;
    c.build(bus);
    if (c.throws) {
      EXPECT_THROW(c.act(bus), std::bad_function_call);
    } else {
      c.act(bus);
    }
    EXPECT_EQ(heard, c.heard);
    gHeard = nullptr;
  }
}

TEST(EventBus, GameMainsTextHandlerQueuesScreenMessages) {
  ClearScreenMessages();
  PublishText("before the bus");  // no bus: nothing
  CreateGameEventBus();
  PublishText("hello");
  PublishScene(3);  // GameMain's scene handler does nothing
  EXPECT_EQ(ScreenMessageCount(), 1u);
  RemoveScreenMessageSubscription();
  EXPECT_EQ(ScreenMessageCount(), 0u);
  PublishText("after the removal");
  EXPECT_EQ(ScreenMessageCount(), 0u);
  DestroyGameEventBus();
  EXPECT_EQ(GameEventBus(), nullptr);
  PublishText("after the bus");
  EXPECT_EQ(ScreenMessageCount(), 0u);
}

// The texts a second type-4 subscriber heard, in order (read by the main thread).
std::mutex gTextsLock;
std::vector<std::size_t> gTexts;
// The main thread waits on this count, not on copies of the list: copying a growing list
// under its lock while the publisher waits for the same lock starves the publisher on a
// two-core machine under ThreadSanitizer.
std::atomic<std::size_t> gTextCount{0};
void RecordText(std::string text) {
  const std::lock_guard lock(gTextsLock);
  gTexts.push_back(std::stoul(text));
  gTextCount.store(gTexts.size());
}
std::vector<std::size_t> TextsHeard() {
  const std::lock_guard lock(gTextsLock);
  return gTexts;
}

// One thread publishes texts while the main thread reads what arrived; then the main thread
// removes the entries (or destroys the bus, as GameMain's end does while the network thread
// may still run). Every text published before arrives once, in order; none after.
TEST(EventBus, TextsFromAnotherThreadArriveOnceAndNoneAfterTheRemoval) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "bus destroyed" : "entries removed");
    ClearScreenMessages();
    gTexts.clear();
    gTextCount.store(0);
    CreateGameEventBus();
    RegisterEvent(new Event<std::string>(kTextEvent, RecordText));
    std::atomic<std::size_t> published{0};
    std::atomic<bool> stop{false};
    std::thread publisher([&] {
      for (std::size_t i = 0; !stop.load(); ++i) {
        PublishText(std::to_string(i));
        published.store(i + 1);
      }
    });
    while (gTextCount.load() < 10000) {
      std::this_thread::yield();
    }
    const std::size_t publishedBefore = published.load();
    if (destroy) {
      DestroyGameEventBus();
    } else {
      RemoveScreenMessageSubscription();
      GameEventBus()->Remove<std::string>(kTextEvent, RecordText);
    }
    const std::vector<std::size_t> atRemoval = TextsHeard();
    const std::size_t messagesAtRemoval = ScreenMessageCount();
    const std::size_t publishedAfter = published.load();
    while (published.load() < publishedAfter + 1000) {
      std::this_thread::yield();
    }
    stop.store(true);
    publisher.join();
    EXPECT_EQ(TextsHeard(), atRemoval);
    EXPECT_EQ(ScreenMessageCount(), messagesAtRemoval);
    ASSERT_GE(atRemoval.size(), publishedBefore);
    for (std::size_t i = 0; i < atRemoval.size(); ++i) {
      ASSERT_EQ(atRemoval[i], i);
    }
    if (!destroy) {
      DestroyGameEventBus();
    }
    ClearScreenMessages();
  }
}

}  // namespace
