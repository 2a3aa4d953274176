// The text entry of the save and load name: typed into while active, which it becomes by a
// press and leaves by Return.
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

// The text starts kTextInset in from the box's left edge, and the box is kEntryWidth wide, so
// kTextWidthLimit is the 180 pixels less an inset on each side: 180 − 2 × 6 = 168.
constexpr int kEntryX = 716;
constexpr int kEntryY = 765;
constexpr int kEntryWidth = 180;
constexpr int kTextInset = 6;
constexpr int kTextWidthLimit = 168;
constexpr const char* kInitialText = "user-level1";

// Ends editing: clears the active flag and the entry's focus, stops SDL text input, and hands
// focus back to the window when there is one.
void Deactivate(KissEntry* entry) {
  entry->active = 0;
  SDL_StopTextInput();
  entry->focus = 0;
  if (entry->wdw != nullptr) {
    entry->wdw->focus = 1;
  }
}

}  // namespace

int KissEntryNew(KissEntry* entry, KissWindow* wdw) {
  if (entry == nullptr) {
    return -1;
  }
  DefaultFont(&entry->font, KissTextFont);
  entry->wdw = wdw;
  // The height is one line of the font plus an inset above and below the text.
  entry->rect = SDL_Rect{kEntryX, kEntryY, kEntryWidth, entry->font.fontheight + 2 * kTextInset};
  entry->textx = kEntryX + kTextInset;
  entry->texty = kEntryY + kTextInset;
  entry->textwidth = kTextWidthLimit;
  entry->bg = kKissWhite;
  entry->normalcolor = kKissBlack;
  entry->activecolor = kKissBlue;
  // The starting name is copied with the size KissMaxLength gives for the 168-pixel limit, so the
  // name is cut to what that call allows.
  KissStringCopy(
      entry->text,
      static_cast<std::size_t>(KissMaxLength(&entry->font, kTextWidthLimit, kInitialText)),
      kInitialText, nullptr);
  entry->active = 0;
  entry->visible = 0;
  entry->focus = 0;
  return 0;
}

int KissEntryEvent(KissEntry* entry, const SDL_Event* event, int* draw) {
  if (entry == nullptr || !TakesEvent(event, draw, entry->focus, entry->wdw)) {
    return 0;
  }
  switch (event->type) {
    case SDL_MOUSEBUTTONDOWN:
      if (!Inside(entry->rect, event->button.x, event->button.y)) {
        return 0;
      }
      // A press on an entry that is already active clears its text. A first press makes it active,
      // starts SDL text input and takes focus from the window.
      if (entry->active) {
        entry->text[0] = '\0';
      } else {
        entry->active = 1;
        SDL_StartTextInput();
        entry->focus = 1;
        if (entry->wdw != nullptr) {
          entry->wdw->focus = 0;
        }
      }
      SetDraw(draw);
      return 0;
    case SDL_TEXTINPUT: {
      if (!entry->active) {
        return 0;
      }
      // The buffer is one byte larger than SDL's text field, so the copy always has room for a
      // terminator.
      char input[sizeof event->text.text + 1];
      KissStringCopy(input, sizeof input, event->text.text, nullptr);
      // Typed input is added only if the text would stay under the width limit and under
      // kKissTextBytes. Otherwise the whole input is dropped, never a part of it.
      if (KissTextWidth(&entry->font, entry->text, input) < entry->textwidth &&
          std::strlen(entry->text) + std::strlen(input) < kKissTextBytes) {
        std::strcat(entry->text, input);
        SetDraw(draw);
      }
      return 0;
    }
    case SDL_KEYDOWN:
      if (!entry->active) {
        return 0;
      }
      // Return is the only case that returns 1, telling the caller the name is finished.
      if (event->key.keysym.sym == SDLK_RETURN) {
        Deactivate(entry);
        SetDraw(draw);
        return 1;
      }
      if (event->key.keysym.sym == SDLK_BACKSPACE) {
        const std::size_t length = std::strlen(entry->text);
        if (length > 0) {
          entry->text[length - 1] = '\0';
          // Dropping one byte can leave the text ending inside a multibyte UTF-8 character, so
          // KissCutIncompleteUtf8 is applied to the shortened text.
          KissCutIncompleteUtf8(entry->text);
          SetDraw(draw);
        }
        return 0;
      }
      // Ctrl+U empties the whole text. Other keys are ignored.
      if (event->key.keysym.sym == SDLK_u && (event->key.keysym.mod & KMOD_CTRL) != 0) {
        entry->text[0] = '\0';
        SetDraw(draw);
      }
      return 0;
    default:
      return 0;
  }
}

int KissEntryDraw(KissEntry* entry, SDL_Renderer* renderer) {
  if (entry == nullptr || !Shows(&entry->visible, entry->wdw)) {
    return 0;
  }
  KissFillRect(renderer, &entry->rect, entry->bg);
  // The frame is green while typing and blue otherwise. The text colour follows the same active
  // flag.
  KissDecorate(renderer, &entry->rect, entry->active ? kKissGreen : kKissBlue);
  KissRenderText(renderer, entry->text, entry->textx, entry->texty, &entry->font,
                 entry->active ? entry->activecolor : entry->normalcolor);
  return 1;
}
