#pragma once
// On-screen notices of data connections. NetThread formats them; the main thread drains
// them once per frame and hands each to the on-screen text handlers (event id 4) in order,
// so the handlers never run on NetThread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// True when the peer is this very node: port is the own data port and the address is
// "127.0.0.1", "::1" or "localhost" exactly.
bool IsSelfAddress(std::string_view address, uint32_t port, int32_t ownDataPort);

// Queues "CONNECTED TO: a:p" / "DISCONNECTED TO: a:p", with " (self)" for the node
// itself, cut to 127 characters.
void NotifyConnection(bool connected, std::string_view address, uint32_t port, bool self);

// Main thread, once per frame: calls handler with every queued notice, oldest first. A
// handler that throws leaves the notices after it queued.
void DrainConnectionNotices(const std::function<void(const std::string&)>& handler);

// Notices waiting beyond this many are dropped: a main thread that stops draining must
// not let a connecting peer grow memory.
inline constexpr std::size_t kMaxQueuedNotices = 256;
inline constexpr std::size_t kMaxNoticeLength = 127;
