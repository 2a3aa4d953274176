velkor_benchmark(bench_sound SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound.cpp
  LIBS velkor_test_support ENGINE)
