// The event bus: delivery by type id in registration order, the run-time type test, empty
// handlers, removal, and texts from another thread while the main thread draws.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/shell/core/screen_messages.h"
#include "engine/shell/event_bus.h"
#include "engine/shell/shell_services.h"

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
      {"unknown id", [](EventBusRecord& bus) { bus.Register(new Event<int>(5, HearA)); },
       [](EventBusRecord& bus) { bus.Publish<int>(9, 1); }, {}},
      {"null entry", [](EventBusRecord& bus) { bus.Register(nullptr); },
       [](EventBusRecord& bus) {
         EXPECT_EQ(bus.EntryCount(0), 0u);
         bus.Publish<int>(0, 1);
       },
       {}},
      {"order", [](EventBusRecord& bus) {
         bus.Register(new Event<int>(5, HearB));
         bus.Register(new Event<int>(5, HearA));
         bus.Register(new Event<int>(6, HearA));
       },
       [](EventBusRecord& bus) { bus.Publish<int>(5, 2); }, {"b2", "a2"}},
      {"another type under the id", [](EventBusRecord& bus) {
         bus.Register(new Event<std::string>(5, [](std::string s) { gHeard->push_back(s); }));
         bus.Register(new Event<unsigned, unsigned>(5, [](unsigned, unsigned) {
           gHeard->push_back("pair");
         }));
         bus.Register(new Event<int>(5, HearA));
       },
       [](EventBusRecord& bus) { bus.Publish<int>(5, 3); }, {"a3"}},
      {"empty handler", [](EventBusRecord& bus) {
         bus.Register(new Event<int>(5, HearA));
         bus.Register(new Event<int>(5, nullptr));
       },
       [](EventBusRecord& bus) { bus.Publish<int>(5, 4); }, {"a4"}, true},
      {"removal takes the first match", [](EventBusRecord& bus) {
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

std::vector<ScreenMessage> TakeMessages() {
  std::vector<ScreenMessage> taken;
  VisitScreenMessages([&](ScreenMessageVector& list) {
    for (auto& record : list) {
      taken.push_back(*record);
    }
    list.clear();
  });
  return taken;
}

TEST(EventBus, GameMainsTextHandlerQueuesWithTheTimeToLive) {
  PublishText("before the bus");  // no bus: nothing
  CreateGameEventBus();
  PublishText("hello");
  PublishScene(3);  // GameMain's scene handler does nothing
  const std::vector<ScreenMessage> taken = TakeMessages();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].text, "hello");
  EXPECT_EQ(taken[0].timeToLive, 400);
  RemoveScreenMessageSubscription();
  PublishText("after the removal");
  CreateScreenMessageList();
  EXPECT_TRUE(TakeMessages().empty());
  FreeScreenMessageList();
  QueueScreenMessage("no list");  // dropped without error
  DestroyGameEventBus();
  EXPECT_EQ(GameEventBus(), nullptr);
}

TEST(EventBus, TextsFromAnotherThreadArriveOnceAndNoneAfterTheRemoval) {
  CreateGameEventBus();
  constexpr int kTexts = 10000;
  std::atomic<int> published{0};
  std::atomic<bool> stop{false};
  std::thread publisher([&] {
    for (int i = 0; !stop.load(); ++i) {
      PublishText(std::to_string(i));
      published.store(i + 1);
    }
  });
  std::vector<int> received;
  while (static_cast<int>(received.size()) < kTexts) {
    for (const ScreenMessage& message : TakeMessages()) {
      received.push_back(std::stoi(message.text));
    }
  }
  RemoveScreenMessageSubscription();
  const int publishedBeforeRemoval = published.load();
  CreateScreenMessageList();
  while (published.load() < publishedBeforeRemoval + 100) {
    std::this_thread::yield();
  }
  stop.store(true);
  publisher.join();
  EXPECT_TRUE(TakeMessages().empty());
  for (std::size_t i = 0; i < received.size(); ++i) {
    ASSERT_EQ(received[i], static_cast<int>(i));  // in order, each once
  }
  FreeScreenMessageList();
  DestroyGameEventBus();
}

}  // namespace
