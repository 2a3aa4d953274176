#pragma once
// The on-screen message list: lines of text queued by the game (and by the network thread
// through the event bus) and drawn, aged and deleted by the in-game message drawing. Every
// access goes through the list's lock, so a text may arrive from any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ScreenMessage {
  std::string text;
  uint16_t timeToLive = 0;
};
using ScreenMessageVector = std::vector<std::unique_ptr<ScreenMessage>>;

// A queued text starts with this many frames to live.
inline constexpr uint16_t kScreenMessageTimeToLive = 400;

// Makes the (empty) list; a list already there is kept.
void CreateScreenMessageList();
// Frees the list and its records; texts queued afterwards are dropped.
void FreeScreenMessageList();
// Appends a copy of `text` with kScreenMessageTimeToLive; dropped when no list exists.
void QueueScreenMessage(std::string text);
// Runs `visit` on the list under its lock (not at all when no list exists); the drawing
// ages and deletes records inside it. `visit` must not queue a message itself.
void VisitScreenMessages(const std::function<void(ScreenMessageVector&)>& visit);
