// The editor's value fields: hex byte and hex word fields (arrows that step a bound value by
// hex digits, wrapping) and the level number selector.
#include <cstdio>

#include "editor/kit/kiss.h"
#include "editor/kit/kiss_widget_parts.h"
#include "editor/kit/kiss_widgets.h"

using kiss_parts::DefaultFont;
using kiss_parts::Inside;
using kiss_parts::SetDraw;
using kiss_parts::Shows;
using kiss_parts::TakesEvent;

namespace {

constexpr int kByteRightArrows = 53;  // from the label width to the byte field's + arrows
constexpr int kWordRightArrows = 98;  // and to the word field's
constexpr int kNumberX = 250;
constexpr int kNumberY = 230;
constexpr int kNumberLeftArrowX = 320;
constexpr int kNumberRightArrowX = 358;

// The code returned by each arrow, indexed like the arrows. The step with the same index in
// kByteSteps is what that arrow adds.
constexpr int kByteCodes[4] = {11, 12, 15, 16};
// The left arrows lower the value and the right arrows raise it. The outer arrow on each side
// moves the high hex digit (±16) and the inner one moves the low digit (±1).
constexpr int kByteSteps[4] = {-16, -1, 1, 16};
constexpr int kWordCodes[8] = {11, 12, 13, 14, 15, 16, 17, 18};
constexpr int kWordSteps[8] = {-4096, -256, -16, -1, 1, 16, 256, 4096};
// The selector returns 11 for its left (down) arrow and 15 for its right (up) arrow.
constexpr int kNumberCodes[2] = {11, 15};

// The arrows' share of an event: the index of an arrow pressed (-1 none), and *result 1 when
// a pressed arrow is released over it or left.
int ArrowsEvent(KissArrow* arrows, int count, const SDL_Event* event, int* draw, int* result) {
  *result = 0;
  // The action comes on press: the first arrow under the pointer becomes active and its index is
  // returned. Release and motion only clear the active arrow, and set *result to 1 when they do.
  switch (event->type) {
    case SDL_MOUSEBUTTONDOWN:
      for (int i = 0; i < count; ++i) {
        if (Inside(arrows[i].rect, event->button.x, event->button.y)) {
          arrows[i].active = 1;
          SetDraw(draw);
          return i;
        }
      }
      return -1;
    case SDL_MOUSEBUTTONUP:
      for (int i = 0; i < count; ++i) {
        // Only an arrow that is held and under the pointer is cleared. An arrow left while held
        // has already been cleared by the motion case.
        if (arrows[i].active && Inside(arrows[i].rect, event->button.x, event->button.y)) {
          arrows[i].active = 0;
          SetDraw(draw);
          *result = 1;
        }
      }
      return -1;
    case SDL_MOUSEMOTION:
      for (int i = 0; i < count; ++i) {
        const bool over = Inside(arrows[i].rect, event->motion.x, event->motion.y);
        // A redraw is asked for only when the hover state actually changes.
        if (over != (arrows[i].prelight != 0)) {
          arrows[i].prelight = over;
          SetDraw(draw);
        }
        if (!over && arrows[i].active) {
          arrows[i].active = 0;
          SetDraw(draw);
          *result = 1;
        }
      }
      return -1;
    default:
      return -1;
  }
}

void DrawArrows(SDL_Renderer* renderer, const KissArrow* arrows, int count, int leftCount) {
  for (int i = 0; i < count; ++i) {
    // Arrows that are held or hovered use the selected images. The first leftCount arrows point
    // left.
    const bool lit = arrows[i].active || arrows[i].prelight;
    const KissImage* image =
        i < leftCount ? (lit ? &KissLeftSel : &KissLeft) : (lit ? &KissRightSel : &KissRight);
    KissRenderImage(renderer, image, arrows[i].rect.x, arrows[i].rect.y);
  }
}

// The label's line: the arrows' middle less half a text line.
int TextLineY(int y, const KissFont& font) { return y + KissLeft.h / 2 - font.fontheight / 2; }

void RefreshNumber(KissNumberSelector* selector) {
  // An unbound selector shows 0.
  std::snprintf(selector->valuetext, sizeof selector->valuetext, "%d",
                selector->value != nullptr ? *selector->value : 0);
}

// What the byte and word fields share; a field of `Value` has one hex digit per four bits,
// half its arrows (left) count down and half (right) up.
template <class Field>
struct HexKind;

template <>
struct HexKind<KissHexByteField> {
  using Value = uint8_t;
  static constexpr int kArrows = 4;
  static constexpr int kRightArrows = kByteRightArrows;
  static constexpr const int* kCodes = kByteCodes;
  static constexpr const int* kSteps = kByteSteps;
};

template <>
struct HexKind<KissHexWordField> {
  using Value = uint16_t;
  static constexpr int kArrows = 8;
  static constexpr int kRightArrows = kWordRightArrows;
  static constexpr const int* kCodes = kWordCodes;
  static constexpr const int* kSteps = kWordSteps;
};

template <class Field>
void RefreshHex(Field* field) {
  // There are two hex digits per byte: 2 for a byte field and 4 for a word field. For example, 10
  // in a word field prints as "000A".
  constexpr int kDigits = 2 * sizeof(typename HexKind<Field>::Value);
  std::snprintf(field->valuetext, sizeof field->valuetext, "%0*X", kDigits,
                field->value != nullptr ? static_cast<unsigned>(*field->value) : 0u);
}

// Label at x, the left arrows from x + labelwidth, the value after them, the right arrows
// from x + labelwidth + the kind's offset.
template <class Field>
int HexNew(Field* field, KissWindow* wdw, typename HexKind<Field>::Value* value, const char* label,
           int x, int y, int labelwidth) {
  using Kind = HexKind<Field>;
  // A null field, value or label makes no field and returns -1.
  if (field == nullptr || value == nullptr || label == nullptr) {
    return -1;
  }
  DefaultFont(&field->font, KissTextFont);
  field->wdw = wdw;
  field->value = value;
  KissStringCopy(field->label, sizeof field->label, label, nullptr);
  const int aw = KissLeft.w;
  const int ah = KissLeft.h;
  const int left = x + labelwidth;
  // Example: with x 10 and labelwidth 40, a byte field's left arrows start at 50 and its right
  // arrows at 103. A word field's right arrows start at 148.
  const int right = left + Kind::kRightArrows;
  constexpr int kHalf = Kind::kArrows / 2;
  field->labelx = x;
  field->labely = TextLineY(y, field->font);
  // The value text sits just after the last left arrow.
  field->valuex = left + kHalf * aw;
  for (int k = 0; k < kHalf; ++k) {
    // Each side's arrows are placed KissLeft.w apart, even though the right arrows take
    // KissRight's size.
    field->arrows[k] = KissArrow{SDL_Rect{left + k * aw, y, aw, ah}};
    field->arrows[kHalf + k] = KissArrow{SDL_Rect{right + k * aw, y, KissRight.w, KissRight.h}};
  }
  // The field's rect runs from the label to the right edge of the last right arrow.
  field->rect = SDL_Rect{x, y, right + (kHalf - 1) * aw + KissRight.w - x, ah};
  field->visible = 0;
  field->focus = 0;
  RefreshHex(field);
  return 0;
}

template <class Field>
int HexEvent(Field* field, const SDL_Event* event, int* draw) {
  using Kind = HexKind<Field>;
  if (field == nullptr || !TakesEvent(event, draw, field->focus, field->wdw)) {
    return 0;
  }
  int result = 0;
  const int pressed = ArrowsEvent(field->arrows, Kind::kArrows, event, draw, &result);
  if (pressed >= 0) {
    *field->value = static_cast<typename Kind::Value>(*field->value + Kind::kSteps[pressed]);
    RefreshHex(field);
    // A press returns the arrow's code. Other events return 1 when a held arrow was let go, and 0
    // otherwise.
    return Kind::kCodes[pressed];
  }
  return result;
}

template <class Field>
int HexDraw(Field* field, SDL_Renderer* renderer) {
  using Kind = HexKind<Field>;
  if (field == nullptr || !Shows(&field->visible, field->wdw)) {
    return 0;
  }
  KissRenderText(renderer, field->label, field->labelx, field->labely, &field->font, kKissBlack);
  DrawArrows(renderer, field->arrows, Kind::kArrows, Kind::kArrows / 2);
  KissRenderText(renderer, field->valuetext, field->valuex, field->labely, &field->font,
                 kKissBlack);
  return 1;
}

template <class Field>
void HexBind(Field* field, typename HexKind<Field>::Value* value) {
  // A null value is ignored, and the field keeps its old binding.
  if (field == nullptr || value == nullptr) {
    return;
  }
  field->value = value;
  RefreshHex(field);
}

template <class Field>
void HexSet(Field* field, typename HexKind<Field>::Value value) {
  // Set writes through the bound pointer, so it needs a value bound by New or Bind first.
  if (field == nullptr || field->value == nullptr) {
    return;
  }
  *field->value = value;
  RefreshHex(field);
}

}  // namespace

// Each public call picks the HexKind from the field's type. The byte and word versions share one
// body.
int KissHexByteNew(KissHexByteField* field, KissWindow* wdw, uint8_t* value, const char* label,
                   int x, int y, int labelwidth) {
  return HexNew(field, wdw, value, label, x, y, labelwidth);
}

int KissHexByteEvent(KissHexByteField* field, const SDL_Event* event, int* draw) {
  return HexEvent(field, event, draw);
}

int KissHexByteDraw(KissHexByteField* field, SDL_Renderer* renderer) {
  return HexDraw(field, renderer);
}

void KissHexByteBind(KissHexByteField* field, uint8_t* value) { HexBind(field, value); }

void KissHexByteSet(KissHexByteField* field, uint8_t value) { HexSet(field, value); }

int KissHexWordNew(KissHexWordField* field, KissWindow* wdw, uint16_t* value, const char* label,
                   int x, int y, int labelwidth) {
  return HexNew(field, wdw, value, label, x, y, labelwidth);
}

int KissHexWordEvent(KissHexWordField* field, const SDL_Event* event, int* draw) {
  return HexEvent(field, event, draw);
}

int KissHexWordDraw(KissHexWordField* field, SDL_Renderer* renderer) {
  return HexDraw(field, renderer);
}

void KissHexWordBind(KissHexWordField* field, uint16_t* value) { HexBind(field, value); }

void KissHexWordSet(KissHexWordField* field, uint16_t value) { HexSet(field, value); }

int KissNumberNew(KissNumberSelector* selector, KissWindow* wdw, uint16_t* value) {
  if (selector == nullptr || value == nullptr) {
    return -1;
  }
  DefaultFont(&selector->font, KissTextFont);
  selector->wdw = wdw;
  selector->value = value;
  selector->minimum = 0;
  // Levels run from 0 to 127.
  selector->maximum = 127;
  KissStringCopy(selector->label, sizeof selector->label, "Level:", nullptr);
  selector->labelx = kNumberX;
  selector->labely = TextLineY(kNumberY, selector->font);
  selector->valuex = kNumberLeftArrowX + KissLeft.w;
  selector->arrows[0] = KissArrow{SDL_Rect{kNumberLeftArrowX, kNumberY, KissLeft.w, KissLeft.h}};
  selector->arrows[1] = KissArrow{SDL_Rect{kNumberRightArrowX, kNumberY, KissRight.w, KissRight.h}};
  selector->rect =
      SDL_Rect{kNumberX, kNumberY, kNumberRightArrowX + KissRight.w - kNumberX, KissLeft.h};
  selector->visible = 0;
  selector->focus = 0;
  RefreshNumber(selector);
  return 0;
}

int KissNumberEvent(KissNumberSelector* selector, const SDL_Event* event, int* draw) {
  if (selector == nullptr || !TakesEvent(event, draw, selector->focus, selector->wdw)) {
    return 0;
  }
  int result = 0;
  const int pressed = ArrowsEvent(selector->arrows, 2, event, draw, &result);
  if (pressed < 0) {
    return result;
  }
  // Unlike the hex fields, the selector does not wrap. At 0 the left arrow leaves 0, and at 127
  // the right arrow gives 128, which is held back to 127.
  int value = *selector->value;
  if (pressed == 0) {
    if (value != 0) {
      --value;
    }
    if (value < selector->minimum) {
      value = selector->minimum;
    }
  } else {
    ++value;
    if (value > selector->maximum) {
      value = selector->maximum;
    }
  }
  *selector->value = static_cast<uint16_t>(value);
  RefreshNumber(selector);
  // The arrow's code is returned even when clamping left the value unchanged.
  return kNumberCodes[pressed];
}

int KissNumberDraw(KissNumberSelector* selector, SDL_Renderer* renderer) {
  if (selector == nullptr || !Shows(&selector->visible, selector->wdw)) {
    return 0;
  }
  KissRenderText(renderer, selector->label, selector->labelx, selector->labely, &selector->font,
                 kKissBlack);
  // arrows[0] is the only left-pointing arrow.
  DrawArrows(renderer, selector->arrows, 2, 1);
  KissRenderText(renderer, selector->valuetext, selector->valuex, selector->labely, &selector->font,
                 kKissBlack);
  return 1;
}
