// Text from outside (typed, pasted, composed by an input method, or a list line) through the
// kit's fixed buffers: the entry's typing, Backspace, Ctrl+U and Return, the UTF-8-safe copy,
// the list lines and the measure that cuts them. No text may outgrow its buffer or end in an
// incomplete character.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "editor/kit/kiss.h"
#include "editor/kit/kiss_widgets.h"

namespace {

// True when `text` ends in the middle of a character the kit should have cut.
bool EndsIncomplete(const char* text) {
  const std::size_t length = std::strlen(text);
  for (std::size_t back = 1; back <= 3 && back <= length; ++back) {
    const auto byte = static_cast<unsigned char>(text[length - back]);
    const int need = (byte & 0xE0) == 0xC0   ? 2
                     : (byte & 0xF0) == 0xE0 ? 3
                     : (byte & 0xF8) == 0xF0 ? 4
                                             : 0;
    if (need > static_cast<int>(back)) {
      return true;
    }
  }
  return false;
}

void Check(bool holds) {
  if (!holds) {
    std::abort();
  }
}

KissWindow window;
KissEntry entry;

bool Start() {
  TTF_Init();
  if (KissLoadFont(&KissTextFont, "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", nullptr,
                   15) != 0) {
    std::abort();
  }
  KissWindowNew(&window, nullptr, 0, 0, 1100, 800);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool started = Start();
  (void)started;
  window.focus = 1;
  entry = KissEntry{};
  KissEntryNew(&entry, &window);

  // The whole input as one list line and as copies into buffers of every small size.
  char* whole = static_cast<char*>(std::malloc(size + 1));
  std::memcpy(whole, data, size);
  whole[size] = '\0';
  KissArray lines;
  KissArrayNew(&lines);
  KissArrayAppendString(&lines, whole);
  const auto* line = static_cast<const char*>(KissArrayData(&lines, 0));
  Check(std::strlen(line) < kKissTextBytes && !EndsIncomplete(line));
  for (int width : {0, 40, 388, 478}) {
    const int fits = KissMaxLength(&KissTextFont, width, line);
    Check(fits >= 1 && fits <= static_cast<int>(std::strlen(line)) + 1);
    char shown[kKissTextBytes];
    KissStringCopy(shown, static_cast<std::size_t>(fits), line, nullptr);
    Check(std::strlen(shown) < static_cast<std::size_t>(fits) && !EndsIncomplete(shown));
  }
  KissArrayFree(&lines);
  std::free(whole);

  // The input as a run of entry events: a byte of operation, then for typing a length and
  // that many bytes of text.
  int draw = 0;
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.x = 720;
  press.button.y = 770;
  KissEntryEvent(&entry, &press, &draw);
  std::size_t at = 0;
  while (at < size) {
    const uint8_t operation = data[at++];
    SDL_Event event{};
    switch (operation % 5) {
      case 0: {
        event.type = SDL_TEXTINPUT;
        const std::size_t length = at < size ? data[at++] % sizeof event.text.text : 0;
        const std::size_t take = length < size - at ? length : size - at;
        std::memcpy(event.text.text, data + at, take);
        at += take;
        break;
      }
      case 1:
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = SDLK_BACKSPACE;
        break;
      case 2:
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = SDLK_u;
        event.key.keysym.mod = KMOD_CTRL;
        break;
      case 3:
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = SDLK_RETURN;
        break;
      default:
        event = press;
        break;
    }
    char before[kKissTextBytes];
    std::memcpy(before, entry.text, sizeof before);
    KissEntryEvent(&entry, &event, &draw);
    Check(std::strlen(entry.text) < kKissTextBytes && !EndsIncomplete(entry.text));
    // Typing is taken only while the text stays narrower than the entry's limit.
    if (event.type == SDL_TEXTINPUT && std::strcmp(before, entry.text) != 0) {
      Check(KissTextWidth(&KissTextFont, entry.text, nullptr) < entry.textwidth);
    }
  }
  return 0;
}
