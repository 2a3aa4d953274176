#pragma once
// Which sanitizer the test program is built with, asked the same way of gcc (which defines
// __SANITIZE_*__) and clang (which answers __has_feature): a check that knows only one
// compiler silently turns off what it guards under the other.
#if defined(__has_feature)
#define VELKOR_HAS_FEATURE(name) __has_feature(name)
#else
#define VELKOR_HAS_FEATURE(name) 0
#endif

#if defined(__SANITIZE_ADDRESS__) || VELKOR_HAS_FEATURE(address_sanitizer)
#define VELKOR_ASAN_BUILD 1
#endif
#if defined(__SANITIZE_THREAD__) || VELKOR_HAS_FEATURE(thread_sanitizer)
#define VELKOR_TSAN_BUILD 1
#endif
