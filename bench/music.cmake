velkor_benchmark(bench_music SOURCES ${CMAKE_CURRENT_LIST_DIR}/music.cpp
  LIBS velkor_test_support velkor_platform)
