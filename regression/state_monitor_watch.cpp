/*
 * Watches two memory blocks, the game-state block and the level map's record, for changes between
 * frames and keeps a short-lived, labelled list of each change for the state monitor to draw. The
 * two field tables give each watched field's name, byte position, width and how its bytes read as
 * a value. StateMonitorTracker keeps a zero-filled copy of each block. Each Step first ages the
 * listed changes. It then compares every table field of the live block with that copy, records the
 * differences under a label built from a prefix and the field name, and copies the whole live
 * block over the copy.
 */
#include "regression/state_monitor_watch.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "engine/shell/core/game_state.h"

namespace {

// A member of the game-state block: its width is the model's, its sign the listing's.
#define GAME_FIELD(member, kind)                                                 \
  WatchedField {                                                                 \
    #member, static_cast<uint32_t>(offsetof(GameStateBlock, member)),            \
        static_cast<uint32_t>(sizeof(GameStateBlock::member)), WatchedKind::kind \
  }
// The kind comes from the member's declared type, so a menu field reads as signed exactly when its
// C++ type is signed, and its width is that type's sizeof.
#define MENU_FIELD(member, label)                                                        \
  WatchedField {                                                                         \
    label, static_cast<uint32_t>(offsetof(LevelMapRecordImage, member)),                 \
        static_cast<uint32_t>(sizeof(LevelMapRecordImage::member)),                      \
        std::is_signed_v<decltype(LevelMapRecordImage::member)> ? WatchedKind::kSigned   \
                                                                : WatchedKind::kUnsigned \
  }

// Order here is the order Watch compares and records fields in; each label is the member name as
// written.
const WatchedField kGameStateFields[] = {
    GAME_FIELD(dword_0x4, kUnsigned),
    GAME_FIELD(LevelIndex_0xc, kSigned),
    GAME_FIELD(NumberOfPlayers_0xe, kSigned),
    GAME_FIELD(array_0x10, kBytes),
    GAME_FIELD(dword_0x2d, kSigned),
    GAME_FIELD(word_0x31, kUnsigned),
    GAME_FIELD(word_0x33, kUnsigned),
    GAME_FIELD(dword_0x35, kSigned),
    GAME_FIELD(array_0x39, kBytes),
    GAME_FIELD(maptypeMusic_0x235, kSigned),
    GAME_FIELD(byte_0x239, kUnsigned),
    GAME_FIELD(dword_0x23a, kSigned),
    GAME_FIELD(dword_0x23e, kSigned),
    GAME_FIELD(dword_0x242, kSigned),
    GAME_FIELD(dword_0x11e6, kSigned),
    GAME_FIELD(dword_0x219A, kUnsigned),
    GAME_FIELD(dword_0x219E, kUnsigned),
    GAME_FIELD(dword_0x21A2, kUnsigned),
    GAME_FIELD(dword_0x21A6, kUnsigned),
    GAME_FIELD(word_0x3653E, kSigned),
    GAME_FIELD(word_0x36540, kSigned),
    GAME_FIELD(word_0x36542, kSigned),
    GAME_FIELD(word_0x36544, kSigned),
    GAME_FIELD(word_0x36546, kSigned),
    GAME_FIELD(word_0x36548, kSigned),
    GAME_FIELD(word_0x3654A, kSigned),
    GAME_FIELD(byte_0x36DEA_fly_asistant, kSigned),
    GAME_FIELD(byte_0x36DEB_xx, kSigned),
    GAME_FIELD(word_0x36DEC_mousex, kSigned),
    GAME_FIELD(word_0x36DEE_mousey, kSigned),
    GAME_FIELD(word_0x36DF0_mousexx, kSigned),
    GAME_FIELD(dword_0x36DF2, kUnsigned),
    GAME_FIELD(word_0x36DFA, kSigned),
    GAME_FIELD(word_0x36DFC, kSigned),
    GAME_FIELD(word_0x36DFE, kSigned),
    GAME_FIELD(countStageVars_0x36E00, kUnsigned),
    GAME_FIELD(stageIndex_0x36E01, kUnsigned),
    GAME_FIELD(byte_0x36E02, kSigned),
    GAME_FIELD(byte_0x36E03, kSigned),
    GAME_FIELD(byte_counter_current_objective_box_0x36E04, kUnsigned),
    GAME_FIELD(byte_0x36E0B, kSigned),
};

const WatchedField kMenuStateFields[] = {
    MENU_FIELD(time_17DB70, "time_17DB70"),
    MENU_FIELD(x_WORD_17DB74, "x_WORD_17DB74"),
    MENU_FIELD(unk_17DB76_posx, "unk_17DB76_posx"),
    MENU_FIELD(unk_17DB78_posy, "unk_17DB78_posy"),
    MENU_FIELD(fill1, "fill1"),
    MENU_FIELD(fill2, "fill2"),
    MENU_FIELD(unk_17DB7E, "unk_17DB7E"),
    MENU_FIELD(unk_17DB80, "unk_17DB80"),
    MENU_FIELD(x_WORD_17DB82_shift_step, "x_WORD_17DB82_shift_step"),
    MENU_FIELD(x_WORD_17DB84, "x_WORD_17DB84"),
    MENU_FIELD(x_WORD_17DB86, "x_WORD_17DB86"),
    MENU_FIELD(x_WORD_17DB88, "x_WORD_17DB88"),
    MENU_FIELD(x_WORD_17DB8A, "x_WORD_17DB8A"),
    MENU_FIELD(x_WORD_17DB8C, "x_WORD_17DB8C"),
    MENU_FIELD(x_BYTE_17DB8E, "x_BYTE_17DB8E"),
    MENU_FIELD(x_BYTE_17DB8F, "x_BYTE_17DB8F"),
    MENU_FIELD(unk_17DB90.diffX_0, "unk_17DB90.diffX_0"),
    MENU_FIELD(unk_17DB90.diffY_1, "unk_17DB90.diffY_1"),
    MENU_FIELD(unk_17DB90.absDiffX2_2, "unk_17DB90.absDiffX2_2"),
    MENU_FIELD(unk_17DB90.absDiffY2_3, "unk_17DB90.absDiffY2_3"),
    MENU_FIELD(unk_17DB90.maxX_4, "unk_17DB90.maxX_4"),
    MENU_FIELD(unk_17DB90.maxY_5, "unk_17DB90.maxY_5"),
    MENU_FIELD(unk_17DB90.beginX_6, "unk_17DB90.beginX_6"),
    MENU_FIELD(unk_17DB90.beginY_7, "unk_17DB90.beginY_7"),
    MENU_FIELD(unk_17DB90.secondAdd_8, "unk_17DB90.secondAdd_8"),
    MENU_FIELD(unk_17DB90.field_9, "unk_17DB90.field_9"),
    MENU_FIELD(unk_17DB90.stateX_10, "unk_17DB90.stateX_10"),
    MENU_FIELD(unk_17DB90.stateY_11, "unk_17DB90.stateY_11"),
};

#undef GAME_FIELD
#undef MENU_FIELD

// The field's number, read little-endian and widened by its sign.
int64_t WatchedNumber(const WatchedField& field, const uint8_t* block) {
  uint64_t bits = 0;
  // At most 8 bytes are copied, so a wider field keeps only its first 8 bytes in `bits`.
  std::memcpy(&bits, block + field.offset, std::min<uint32_t>(field.size, sizeof(bits)));
  const unsigned width = field.size * 8;
  // The width test matters because shifting a 64-bit value by 64 is undefined. Example: a 2-byte
  // signed field holding FE FF gives bits 0xFFFE and width 16; bit 15 is set, so the upper 48 bits
  // are filled with ones and the result is -2, which WatchedValueText writes as "-2".
  if (field.kind == WatchedKind::kSigned && width < 64 && (bits >> (width - 1)) != 0) {
    return static_cast<int64_t>(bits | (~uint64_t{0} << width));
  }
  return static_cast<int64_t>(bits);
}

bool FieldDiffers(const WatchedField& field, const uint8_t* live, const uint8_t* shadow) {
  // Compares raw bytes over the whole field, so for a byte array any single changed byte marks the
  // field as changed.
  return std::memcmp(live + field.offset, shadow + field.offset, field.size) != 0;
}

}  // namespace

std::span<const WatchedField> GameStateWatchList() { return kGameStateFields; }
std::span<const WatchedField> MenuStateWatchList() { return kMenuStateFields; }

std::string WatchedValueText(const WatchedField& field, const uint8_t* block) {
  if (field.kind != WatchedKind::kBytes) {
    return fmt::format("{:x}", WatchedNumber(field, block));
  }
  std::string text;
  for (uint32_t i = 0; i < field.size; ++i) {
    // Example: two bytes 0A 00 give "a 0 ", keeping the trailing blank.
    text += fmt::format("{:x} ", block[field.offset + i]);
  }
  return text;
}

std::string StateMonitorLineText(const StateMonitorEntry& entry) {
  // Example: "D41A0_0: word_0x31: 0 -> 5 TTL300".
  return entry.label + ": " + entry.oldValue + " -> " + entry.newValue + " TTL" +
         std::to_string(entry.ttl);
}

// The copy has the full size of GameStateBlock because Watch copies the whole block over it, not
// just the listed fields.
StateMonitorTracker::StateMonitorTracker() : gameStateShadow_(sizeof(GameStateBlock), 0) {}

void StateMonitorTracker::Step(const uint8_t* gameState, const LevelMapRecordImage& menuRecord) {
  // Ageing comes first so that changes recorded in this frame keep their full 300 for this frame's
  // listing; in the other order they would already show 299.
  Age();
  WatchGameStateFields(gameState);
  WatchMenuStateFields(menuRecord);
}

void StateMonitorTracker::Age() {
  for (auto at = entries_.begin(); at != entries_.end();) {
    // Pre-decrement means an entry recorded with 300 reaches 0 and is erased on the 300th
    // following step. erase returns the next iterator, which keeps the loop valid while removing.
    at = --at->second.ttl <= 0 ? entries_.erase(at) : std::next(at);
  }
}

void StateMonitorTracker::WatchGameStateFields(const uint8_t* gameState) {
  Watch("D41A0_0: ", GameStateWatchList(), gameState, gameStateShadow_.data(),
        gameStateShadow_.size());
}

void StateMonitorTracker::WatchMenuStateFields(const LevelMapRecordImage& menuRecord) {
  // The record is compared as raw bytes, against a copy exactly sizeof(LevelMapRecordImage) long.
  Watch("x_DWORD_17DB70str: ", MenuStateWatchList(), reinterpret_cast<const uint8_t*>(&menuRecord),
        menuRecordShadow_.data(), menuRecordShadow_.size());
}

void StateMonitorTracker::Watch(const char* prefix, std::span<const WatchedField> fields,
                                const uint8_t* live, uint8_t* shadow, size_t size) {
  for (const WatchedField& field : fields) {
    // A field that did not change leaves its existing entry, if any, to go on ageing.
    if (!FieldDiffers(field, live, shadow)) {
      continue;
    }
    const std::string label = prefix + std::string(field.name);
    // Keyed by label, so a field that changes again replaces its entry: the TTL starts over and
    // the old value becomes last frame's value. The old text must be read from the copy before the
    // copy is overwritten below.
    entries_[label] = {label, WatchedValueText(field, shadow), WatchedValueText(field, live),
                       kStateMonitorEntryLife};
  }
  // The copy is made only after the loop, so every field is compared with the previous frame's
  // bytes. Copying the whole block, bytes outside the listed fields included, makes the next step
  // compare against this frame.
  std::memcpy(shadow, live, size);
}

std::vector<StateMonitorEntry> StateMonitorTracker::Lines() const {
  std::vector<StateMonitorEntry> lines;
  lines.reserve(entries_.size());
  for (const auto& [label, entry] : entries_) {
    lines.push_back(entry);
  }
  // The map hands entries over in label order, and a stable sort keeps that order among equal TTLs
  // while putting the most recent changes first.
  std::stable_sort(
      lines.begin(), lines.end(),
      [](const StateMonitorEntry& a, const StateMonitorEntry& b) { return a.ttl > b.ttl; });
  return lines;
}
