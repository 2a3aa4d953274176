/*
 * Renders UTF-8 text to SDL textures and keeps them in a least-recently-drawn cache keyed by text,
 * font and colour. Get looks a key up in index_, whose values are iterators into entries_. A hit
 * moves that entry to the list's front. A miss renders the text, evicts the back entry when the
 * cache is full and pushes the new entry at the front, so the list and the map always hold the
 * same keys.
 */
#include "editor/kit/kiss_text_cache.h"

#include <functional>
#include <initializer_list>
#include <utility>

#include "editor/kit/kiss_widget_parts.h"

using kiss_parts::DrawingFailed;

// The size is read from the surface before it is freed. DrawingFailed does not return, so no path
// goes on with a null font, surface or texture.
KissRenderedText KissRenderTextTexture(SDL_Renderer* renderer, const char* text, TTF_Font* font,
                                       SDL_Color colour) {
  if (font == nullptr) {
    SDL_SetError("no font");
    DrawingFailed("TTF_RenderUTF8_Blended");
  }
  SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text, colour);
  if (surface == nullptr) {
    DrawingFailed("TTF_RenderUTF8_Blended");
  }
  const KissRenderedText rendered{SDL_CreateTextureFromSurface(renderer, surface), surface->w,
                                  surface->h};
  SDL_FreeSurface(surface);
  if (rendered.texture == nullptr) {
    DrawingFailed("CreateTextureFromSurface");
  }
  return rendered;
}

std::size_t KissTextCache::KeyHash::operator()(const Key& key) const {
  std::size_t hash = std::hash<std::string>{}(key.text);
  for (std::size_t part : {std::hash<const void*>{}(key.font), std::size_t{key.colour}}) {
    hash ^= part + 0x9E3779B97F4A7C15ULL + (hash << 6) + (hash >> 2);
  }
  return hash;
}

KissTextCache::KissTextCache(SDL_Renderer* renderer, std::size_t capacity)
    : renderer_(renderer), capacity_(capacity > 0 ? capacity : 1) {}

KissTextCache::~KissTextCache() {
  for (Entry& entry : entries_) {
    SDL_DestroyTexture(entry.rendered.texture);
  }
}

const KissRenderedText& KissTextCache::Get(const char* text, TTF_Font* font, SDL_Color colour) {
  // The colour is packed as RGBA in one word: r 255, g 0, b 0, a 255 gives 0xFF0000FF. Colours
  // that differ in any channel are therefore different keys.
  Key key{text, font,
          uint32_t{colour.r} << 24 | uint32_t{colour.g} << 16 | uint32_t{colour.b} << 8 | colour.a};
  if (auto found = index_.find(key); found != index_.end()) {
    // splice relinks the node without copying it, so the iterator kept in index_ stays valid.
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->rendered;
  }
  const KissRenderedText rendered = KissRenderTextTexture(renderer_, text, font, colour);
  ++renders_;
  // capacity_ is at least 1, so there is always a back entry to evict. Its key is erased from
  // index_ before pop_back destroys the Entry that key refers to.
  if (entries_.size() >= capacity_) {
    Entry& oldest = entries_.back();
    SDL_DestroyTexture(oldest.rendered.texture);
    index_.erase(oldest.key);
    entries_.pop_back();
  }
  entries_.push_front(Entry{key, rendered});
  index_.emplace(std::move(key), entries_.begin());
  return entries_.front().rendered;
}
