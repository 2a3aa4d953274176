// The list box: the caller's lines, as many as fit from the first shown one, each coloured
// by its last two characters (the editor's selection and activity markers).
#include <cmath>
#include <cstring>

#include "editor/kit/kiss.h"
#include "editor/kit/kiss_widget_parts.h"
#include "editor/kit/kiss_widgets.h"

using kiss_parts::DefaultFont;
using kiss_parts::Inside;
using kiss_parts::SetDraw;
using kiss_parts::Shows;
using kiss_parts::TakesEvent;

namespace {

// Gap in pixels between the box's edge and its text area on each side, so the text area is 12
// smaller in width and height.
constexpr int kInset = 6;
constexpr int kWheelLimit = 10;  // larger wheel amounts are taken as 3 lines
constexpr int kLargeWheelLines = 3;

// A box without an array has no lines.
int LineCount(const KissTextbox* box) { return box->array != nullptr ? box->array->length : 0; }

// Highest firstline that still fills every shown row, or 0 when all lines fit. Example: 30 lines
// with 11 shown gives 19.
int LastFirstLine(const KissTextbox* box) {
  const int last = LineCount(box) - box->maxlines;
  return last > 0 ? last : 0;
}

// The shown row at y that holds a line, or -1.
int RowAt(const KissTextbox* box, int x, int y) {
  // A line height of 0 would divide by zero below.
  if (!Inside(box->textrect, x, y) || box->font.lineheight <= 0) {
    return -1;
  }
  // Example: line height 16, text area top 106 and y 140 give row 2.
  const int row = (y - box->textrect.y) / box->font.lineheight;
  if (row >= box->maxlines || box->firstline + row >= LineCount(box)) {
    return -1;
  }
  return row;
}

// Selected and inactive magenta, inactive red, selected blue, else the box's text colour.
SDL_Color MarkerColour(const KissTextbox* box, const char* line) {
  const std::size_t length = std::strlen(line);
  if (length >= 2) {
    const char selected = line[length - 2];
    const char inactive = line[length - 1];
    if (selected == 'S' && inactive == 'I') {
      return kKissMagenta;
    }
    if (selected == 'N' && inactive == 'I') {
      return kKissRed;
    }
    if (selected == 'S' && inactive == 'A') {
      return kKissBlue;
    }
  }
  return box->textcolor;
}

}  // namespace

int KissTextboxNew(KissTextbox* box, KissWindow* wdw, KissArray* array, int x, int y, int w,
                   int h) {
  if (box == nullptr || array == nullptr) {
    return -1;
  }
  DefaultFont(&box->font, KissTextFont);
  box->wdw = wdw;
  box->array = array;
  box->rect = SDL_Rect{x, y, w, h};
  box->textrect = SDL_Rect{x + kInset, y + kInset, w - 2 * kInset, h - 2 * kInset};
  box->firstline = 0;
  box->highlightline = -1;
  box->selectedline = -1;
  box->bg = kKissWhite;
  box->textcolor = kKissBlack;
  box->hlcolor = kKissLightBlue;
  box->visible = 0;
  box->focus = 0;
  // A box lower than one line keeps maxlines at 0, and that value gates both Event and Draw.
  if (box->font.lineheight <= 0 || h - 2 * kInset < box->font.lineheight) {
    box->maxlines = 0;
    return -1;
  }
  // Example: h 200 and line height 16 give (200 - 12) / 16 = 11 rows.
  box->maxlines = (h - 2 * kInset) / box->font.lineheight;
  return 0;
}

int KissTextboxEvent(KissTextbox* box, const SDL_Event* event, int* draw) {
  if (box == nullptr || box->maxlines <= 0 || !TakesEvent(event, draw, box->focus, box->wdw)) {
    return 0;
  }
  switch (event->type) {
    case SDL_MOUSEMOTION: {
      const int row = RowAt(box, event->motion.x, event->motion.y);
      // Moving off the lines gives -1, which clears the highlight. A redraw is asked for only when
      // the row changes.
      if (row != box->highlightline) {
        box->highlightline = row;
        SetDraw(draw);
      }
      return 0;
    }
    case SDL_MOUSEBUTTONDOWN: {
      const int row = RowAt(box, event->button.x, event->button.y);
      if (row < 0) {
        return 0;
      }
      // Both buttons select the line under the mouse; only the result code tells a left press from
      // a right one.
      if (event->button.button == SDL_BUTTON_LEFT) {
        box->selectedline = box->firstline + row;
        SetDraw(draw);
        return 1;
      }
      if (event->button.button == SDL_BUTTON_RIGHT) {
        box->selectedline = box->firstline + row;
        SetDraw(draw);
        return kKissListRightPress;
      }
      return 0;
    }
    case SDL_MOUSEWHEEL: {
      // The wheel event's own mouse position is tested against the whole box, inset included.
      if (!Inside(box->rect, event->wheel.mouseX, event->wheel.mouseY)) {
        return 0;
      }
      // A positive y moves firstline back toward the first line. For example, y 15 moves 3 lines
      // and y 4 moves 4.
      int amount = event->wheel.y;
      if (amount > kWheelLimit) {
        amount = kLargeWheelLines;
      } else if (amount < -kWheelLimit) {
        amount = -kLargeWheelLines;
      }
      int first = box->firstline - amount;
      // firstline is clamped to 0 ... LastFirstLine. The lower bound is applied last, so a list
      // shorter than the box starts at 0.
      if (first > LastFirstLine(box)) {
        first = LastFirstLine(box);
      }
      if (first < 0) {
        first = 0;
      }
      if (first != box->firstline) {
        box->firstline = first;
        SetDraw(draw);
      }
      return 0;
    }
    default:
      return 0;
  }
}

int KissTextboxDraw(KissTextbox* box, SDL_Renderer* renderer) {
  if (box == nullptr || box->maxlines <= 0 || !Shows(&box->visible, box->wdw)) {
    return 0;
  }
  KissFillRect(renderer, &box->rect, box->bg);
  KissDecorate(renderer, &box->rect, kKissBlue);
  const int lineheight = box->font.lineheight;
  // highlightline is a row on screen, not a line index, so the highlight stays on its row as the
  // list scrolls.
  if (box->highlightline >= 0 && box->highlightline < box->maxlines) {
    const SDL_Rect row{box->textrect.x, box->textrect.y + box->highlightline * lineheight,
                       box->textrect.w, lineheight};
    KissFillRect(renderer, &row, box->hlcolor);
  }
  char shown[kKissTextBytes];
  for (int row = 0; row < box->maxlines; ++row) {
    // A null past the array's end stops the rows and leaves the rest of the box blank.
    const auto* line = static_cast<const char*>(KissArrayData(box->array, box->firstline + row));
    if (line == nullptr) {
      break;
    }
    // fits is a byte count with room for the terminator, capped at the buffer's size. The colour
    // comes from the whole line, so a cut line keeps its marker colour.
    const int fits = KissMaxLength(&box->font, box->textrect.w, line);
    KissStringCopy(shown, static_cast<std::size_t>(fits < kKissTextBytes ? fits : kKissTextBytes),
                   line, nullptr);
    KissRenderText(renderer, shown, box->textrect.x, box->textrect.y + row * lineheight, &box->font,
                   MarkerColour(box, line));
  }
  return 1;
}

void KissTextboxFollowBar(KissTextbox* box, const KissScrollbar* bar) {
  if (box == nullptr || bar == nullptr) {
    return;
  }
  const int hidden = LineCount(box) - box->maxlines;
  if (hidden > 0) {
    // Example: 30 lines, 11 shown and fraction 0.5 give lround(9.5) = 10, since halves round away
    // from zero. With no hidden lines, firstline is left as it was.
    box->firstline = static_cast<int>(std::lround(hidden * bar->fraction));
  }
}
