#include "engine/shell/core/floor_hook.h"

#include <algorithm>

namespace {

// The slots in a list of their own links: constant-initialised, so a table of any library may
// enter its slots while the static objects are made, in whatever order the libraries load.
constinit FloorSlot* FirstSlot = nullptr;

}  // namespace

FloorSlot::FloorSlot(const char* name, const char* emptyReason)
    : name_(name), emptyReason_(emptyReason), next_(FirstSlot) {
  FirstSlot = this;
}

FloorSlot::~FloorSlot() {
  for (FloorSlot** link = &FirstSlot; *link != nullptr; link = &(*link)->next_) {
    if (*link == this) {
      *link = next_;
      return;
    }
  }
}

std::vector<const FloorSlot*> FloorSlots() {
  std::vector<const FloorSlot*> slots;
  for (const FloorSlot* slot = FirstSlot; slot != nullptr; slot = slot->next_) {
    slots.push_back(slot);
  }
  return slots;
}

std::vector<std::string> EmptyRequiredFloorSlots() {
  std::vector<std::string> empty;
  for (const FloorSlot* slot : FloorSlots()) {
    if (slot->EmptyReason() == nullptr && !slot->IsSet()) {
      empty.emplace_back(slot->Name());
    }
  }
  std::ranges::sort(empty);
  return empty;
}
