velkor_benchmark(bench_level_start SOURCES ${CMAKE_CURRENT_LIST_DIR}/level_start.cpp ENGINE
  LIBS velkor_test_support)
