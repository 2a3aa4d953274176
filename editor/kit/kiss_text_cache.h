#pragma once
// Rendered texts kept as textures of one renderer between redraws. A redraw of the editor's
// window draws some two hundred labels, field values and list lines, few of which change
// between two redraws; rendering each with the font and making a texture of it every time
// was most of a redraw's own work.
//
// A text is rendered once and copied from its texture until it is drawn in a text, font or
// colour not kept: a changed text is another key, so an old rendering never shows. The texts
// kept are bounded, the least recently drawn going first.
//
// The kit keeps one cache for the renderer it started on (KissKeptTexts), which KissClean
// destroys before the renderer its textures belong to.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

struct KissRenderedText {
  SDL_Texture* texture = nullptr;
  int w = 0;
  int h = 0;
};

// `text` rendered with `font` in `colour` as a new texture of `renderer`, which the caller
// destroys. A failure ends the process as every failed drawing primitive does.
KissRenderedText KissRenderTextTexture(SDL_Renderer* renderer, const char* text, TTF_Font* font,
                                       SDL_Color colour);

class KissTextCache {
 public:
  // At least one text is kept.
  KissTextCache(SDL_Renderer* renderer, std::size_t capacity);
  ~KissTextCache();
  KissTextCache(const KissTextCache&) = delete;
  KissTextCache& operator=(const KissTextCache&) = delete;

  SDL_Renderer* renderer() const { return renderer_; }
  std::size_t size() const { return entries_.size(); }
  // The texts rendered so far: the first draws of texts and those drawn again after they went.
  std::size_t renders() const { return renders_; }

  // The texture of `text` in `font` and `colour`: the kept one, or one rendered now (and the
  // least recently drawn text dropped when more than the capacity are kept). Valid until the
  // next call.
  const KissRenderedText& Get(const char* text, TTF_Font* font, SDL_Color colour);

 private:
  struct Key {
    std::string text;
    TTF_Font* font = nullptr;
    uint32_t colour = 0;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  struct Entry {
    Key key;
    KissRenderedText rendered;
  };

  SDL_Renderer* renderer_;
  std::size_t capacity_;
  std::size_t renders_ = 0;
  std::list<Entry> entries_;  // the most recently drawn first
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
};
